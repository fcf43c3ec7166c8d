#!/usr/bin/env python3
"""The window front end's picture read back from the X server, as a VGA
text screen: which character and colours each of the 80 x 25 cells shows
(matched against the PSF font's glyphs), and the picture the font and the
VGA palette say a list of cells must give, pixel for pixel.

  vga_screen.py text   WINDOW [--cell-width 9] [--font F]   the screen as 25 lines
  vga_screen.py wait   WINDOW TEXT [SECONDS] [...]           until TEXT is on it
  vga_screen.py cell   WINDOW COLUMN ROW [...]               "CHAR FG BG" of one cell
  vga_screen.py geometry WINDOW                              "scale x y" of the picture
  vga_screen.py close  WINDOW                                asks the window to close, as a
                                                             window manager's close button does

WINDOW is an X window id; DISPLAY names the server. Pixels come from
ImageMagick's "import -window ID -depth 8 ppm:-".
"""
import argparse
import ctypes
import ctypes.util
import gzip
import subprocess
import sys
import time

DEFAULT_FONT = "/usr/share/consolefonts/default8x16.psf.gz"
PALETTE = [
    (0, 0, 0), (0, 0, 0xAA), (0, 0xAA, 0), (0, 0xAA, 0xAA),
    (0xAA, 0, 0), (0xAA, 0, 0xAA), (0xAA, 0x55, 0), (0xAA, 0xAA, 0xAA),
    (0x55, 0x55, 0x55), (0x55, 0x55, 0xFF), (0x55, 0xFF, 0x55), (0x55, 0xFF, 0xFF),
    (0xFF, 0x55, 0x55), (0xFF, 0x55, 0xFF), (0xFF, 0xFF, 0x55), (0xFF, 0xFF, 0xFF),
]
COLUMNS, ROWS = 80, 25
# The glyphs of 0x00..0x1F and 0x7F, which Python's cp437 codec leaves as
# control characters.
LOW_GLYPHS = " ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"


def glyph_text(code):
    if code < 0x20:
        return LOW_GLYPHS[code]
    return "⌂" if code == 0x7F else bytes([code]).decode("cp437")


def load_font(path):
    """256 glyphs of the PSF1 or PSF2 font, each a list of row bytes."""
    data = open(path, "rb").read()
    if data[:2] == b"\x1f\x8b":
        data = gzip.decompress(data)
    if data[:2] == b"\x36\x04":
        height, start = data[3], 4
    elif data[:4] == b"\x72\xb5\x4a\x86":
        start = int.from_bytes(data[8:12], "little")
        height = int.from_bytes(data[24:28], "little")
    else:
        raise SystemExit(f"{path}: not a PSF font")
    return [list(data[start + c * height:start + (c + 1) * height]) for c in range(256)]


class Capture:
    """The pixels of one window."""

    def __init__(self, window):
        # import waits for a click when the window is gone: bounded.
        ppm = subprocess.run(["import", "-window", str(window), "-depth", "8", "ppm:-"],
                             check=True, capture_output=True, timeout=10).stdout
        # P6 header: magic, width, height, maximum, each after blanks.
        fields, pos = [], 0
        while len(fields) < 4:
            while ppm[pos:pos + 1].isspace():
                pos += 1
            end = pos
            while not ppm[end:end + 1].isspace():
                end += 1
            fields.append(ppm[pos:end])
            pos = end
        self.width, self.height = int(fields[1]), int(fields[2])
        self.pixels = ppm[pos + 1:]

    def rgb(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.pixels[i:i + 3])


