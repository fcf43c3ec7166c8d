#!/usr/bin/env bash
# QS in a real terminal: opening on the last page, Home, PgDn, a search that
# finds and one that does not, Esc with exit code 0; the usage text without
# a file name and "File not found." for a missing file, both left on the
# terminal after the program ends; the status row cleared for each text;
# only regular files opened; every wait ended by a signal.
. "$(dirname "$0")/lib.sh"
e2e_init viewer
[ -x "$BIN/qs" ] || e2e_skip "$BIN/qs is not built"

python3 - "$E2E_DIR/hundred.txt" <<'PY'
import sys
with open(sys.argv[1], "wb") as f:
    for i in range(1, 101):
        text = "line %03d" % i + (" the Needle is here" if i == 60 else "")
        f.write(text.encode() + b"\r\n")
PY

# restart <command...>: ends the current program's session and starts another.
restart() {
  e2e_end_programs
  rm -f "$E2E_DIR/.exit"
  e2e_start "$@"
}
on_screen() { e2e_screen | grep -qF -- "$1"; }
expect_rows() {  # expect_rows <first> <last>: the view shows exactly these lines
  local first=$1 last=$2
  e2e_wait "$(printf 'line %03d' "$last")"
  on_screen "$(printf 'line %03d' "$first")" || e2e_fail "line $first is not shown"
  if [ "$first" -gt 1 ]; then
    ! on_screen "$(printf 'line %03d' $((first - 1)))" || e2e_fail "line $((first - 1)) is still shown"
  fi
  if [ "$last" -lt 100 ]; then
    ! on_screen "$(printf 'line %03d' $((last + 1)))" || e2e_fail "line $((last + 1)) is shown"
  fi
}

e2e_start "$BIN/qs" hundred.txt
e2e_wait "QS 2.10"
e2e_wait "PgUp PgDn ESC=Exit F1=Help"
expect_rows 78 100
e2e_keys Home
expect_rows 1 23
e2e_keys NPage
expect_rows 24 46

e2e_keys f
e2e_wait "Search for:"
e2e_keys -l "needle"
e2e_keys Enter
e2e_wait "line 060 the Needle is here"
expect_rows 60 82

e2e_keys c
e2e_wait "Search for:"
e2e_keys -l "needle"
e2e_keys Enter
e2e_wait '"needle" Not Found.  Press any key'
e2e_keys x
e2e_wait_gone '"needle" Not Found' || e2e_fail "the message stays after a key"
status_row() { e2e_screen | sed -n 25p | sed 's/ *$//'; }
[ "$(status_row)" = " PgUp PgDn ESC=Exit F1=Help" ] || e2e_fail "status row after the message: '$(status_row)'"
# A shorter message after a longer one leaves nothing of the longer behind.
e2e_keys c
e2e_wait "Search for:"
e2e_keys -l "need"
e2e_keys Enter
e2e_wait '"need" Not Found.  Press any key'
[ "$(status_row)" = '> "need" Not Found.  Press any key' ] || e2e_fail "status row: '$(status_row)'"
e2e_keys x
e2e_wait_gone "Press any key" || e2e_fail "the message stayed"

e2e_keys Escape
code=$(e2e_wait_exit)
[ "$code" = 0 ] || e2e_fail "Esc ended with exit code $code"

restart "$BIN/qs"
code=$(e2e_wait_exit)
[ "$code" = 0 ] || e2e_fail "the usage text ended with exit code $code"
e2e_wait "USAGE: Pagelook File"

restart "$BIN/qs" missing.txt
code=$(e2e_wait_exit)
[ "$code" = 1 ] || e2e_fail "a missing file ended with exit code $code"
e2e_wait "File not found."

# Only regular files are opened: a folder, a FIFO (no writer: an open would
# wait for one) and a device (endless data) are refused as access denied.
mkdir "$E2E_DIR/folder"
mkfifo "$E2E_DIR/pipe"
printf 'drive_d = /dev\n' > "$E2E_DIR/machine.cfg"
for name in folder pipe /dev/zero; do
  restart "$BIN/qs" "$name"
  code=$(e2e_wait_exit 10)
  [ "$code" = 1 ] || e2e_fail "$name ended with exit code $code"
  e2e_wait "File access denied."
done
rm "$E2E_DIR/machine.cfg"

# Every wait ends on a signal, through the exit chain (exit code 128 + n):
# the view, the "Press any key" message, the search prompt.
for wait in view message prompt; do
  for sig in TERM HUP INT; do
    restart "$BIN/qs" hundred.txt
    e2e_wait "PgUp PgDn ESC=Exit F1=Help"
    case $wait in
      message) e2e_keys f; e2e_wait "Search for:"; e2e_keys -l "nowhere"; e2e_keys Enter
               e2e_wait "Press any key" ;;
      prompt) e2e_keys f; e2e_wait "Search for:" ;;
    esac
    pid=$(e2e_program_pid qs) || e2e_fail "cannot find the viewer's process"
    kill -"$sig" "$pid"
    code=$(e2e_wait_exit 10)
    [ "$code" = $((128 + $(kill -l "$sig"))) ] || e2e_fail "SIG$sig at the $wait ended with exit code $code"
  done
done

echo "PASS viewer"
