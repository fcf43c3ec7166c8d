#!/usr/bin/env bash
# TOLVAN started in a folder that holds nothing of its own: the modem
# database and the help files come from beside the program, every setup
# page shows its title, the pages left with Esc leave a protocol table the
# menus read, a missing one gives the built-in protocols and a note, and
# the DOS shell starts on a cleared terminal.
. "$(dirname "$0")/lib.sh"
e2e_init bare_folder
[ -x "$BIN/tolvan" ] || e2e_skip "$BIN/tolvan is not built"
[ -e "$BIN/modems.scm" ] || e2e_skip "$BIN has no modems.scm"

# Something on the terminal before the program starts, as a shell leaves it.
e2e_start sh -c 'echo "earlier output"; exec "$0"' "$BIN/tolvan"
e2e_first_start_setup

# The protocols page left with Esc leaves a whole, empty table: PgDn gives
# the built-in protocols. Without the file (or with a short one) the menu
# still opens, with a note on its help row, and the program goes on.
[ "$(stat -c %s "$E2E_DIR/extprots.sls" 2>/dev/null)" = 348 ] || e2e_fail "extprots.sls is not a whole table"
e2e_keys NPage
e2e_wait " Download Protocol "
e2e_wait "ZModem"
e2e_screen | grep -qF "No external protocols" && e2e_fail "a note for a whole table"
e2e_keys Escape
e2e_wait_gone " Download Protocol " || e2e_fail "Esc did not close the protocol menu"
rm "$E2E_DIR/extprots.sls"
e2e_keys PPage
e2e_wait " Upload Protocol "
e2e_wait "No external protocols: extprots.sls is missing or short. See Setup, Protocols."
e2e_keys Escape
e2e_wait_gone " Upload Protocol " || e2e_fail "Esc did not close the protocol menu"
e2e_wait "│ DIALER │"

# F1: the main help, from beside the program.
e2e_keys F1
e2e_wait "MAINMENU.HLP"
e2e_wait "PgUp PgDn ESC=Exit F1=Help"
e2e_keys Escape
e2e_wait "│ DIALER │"

# The DOS shell: its banner on the first row of a cleared terminal, not
# below what was on the terminal before.
e2e_keys M-s
e2e_wait "Type EXIT to return to TOLVAN"
[ "$(e2e_screen | head -n 1)" = "Type EXIT to return to TOLVAN" ] || e2e_fail "the shell's terminal was not cleared"
e2e_keys "exit" Enter
e2e_wait "│ DIALER │"

e2e_keys M-x
e2e_wait "Are you Sure You Wish to Exit?"
e2e_keys y
code=$(e2e_wait_exit 10)
[ "$code" = 0 ] || e2e_fail "exit code $code"
echo "PASS bare_folder"
