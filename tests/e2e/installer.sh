#!/usr/bin/env bash
# INSTALL end to end: the installation folder build/dist as the diskette in
# drive A:, drive C: a temporary folder. The form, F10, the extraction lines,
# the completion box, Read Documentation (the viewer on Tolvanix.doc), Exit
# to Dos; the installed files equal the archive's members as unzip gives
# them. Then Esc at the form leaves the disk untouched.
. "$(dirname "$0")/lib.sh"
e2e_init installer
command -v unzip >/dev/null || e2e_skip "unzip is not installed"
DIST=$(cd "$BIN/../dist" 2>/dev/null && pwd) || e2e_fail "no build/dist (build the dist target)"
[ -x "$DIST/tolvan-install" ] && [ -f "$DIST/TOLVAN.XXX" ] || e2e_fail "build/dist is incomplete"

cp -r "$DIST" "$E2E_DIR/diskette"
mkdir "$E2E_DIR/c"
printf 'drive_c = %s/c\n' "$E2E_DIR" > "$E2E_DIR/machine.cfg"

e2e_start "$E2E_DIR/diskette/tolvan-install"
e2e_wait "Installation Program"
e2e_wait "Source Drive:A"
e2e_wait 'Destination Path:C:\TOLVAN'
e2e_wait "[ Esc to Exit. / F10 to Proceed. ]"
e2e_wait "Floppy Drive That Contains Installation Diskette. (A,B)"
e2e_keys Tab
e2e_wait "Drive and Directory That Will Contain Installed Program"

e2e_keys F10
e2e_wait "Installation Compete" 20
e2e_wait "The Installation is now completed."
e2e_wait 'CD C:\TOLVAN'
e2e_wait "Read Documentation"
e2e_wait "Exit to Dos"
e2e_screen | grep -qE "UnShrinkin|Extractin" || e2e_fail "no extraction lines in the text area"

# The installed folder holds exactly the archive's members, byte for byte.
mkdir "$E2E_DIR/reference"
unzip -qq "$DIST/TOLVAN.XXX" -d "$E2E_DIR/reference" || e2e_fail "unzip cannot read TOLVAN.XXX"
diff -r "$E2E_DIR/reference" "$E2E_DIR/c/TOLVAN" >&2 || e2e_fail "installed files differ from the archive"
for p in TOLVAN.EXE QS.EXE; do
  [ -x "$E2E_DIR/c/TOLVAN/$p" ] || e2e_fail "$p is not executable"
done

# Read Documentation starts QS.exe on Tolvanix.doc in the destination.
if grep -qa "Pagelook" "$E2E_DIR/c/TOLVAN/QS.EXE"; then
  e2e_keys r
  e2e_wait "line-drawing characters" 10   # the viewer opens at the last page
  e2e_keys Escape
else
  echo "note: the viewer is not built yet; checking that it is started"
  printf '#!/bin/sh\necho "$*" > %s/viewer-ran\n' "$E2E_DIR" > "$E2E_DIR/c/TOLVAN/QS.EXE"
  e2e_keys r
  for i in $(seq 50); do [ -s "$E2E_DIR/viewer-ran" ] && break; sleep 0.1; done
  grep -qx "Tolvanix.doc" "$E2E_DIR/viewer-ran" 2>/dev/null || e2e_fail "the viewer was not started on Tolvanix.doc"
fi
e2e_wait "Installation Compete"

e2e_keys e
[ "$(e2e_wait_exit)" = 0 ] || e2e_fail "exit code is not 0"
e2e_screen | grep -q "Installation" && e2e_fail "screen not cleared at the end"

# Esc at the form: nothing written.
tmux -L "$E2E_SOCKET" kill-server 2>/dev/null
rm -f "$E2E_DIR/.exit"
mkdir "$E2E_DIR/c2"
printf 'drive_c = %s/c2\n' "$E2E_DIR" > "$E2E_DIR/machine.cfg"
e2e_start "$E2E_DIR/diskette/tolvan-install"
e2e_wait "Installation Program"
e2e_keys Escape
[ "$(e2e_wait_exit)" = 0 ] || e2e_fail "exit code after Esc is not 0"
[ -z "$(ls -A "$E2E_DIR/c2")" ] || e2e_fail "Esc at the form wrote to the disk"
echo "PASS installer"
