#!/usr/bin/env python3
"""ANSI art for the window tests, from a tcp remote, and the check that the
window shows it pixel for pixel as the font and the VGA palette say.

  window_art.py serve PORT LOG    the remote: after the first CR it gets (the
                                  modem initialisation) it sends the art;
                                  everything it receives goes to LOG
  window_art.py check WINDOW [--cell-width 9] [SECONDS]
                                  waits until every cell of the art is right
  window_art.py blink WINDOW [--cell-width 9] [SECONDS]
                                  waits until the blinking cell was seen both
                                  shown and hidden
"""
import os
import socket
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import vga_screen  # noqa: E402

PC_TO_ANSI = [0, 4, 2, 6, 1, 5, 3, 7]  # the PC's colour order to ANSI's (and back)
BLINK_CELL = (0, 10)                   # 0-based column, row of the blinking character


def sgr(attr):
    fg, bg = attr & 15, (attr >> 4) & 7
    codes = ["0"] + (["1"] if fg & 8 else []) + (["5"] if attr & 0x80 else [])
    codes += [str(30 + PC_TO_ANSI[fg & 7]), str(40 + PC_TO_ANSI[bg])]
    return b"\x1b[" + ";".join(codes).encode() + b"m"


def art():
    """The bytes to send and {(column, row): (char, attr)} they must give (0-based)."""
    out, cells = bytearray(b"\x1b[0m\x1b[2J"), {}

    def put(column, row, text, attr):
        out.extend(b"\x1b[%d;%dH" % (row + 1, column + 1) + sgr(attr) + bytes(text))
        for i, ch in enumerate(text):
            cells[(column + i, row)] = (ch, attr)

    for fg in range(16):  # every foreground on black, with a line character
        put(fg * 4, 1, b"Ab\xdb\xc4", fg)
    for bg in range(8):   # every background, line graphics for the 9th column
        put(bg * 8, 2, b"\xc4\xc5\xb3\xda\xb0\xb1\xb2\xdf", 0x0F | bg << 4)
    put(0, 3, b"\xc9" + b"\xcd" * 20 + b"\xbb Hello, BBS! \xc8\xbc", 0x1E)
    put(0, 4, bytes(range(0x21, 0x61)), 0x07)
    put(0, 5, bytes(range(0x61, 0x7f)), 0x0A)
    put(0, 6, bytes(range(0x80, 0xc0)), 0x4F)
    put(0, 7, bytes(range(0xc0, 0x100)), 0x71)
    put(BLINK_CELL[0], BLINK_CELL[1], b"B", 0x9E)
    out.extend(b"\x1b[0m\x1b[20;1H")  # the cursor far from the art
    return bytes(out), cells


def serve(port, log_path):
    srv = socket.socket()
    srv.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    srv.bind(("127.0.0.1", port))
    srv.listen(1)
    conn, _ = srv.accept()
    conn.settimeout(120)
    sent = False
    with open(log_path, "wb") as log:
        while True:
            try:
                data = conn.recv(256)
            except socket.timeout:
                break
            if not data:
                break
            log.write(data)
            log.flush()
            if not sent and b"\r" in data:
                sent = True
                conn.sendall(art()[0])


def main():
    args = sys.argv[1:]
    cell_width = 8
    if "--cell-width" in args:
        i = args.index("--cell-width")
        cell_width = int(args[i + 1])
        del args[i:i + 2]
    if args[0] == "serve":
        serve(int(args[1]), args[2])
        return 0
    window, limit = args[1], float(args[2]) if len(args) > 2 else 30.0
    font = vga_screen.load_font(vga_screen.DEFAULT_FONT)
    deadline, problem = time.time() + limit, "no picture"
    seen = set()
    while time.time() < deadline:
        try:
            screen = vga_screen.Screen(vga_screen.Capture(window), font, cell_width)
        except (vga_screen.subprocess.CalledProcessError, vga_screen.subprocess.TimeoutExpired):
            time.sleep(0.1)
            continue
        if args[0] == "check":
            problem = vga_screen.compare_cells(screen, art()[1])
            if problem is None:
                print(f"art matches at scale {screen.scale}, {cell_width}-pixel cells")
                return 0
        else:
            ch, fg, bg = screen.cell(*BLINK_CELL)
            seen.add("shown" if ch == "B" and fg == 14 and bg == 1 else
                     "hidden" if ch == " " and bg == 1 else f"wrong: {ch} {fg} {bg}")
            if {"shown", "hidden"} <= seen:
                return 0
            problem = f"seen: {sorted(seen)}"
        time.sleep(0.05)
    sys.stderr.write(f"{args[0]}: {problem}\n")
    return 1


if __name__ == "__main__":
    sys.exit(main())
