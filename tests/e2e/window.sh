#!/usr/bin/env bash
# TOLVAN, QS and the front end probe in a window under a real X server
# (Xvfb), keys and clicks as real X events (xdotool), the window read back
# as pixels (ImageMagick): the opening screen; ANSI art from a tcp remote
# drawn pixel for pixel as the font and the VGA palette say, at scale 2, at
# scale 1 and with 9-pixel cells; a blinking cell seen in both phases;
# Alt-D, a click on the click bar, Shift-Insert pasting to the remote, F1's
# viewer in a window of its own at the same place, the DOS shell in the
# terminal TOLVAN was started from, Alt-X, and the close button asking as
# Alt-X does; QS ending on the close button; keys and blinking off in the
# probe; Alt-Enter full screen under a window manager; no display falling
# back to the terminal with one line.
. "$(dirname "$0")/lib.sh"
e2e_init window
e2e_xvfb
python3 "$E2E_LIB/setup_record.py" "$E2E_DIR/setup.sls" TerminalType=6 XonXoff=2

# start_tolvan [machine.cfg lines...]: TOLVAN in a window (started from the
# tmux pane, its terminal) on a fresh remote that sends the art.
start_tolvan() {
  e2e_end_programs
  rm -f "$E2E_DIR/.exit" "$E2E_DIR/remote.log"
  local port
  port=$(e2e_free_port)
  e2e_background python3 "$E2E_LIB/window_art.py" serve "$port" "$E2E_DIR/remote.log"
  e2e_wait_port "$port"
  { printf 'frontend = window\ncom1 = tcp:127.0.0.1:%s\nline_speedup = 20\n' "$port"; printf '%s\n' "$@"; } \
    > "$E2E_DIR/machine.cfg"
  e2e_start env DISPLAY="$DISPLAY" "$BIN/tolvan"
  e2e_window TOLVAN
}
geometry_is() {  # geometry_is "<scale> <x> <y>": the picture's scale and place in the window
  local got
  got=$(python3 "$E2E_LIB/vga_screen.py" geometry "$WINDOW" ${E2E_CELL_WIDTH:+--cell-width "$E2E_CELL_WIDTH"})
  [ "$got" = "$1" ] || e2e_fail "picture at '$got', not '$1'"
}
art_drawn() {
  python3 "$E2E_LIB/window_art.py" check "$WINDOW" ${E2E_CELL_WIDTH:+--cell-width "$E2E_CELL_WIDTH"} 30 ||
    e2e_fail "the art is not drawn as the font and the palette say"
}
exit_with_alt_x() {
  e2e_xkeys alt+x
  e2e_window_wait "Are you Sure"
  e2e_xkeys y
  [ "$(e2e_wait_exit)" = 0 ] || e2e_fail "TOLVAN did not end with 0"
}

# 1. Scale 2, 8-pixel cells (a 1280 x 400 x 2 window), and the whole tour.
start_tolvan
e2e_window_wait "Press Any Key or Click a Mouse Key"
geometry_is "2 0 0"
e2e_xkeys Return
art_drawn
python3 "$E2E_LIB/window_art.py" blink "$WINDOW" 20 || e2e_fail "the blinking cell was not seen in both phases"

e2e_xkeys alt+d
e2e_window_wait "Total Records:"
e2e_xkeys Escape
e2e_window_wait "HANG-UP"
e2e_click 38 25  # DIALER on the click bar
e2e_window_wait "Total Records:"
e2e_xkeys Escape
e2e_window_wait "HANG-UP"

# Shift-Insert types the clipboard, lines ending in CR.
if command -v xclip >/dev/null; then
  printf 'pasted line\nsecond' > "$E2E_DIR/clip.txt"
  e2e_background xclip -quiet -selection clipboard -i "$E2E_DIR/clip.txt"
  e2e_until 10 sh -c 'xclip -selection clipboard -o 2>/dev/null | grep -q second' || e2e_fail "xclip holds no clipboard"
  e2e_xkeys shift+Insert
  e2e_wait_file "$E2E_DIR/remote.log" $'pasted line\rsecond' || e2e_fail "the pasted text did not reach the remote"
fi

# F1: the viewer's window opens where TOLVAN's is, as large; TOLVAN's comes back.
tolvan=$WINDOW
place=$(xdotool getwindowgeometry "$tolvan" | tail -2)
e2e_xkeys F1
e2e_window QS
[ "$(xdotool getwindowgeometry "$WINDOW" | tail -2)" = "$place" ] || e2e_fail "the viewer's window is not at TOLVAN's place"
e2e_window_wait "Text File Viewer"
e2e_xkeys Escape
e2e_window_gone QS
WINDOW=$tolvan
e2e_until 10 sh -c "[ \"\$(xdotool getwindowfocus)\" = $tolvan ]" || e2e_fail "TOLVAN's window did not get the keyboard back"
e2e_xkeys alt+d
e2e_window_wait "Total Records:"
e2e_xkeys Escape
e2e_window_wait "HANG-UP"

# The DOS shell runs in the terminal TOLVAN was started from, while the window says it waits.
e2e_xkeys alt+s
e2e_wait "Type EXIT to return to TOLVAN"
e2e_window_wait "TOLVAN waits while the program runs in the terminal"
e2e_keys "exit" Enter
e2e_window_wait "HANG-UP"

e2e_xkeys alt+x
e2e_window_wait "Are you Sure"
e2e_xkeys n
e2e_window_wait "HANG-UP"
# The close button asks as Alt-X does; it never ends TOLVAN by itself.
python3 "$E2E_LIB/vga_screen.py" close "$WINDOW"
e2e_window_wait "Are you Sure"
e2e_xkeys y
[ "$(e2e_wait_exit)" = 0 ] || e2e_fail "TOLVAN did not end with 0 after the close button"

