#!/usr/bin/env bash
# ui_gallery in a real terminal: the bar menu, a pull-down, the form demo
# with typing, the prompt box and a clean exit.
. "$(dirname "$0")/lib.sh"
e2e_init ui_gallery
[ -x "$BIN/ui_gallery" ] || e2e_skip "$BIN/ui_gallery is not built"

e2e_start "$BIN/ui_gallery"
e2e_wait "Screen"
e2e_wait "Dialogs"

# A hot letter on the bar opens the Dialogs pull-down; F opens the form.
e2e_keys d
e2e_wait "List browser"
e2e_keys f
e2e_wait "A form"
e2e_wait "Typed text replaces this"
e2e_keys H i Tab
e2e_wait "A scrolling field"
e2e_keys F10
e2e_wait 'name "Hi"'

# The list browser: End goes to the last entry, Esc ends it.
e2e_keys d l
e2e_wait "Total Records: 60"
e2e_keys End
e2e_wait "Entry number 60"
e2e_keys Escape
e2e_wait "The list ended with 27 on item 60"

# Esc on the bar asks before leaving.
e2e_keys Escape
e2e_wait "Leave the gallery?"
e2e_keys y
code=$(e2e_wait_exit)
[ "$code" = 0 ] || e2e_fail "ui_gallery ended with $code"

# With too little memory for a saved screen the toolkit's report ends it.
e2e_end_programs
rm -f "$E2E_DIR/.exit"
e2e_start "$BIN/ui_gallery" --memory-limit 3000
e2e_wait "Dialogs"
e2e_keys d f
e2e_wait "Not enough memory for a saved screen."
code=$(e2e_wait_exit)
[ "$code" = 1 ] || e2e_fail "the memory report ended with $code, not 1"
echo "PASS ui_gallery"
