#!/usr/bin/env bash
# The ncurses front end on a real terminal (tmux): keys arrive with their
# BIOS scan codes, code page 437 shows as line characters, mouse reports
# become button states, a small terminal gets its message, and the terminal
# is handed back with the program's messages printed after it.
. "$(dirname "$0")/lib.sh"
e2e_init frontend_probe
[ -x "$BIN/frontend-probe" ] || e2e_fail "$BIN/frontend-probe is missing"
export LANG=C.UTF-8
tmuxc() { tmux -L "$E2E_SOCKET" "$@"; }

restart() {
  e2e_end_programs
  rm -f "$E2E_DIR/.exit"
  e2e_start "$@"
}

# 1. A program that only writes its usage text leaves it on the terminal.
e2e_start "$BIN/frontend-probe" --print
[ "$(e2e_wait_exit)" = 0 ] || e2e_fail "--print did not end with 0"
e2e_wait "Usage: frontend-probe"

# 2. Keys, glyphs, mouse, resizing.
restart "$BIN/frontend-probe"
e2e_wait "Front end probe"
e2e_screen | grep -qF "╔══════════ Front end probe" || e2e_fail "box characters not shown"
e2e_screen | grep -qF "░▒▓█ ☺☻♥♦ ⌂ ≡ ½ ß ─│┌┐└┘├┤┬┴┼" || e2e_fail "CP437 glyphs not shown"

count=0
for pair in "M-x:KEY 2D:00" "F1:KEY 3B:00" "C-NPage:KEY 76:00" "C-PPage:KEY 84:00" \
            "Up:KEY 48:00" "Down:KEY 50:00" "Left:KEY 4B:00" "C-Left:KEY 73:00" \
            "C-Right:KEY 74:00" "Home:KEY 47:00" "End:KEY 4F:00" "PPage:KEY 49:00" \
            "NPage:KEY 51:00" "M-1:KEY 78:00" "M-0:KEY 81:00" "M--:KEY 82:00" \
            "F10:KEY 44:00" "S-F1:KEY 54:00" "BTab:KEY 0F:00" "Enter:KEY 1C:0D" \
            "Escape:KEY 01:1B" "C-a:KEY 1E:01" "a:KEY 1E:61" "DC:KEY 53:00" "M-X:KEY 2D:00"; do
  count=$((count + 1))
  e2e_keys "${pair%%:*}"
  e2e_wait "#$count ${pair#*:}"
done

# The hardware cursor stands where the probe put it: below the last key.
cursor_at() { [ "$(tmuxc display -p -t e2e '#{cursor_x},#{cursor_y},#{cursor_flag}')" = "$1" ]; }
e2e_until 10 cursor_at "0,$((5 + count % 16)),1" ||
  e2e_fail "cursor not at column 1, row $((6 + count % 16))"

# A tone reaches the terminal as a bell.
tmuxc set-hook -g alert-bell "run-shell 'touch $E2E_DIR/bell'"
count=$((count + 1)); e2e_keys b; e2e_wait "#$count KEY 30:62"
e2e_until 10 test -e "$E2E_DIR/bell" || e2e_fail "the tone gave no bell"

# Mouse reports as the terminal sends them (SGR): press, drag, release.
tmuxc send-keys -t e2e -H 1b 5b 3c 30 3b 31 30 3b 35 4d
e2e_wait "MOUSE 10,5 buttons 1"
tmuxc send-keys -t e2e -H 1b 5b 3c 33 32 3b 31 32 3b 36 4d
e2e_wait "MOUSE 12,6 buttons 1"
tmuxc send-keys -t e2e -H 1b 5b 3c 30 3b 31 32 3b 36 6d
e2e_wait "MOUSE 12,6 buttons 0"
tmuxc send-keys -t e2e -H 1b 5b 3c 32 3b 33 3b 32 35 4d
e2e_wait "MOUSE 3,25 buttons 2"
tmuxc send-keys -t e2e -H 1b 5b 3c 32 3b 33 3b 32 35 6d
e2e_wait "MOUSE 3,25 buttons 0"

# A child program gets the terminal in its normal state, and gives it back.
count=$((count + 1)); e2e_keys s
e2e_wait "Child program runs; Enter ends it."
e2e_screen | grep -qF "Front end probe" && e2e_fail "the screen was not handed to the child"
e2e_keys "typed into the child" Enter
e2e_wait "child status 0"
e2e_screen | grep -qF "typed into the child" && e2e_fail "the probe's screen was not redrawn"
count=$((count + 1)); e2e_keys M-x; e2e_wait "#$count KEY 2D:00"

tmuxc resize-window -t e2e -x 60 -y 20
e2e_wait "Please enlarge the terminal to at least 80 x 25."
tmuxc resize-window -t e2e -x 80 -y 25
e2e_wait "Front end probe"
e2e_keys q
[ "$(e2e_wait_exit)" = 0 ] || e2e_fail "the probe did not end with 0"
e2e_wait_gone "Front end probe" || e2e_fail "the screen was not handed back"

# 3. A message reported while the screen is shown appears after the end.
restart "$BIN/frontend-probe" --message
e2e_wait "Front end probe"
e2e_screen | grep -qF "Cannot open serial port." && e2e_fail "the message broke into the screen"
e2e_keys q
[ "$(e2e_wait_exit)" = 0 ] || e2e_fail "--message did not end with 0"
e2e_wait "Cannot open serial port."
# 4. A signal ends the program through the exit chain; the terminal comes back sane.
restart bash -c "$BIN/frontend-probe; stty -a | grep -q ' icanon' && echo TERMINAL SANE"
e2e_wait "Front end probe"
probe=$(e2e_program_pid frontend-probe) || e2e_fail "cannot find the probe's process"
kill -TERM "$probe"
e2e_wait "TERMINAL SANE"
e2e_screen | grep -qF "Front end probe" && e2e_fail "the screen was not handed back after SIGTERM"
echo "PASS frontend_probe"
