#!/usr/bin/env bash
# QS in a real terminal: opening on the last page, Home, PgDn, a search that
# finds and one that does not, Esc with exit code 0; the usage text without
# a file name and "File not found." for a missing file, both left on the
# terminal after the program ends.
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
e2e_wait "line 078"   # the unassigned key x shows the last page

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

echo "PASS viewer"