# 2. Scale 1.
start_tolvan "window_scale = 1"
e2e_window_wait "Press Any Key"
geometry_is "1 0 0"
e2e_xkeys Return
art_drawn
exit_with_alt_x

# 3. 9-pixel cells: line characters join across the 9th column.
E2E_CELL_WIDTH=9
start_tolvan "cell_width = 9"
e2e_window_wait "Press Any Key"
geometry_is "2 0 0"
e2e_xkeys Return
art_drawn
exit_with_alt_x
unset E2E_CELL_WIDTH

# 4. QS: the close button ends it as Esc does.
e2e_end_programs
rm -f "$E2E_DIR/.exit"
printf 'frontend = window\ncom1 = none\n' > "$E2E_DIR/machine.cfg"
printf 'First line of the text\r\nSecond line\r\n' > "$E2E_DIR/text.txt"
e2e_start env DISPLAY="$DISPLAY" "$BIN/qs" text.txt
e2e_window QS
e2e_window_wait "First line of the text"
python3 "$E2E_LIB/vga_screen.py" close "$WINDOW"
[ "$(e2e_wait_exit)" = 0 ] || e2e_fail "QS did not end with 0 after the close button"

# 5. The probe: keys as the BIOS gives them, the mouse in cells, blinking off.
e2e_end_programs
e2e_start env DISPLAY="$DISPLAY" "$BIN/frontend-probe" --window
e2e_window "Front end probe"
e2e_window_wait "q ends"
count=0
for pair in "alt+x:KEY 2D:00" "F1:KEY 3B:00" "ctrl+Next:KEY 76:00" "ctrl+Prior:KEY 84:00" \
            "shift+F1:KEY 54:00" "ctrl+F10:KEY 67:00" "alt+F12:KEY 8C:00" "F11:KEY 85:00" \
            "alt+1:KEY 78:00" "alt+0:KEY 81:00" "alt+minus:KEY 82:00" "shift+Tab:KEY 0F:00" \
            "ctrl+a:KEY 1E:01" "A:KEY 1E:41" "Home:KEY 47:00" "Delete:KEY 53:00" \
            "KP_Home:KEY 47:00" "ctrl+Left:KEY 73:00" "Escape:KEY 01:1B" "Return:KEY 1C:0D" \
            "ctrl+Return:KEY 1C:0A" "BackSpace:KEY 0E:08" "udiaeresis:KEY 00:81"; do
  count=$((count + 1))
  e2e_xkeys "${pair%%:*}"
  e2e_window_wait "#$count ${pair#*:}"
done
e2e_click 10 6
e2e_window_wait "MOUSE 10,6 buttons 0"
xdotool mousedown 1
e2e_window_wait "MOUSE 10,6 buttons 1"
xdotool mouseup 1
e2e_window_wait "MOUSE 10,6 buttons 0"
# Colour cell E (attribute CB): blinking, then a bright background once blinking is off.
e2e_xkeys i
count=$((count + 1))
e2e_until 10 sh -c "[ \"\$(python3 '$E2E_LIB/vga_screen.py' cell $WINDOW 14 4)\" = 'E 11 12' ]" ||
  e2e_fail "blinking off did not give the bright background"
e2e_xkeys q
e2e_wait_exit >/dev/null
unset WINDOW

# 6. Alt-Enter under a window manager (full screen needs one; Xvfb has
# none of its own): the whole 1600 x 1200 screen, the picture at the largest
# whole scale that fits (2), centred on black; Alt-Enter again gives the
# window back at its size.
if command -v openbox >/dev/null; then
  e2e_end_programs
  rm -f "$E2E_DIR/.exit"
  e2e_background sh -c "exec openbox --sm-disable >/dev/null 2>&1"
  e2e_until 10 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"' ||
    e2e_fail "openbox did not start"
  e2e_start env DISPLAY="$DISPLAY" "$BIN/qs" text.txt
  e2e_window QS
  e2e_window_wait "First line of the text"
  xdotool windowactivate --sync "$WINDOW"
  e2e_xkeys alt+Return
  e2e_until 10 sh -c "xdotool getwindowgeometry $WINDOW | grep -q 'Geometry: 1600x1200'" ||
    e2e_fail "Alt-Enter did not fill the screen"
  e2e_until 10 sh -c "[ \"\$(python3 '$E2E_LIB/vga_screen.py' geometry $WINDOW)\" = '2 160 200' ]" ||
    e2e_fail "the full-screen picture is not at scale 2, centred"
  e2e_window_wait "First line of the text"
  e2e_xkeys alt+Return
  e2e_until 10 sh -c "xdotool getwindowgeometry $WINDOW | grep -q 'Geometry: 1280x800'" ||
    e2e_fail "Alt-Enter did not give the window back"
  geometry_is "2 0 0"
  e2e_xkeys Escape
  e2e_wait_exit >/dev/null
  unset WINDOW
else
  echo "SKIP window: full screen not tried (Debian openbox is not installed)"
fi

# 7. No display: the terminal, with one line saying why.
e2e_end_programs
rm -f "$E2E_DIR/.exit"
printf 'frontend = window\ncom1 = none\n' > "$E2E_DIR/machine.cfg"
e2e_start env -u DISPLAY -u WAYLAND_DISPLAY "$BIN/qs" text.txt
e2e_wait "First line of the text"
e2e_keys Escape
e2e_wait_exit >/dev/null
e2e_wait "frontend = window: no display"
echo "PASS window"
