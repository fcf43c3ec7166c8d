#!/usr/bin/env bash
# TOLVAN's first start in an empty folder with the virtual modem (com1 =
# modem): the setup pages come up in turn (the first one's help shows the
# setup help), the terminal options get the ANSI terminal type, the modem
# configuration picks the virtual modem and writes its commands, the general
# page gets a new initialisation string, and the terminal then runs with
# those values. Then Configure Modem from the system menu writes the
# commands again and the modem's answers show on the terminal.
. "$(dirname "$0")/lib.sh"
e2e_init setup
[ -x "$BIN/tolvan" ] || e2e_skip "$BIN/tolvan is not built"
files=$(cd "$(dirname "$0")/../../data/files" && pwd)
cp "$files/modems.scm" "$files/ADDENTRY.HLP" "$E2E_DIR/"
printf 'com1 = modem\nline_speedup = 10\n' > "$E2E_DIR/machine.cfg"

e2e_start "$BIN/tolvan"
e2e_wait "Press Any Key"
e2e_keys Enter

e2e_wait " Terminal Options "
e2e_wait "Select the baud rate you wish to initialize Tolvane with."
[ "$(stat -c %s "$E2E_DIR/setup.sls")" = 2765 ] || e2e_fail "the defaults were not written first"
e2e_keys F1
e2e_wait "ADDENTRY.HLP"
e2e_keys Escape
e2e_wait "Select the baud rate you wish to initialize Tolvane with."
e2e_keys Tab Tab Tab Tab Tab
e2e_wait "Select the terminal type to initialize Tolvane with."
e2e_keys Up F10    # ANSI-BBS -> ANSI, saved

e2e_wait " Modem Configuration "
e2e_wait "Tolvan virtual modem"
e2e_keys Enter
e2e_wait " Hardware Notes "
e2e_keys Enter
e2e_wait "Write Commands to Modem?"
e2e_wait " AT&W "
e2e_keys Enter
e2e_wait " Additional Information "
e2e_keys Enter

e2e_wait " General & Modem/Dialing Options "
e2e_wait "ATV1Q0X4&C1&D2"   # the modem's string, saved by the step before
e2e_keys Tab Tab Tab Tab Tab Tab Tab
e2e_keys -l "ATI"
e2e_keys F10
e2e_wait " File Paths Options "
e2e_keys Escape
e2e_wait " Macro Definitions "
e2e_keys Escape
# A dialog between the macros and the archivers (external protocols) is
# left with Esc, each Esc once the dialog before has gone.
top_is_not() { [ "$(e2e_screen | head -n 1)" != "$1" ]; }
for i in $(seq 50); do
  top=$(e2e_screen | head -n 1)
  case "$top" in
    *"Archive/Unarchive Utilities"*) break ;;
    *"Macro Definitions"*) ;;
    "┌"*) e2e_keys Escape; e2e_until 30 top_is_not "$top" ;;
  esac
  sleep 0.1
done
e2e_wait " Archive/Unarchive Utilities "
e2e_keys Escape

# The terminal with those values: ANSI on the click bar, the modem's speed,
# and the new initialisation string's answer (ATI + E0).
e2e_wait "38400 N-8-1"
e2e_wait "│   ANSI   │"
e2e_wait "Tolvan virtual modem: dials"
python3 - "$E2E_DIR/setup.sls" <<'PY' || e2e_fail "setup.sls does not hold the pages' values"
import sys
r = open(sys.argv[1], "rb").read()
assert len(r) == 2765, len(r)
assert r[0] == 10, "BaudIndex %d" % r[0]          # 38400 from the modem's entry
assert r[5] == 6, "TerminalType %d" % r[5]        # ANSI from the terminal options
assert r[69:69 + 1 + r[69]] == b"\x03ATI", r[69:80]  # from the general page
assert r[110:115] == b"\x04ATDT"
assert r[13] == 2                                 # the virtual modem wants no DSR/DTR flow
PY

# Configure Modem from the system menu: the commands reach the modem, which
# echoes them (its factory settings echo) and answers OK.
e2e_keys M-m
e2e_wait "Refresh display"
e2e_keys M-s
e2e_wait "Configure Modem"
e2e_keys c
e2e_wait " Modem Configuration "
e2e_keys Enter
e2e_wait " Hardware Notes "
e2e_keys Enter
e2e_wait "Write Commands to Modem?"
e2e_keys Enter
e2e_wait " Additional Information "
e2e_keys Enter
e2e_wait "Configure Modem"   # the menu again, on its Setup Options
e2e_keys Escape
e2e_wait_gone "Configure Modem" || e2e_fail "Esc did not close the menu"
e2e_wait "ATV1Q0X4&C1&D2S0=0"
e2e_wait "AT&W"
oks=$(e2e_screen | grep -c "^OK")
[ "$oks" -ge 3 ] || e2e_fail "the modem answered OK $oks times"

e2e_keys M-x
e2e_wait "Are you Sure You Wish to Exit?"
e2e_keys y
code=$(e2e_wait_exit 10)
[ "$code" = 0 ] || e2e_fail "exit code $code"
echo "PASS setup"