class Screen:
    """The text screen a capture shows, laid out as the front end lays it
    out: the largest whole scale that fits, centred."""

    def __init__(self, capture, font, cell_width=8):
        self.capture, self.font, self.cell_width = capture, font, cell_width
        self.cell_height = len(font[0])
        base_w, base_h = COLUMNS * cell_width, ROWS * self.cell_height
        self.scale = max(1, min(capture.width // base_w, capture.height // base_h))
        self.x0 = (capture.width - base_w * self.scale) // 2
        self.y0 = (capture.height - base_h * self.scale) // 2
        self.glyphs = {}
        for c in range(255, -1, -1):  # the lowest code wins (a space over 0xFF)
            self.glyphs[tuple(font[c])] = c
        self.glyphs[tuple(font[0x20])] = 0x20

    def pixel(self, column, row, x, y):
        s = self.scale
        return self.capture.rgb(self.x0 + (column * self.cell_width + x) * s,
                                self.y0 + (row * self.cell_height + y) * s)

    def cell(self, column, row):
        """(character, foreground, background) of a cell, colours as palette
        indexes (-1 for a colour outside the palette); '?' when no glyph fits."""
        grid = [[self.pixel(column, row, x, y) for x in range(8)] for y in range(self.cell_height)]
        colours = sorted({p for line in grid for p in line})
        index = lambda rgb: PALETTE.index(rgb) if rgb in PALETTE else -1
        if len(colours) == 1:
            return " ", index(colours[0]), index(colours[0])
        if len(colours) == 2:
            for fg, bg in (colours, colours[::-1]):
                rows = tuple(sum(0x80 >> x for x in range(8) if line[x] == fg) for line in grid)
                if rows in self.glyphs:
                    return glyph_text(self.glyphs[rows]), index(fg), index(bg)
            # The cursor's solid lines over a character: match the other lines.
            for fg, bg in (colours, colours[::-1]):
                rows = [sum(0x80 >> x for x in range(8) if line[x] == fg) for line in grid]
                keep = [y for y, bits in enumerate(rows) if bits != 0xFF]
                for c in range(256):
                    if all(self.font[c][y] == rows[y] for y in keep):
                        return glyph_text(c), index(fg), index(bg)
        return "?", -1, -1

    def text(self):
        return ["".join(self.cell(c, r)[0] for c in range(COLUMNS)) for r in range(ROWS)]


def expected_cell(font, ch, attr, cell_width, blink_shown=True):
    """The VGA's pixels of one cell (colour indexes), rows of cell_width."""
    fg, bg = attr & 15, (attr >> 4) & 7
    if attr & 0x80 and not blink_shown:
        fg = bg
    out = []
    for bits in font[ch]:
        line = [fg if bits & (0x80 >> x) else bg for x in range(8)]
        if cell_width == 9:
            line.append(line[7] if 0xC0 <= ch <= 0xDF else bg)
        out.append(line)
    return out


def compare_cells(screen, cells):
    """cells: {(column, row): (char code, attr)}. Returns the first wrong
    pixel as text, or None when every pixel of every cell is as the font
    and the palette say (every scaled pixel, not a sample)."""
    s = screen.scale
    for (column, row), (ch, attr) in sorted(cells.items()):
        want = expected_cell(screen.font, ch, attr, screen.cell_width)
        for y, line in enumerate(want):
            for x, colour in enumerate(line):
                for dy in range(s):
                    for dx in range(s):
                        px = screen.x0 + (column * screen.cell_width + x) * s + dx
                        py = screen.y0 + (row * screen.cell_height + y) * s + dy
                        got = screen.capture.rgb(px, py)
                        if got != PALETTE[colour]:
                            return (f"cell {column + 1},{row + 1} (char {ch:02X} attr {attr:02X}) pixel "
                                    f"{x},{y}: {got} instead of {PALETTE[colour]}")
    return None


def close_window(window):
    """Sends WM_DELETE_WINDOW, the request a window manager sends when its
    close button is pressed (there is no window manager under Xvfb)."""
    x = ctypes.CDLL(ctypes.util.find_library("X11"))
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XInternAtom.restype = ctypes.c_ulong
    x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
    x.XFlush.argtypes = [ctypes.c_void_p]
    x.XCloseDisplay.argtypes = [ctypes.c_void_p]

    class ClientMessage(ctypes.Structure):  # XClientMessageEvent, padded to an XEvent
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                    ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                    ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                    ("data", ctypes.c_long * 5), ("pad", ctypes.c_long * 24)]

    display = x.XOpenDisplay(None)
    if not display:
        raise SystemExit("cannot open the display")
    event = ClientMessage()
    event.type = 33  # ClientMessage
    event.window = int(window)
    event.message_type = x.XInternAtom(display, b"WM_PROTOCOLS", 0)
    event.format = 32
    event.data[0] = x.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
    x.XSendEvent(display, int(window), 0, 0, ctypes.byref(event))
    x.XFlush(display)
    x.XCloseDisplay(display)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("command", choices=["text", "wait", "cell", "geometry", "close"])
    parser.add_argument("window")
    parser.add_argument("args", nargs="*")
    parser.add_argument("--font", default=DEFAULT_FONT)
    parser.add_argument("--cell-width", type=int, default=8)
    a = parser.parse_args()
    if a.command == "close":
        close_window(a.window)
        return 0
    font = load_font(a.font)
    screen = lambda: Screen(Capture(a.window), font, a.cell_width)
    if a.command == "text":
        print("\n".join(screen().text()))
    elif a.command == "geometry":
        s = screen()
        print(s.scale, s.x0, s.y0)
    elif a.command == "cell":
        ch, fg, bg = screen().cell(int(a.args[0]) - 1, int(a.args[1]) - 1)
        print(ch, fg, bg)
    elif a.command == "wait":
        want, limit = a.args[0], float(a.args[1]) if len(a.args) > 1 else 30.0
        deadline, lines = time.time() + limit, []
        while time.time() < deadline:
            try:
                lines = screen().text()
            except (subprocess.CalledProcessError, subprocess.TimeoutExpired):
                lines = []  # the window is not there (yet)
            if any(want in line for line in lines):
                return 0
            time.sleep(0.1)
        sys.stderr.write(f"timed out waiting for '{want}'; the window shows:\n" + "\n".join(lines) + "\n")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
