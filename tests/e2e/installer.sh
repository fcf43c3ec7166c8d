#!/usr/bin/env bash
# INSTALL end to end: the installation folder build/dist as the diskette in
# drive A:, drive C: a temporary folder. The form, F10, the extraction lines,
# the completion box, Read Documentation (the viewer on Tolvanix.doc), Exit
# to Dos; the installed files equal the archive's members as unzip gives
# them. Damaged archives and a full disk give a box that says what failed,
# and exit code 1. Then Esc at the form leaves the disk untouched.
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
e2e_wait "Installation Compete"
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
  e2e_wait "line-drawing characters"   # the viewer opens at the last page
  e2e_keys Escape
else
  echo "note: the viewer is not built yet; checking that it is started"
  printf '#!/bin/sh\necho "$*" > %s/viewer-ran\n' "$E2E_DIR" > "$E2E_DIR/c/TOLVAN/QS.EXE"
  e2e_keys r
  e2e_wait_file "$E2E_DIR/viewer-ran"
  grep -qx "Tolvanix.doc" "$E2E_DIR/viewer-ran" 2>/dev/null || e2e_fail "the viewer was not started on Tolvanix.doc"
fi
e2e_wait "Installation Compete"

e2e_keys e
[ "$(e2e_wait_exit)" = 0 ] || e2e_fail "exit code is not 0"
e2e_wait_gone "Installation" || e2e_fail "screen not cleared at the end"

# Installations that do not complete say so: the box names how many members
# failed and why, its lines stay on the terminal after the program, and
# the exit code is 1. Archives made by Python's zipfile (DATA.BIN stored,
# then TEXT.DOC), damaged; then the real archive onto a disk that fills up
# (a file size limit, which the program meets as a short write).
python3 - "$E2E_DIR" <<'PY'
import os, sys, zipfile
d = sys.argv[1]
with zipfile.ZipFile(d + "/good.zip", "w", zipfile.ZIP_STORED) as z:
    z.writestr("DATA.BIN", os.urandom(30000))
    z.writestr("TEXT.DOC", b"the text\r\n" * 50)
good = open(d + "/good.zip", "rb").read()
open(d + "/cut.zip", "wb").write(good[:15000])
crc = bytearray(good)
crc[30 + 8 + 100] ^= 0xFF  # a byte of DATA.BIN's data
open(d + "/crc.zip", "wb").write(crc)
PY
# incomplete <archive> <limit: none or KiB> <line...>: installs from a
# diskette holding the archive as TOLVAN.XXX and checks the box and the end.
incomplete() {
  local archive=$1 limit=$2 line
  shift 2
  e2e_end_programs
  rm -rf "$E2E_DIR/.exit" "$E2E_DIR/c" "$E2E_DIR/disk2"
  mkdir "$E2E_DIR/c" "$E2E_DIR/disk2"
  cp "$DIST/tolvan-install" "$archive" "$E2E_DIR/disk2/"
  [ "$(basename "$archive")" = TOLVAN.XXX ] || mv "$E2E_DIR/disk2/$(basename "$archive")" "$E2E_DIR/disk2/TOLVAN.XXX"
  printf 'drive_c = %s/c\n' "$E2E_DIR" > "$E2E_DIR/machine.cfg"
  if [ "$limit" = none ]; then
    e2e_start "$E2E_DIR/disk2/tolvan-install"
  else
    e2e_start bash -c 'ulimit -f "$1"; exec "$0"' "$E2E_DIR/disk2/tolvan-install" "$limit"
  fi
  e2e_wait "Installation Program"
  e2e_keys F10
  e2e_wait "Installation Incomplete"
  e2e_wait "The Installation did not complete."
  for line in "$@"; do e2e_wait "$line"; done
  e2e_screen | grep -qF "now completed" && e2e_fail "$archive: the box says the installation completed"
  e2e_keys e
  [ "$(e2e_wait_exit)" = 1 ] || e2e_fail "$archive: exit code is not 1"
  # The box's lines stay on the terminal.
  e2e_wait "The Installation did not complete."
  for line in "$@"; do e2e_wait "$line"; done
}
incomplete "$E2E_DIR/cut.zip" none "ends early: members may be missing." "1 of 1 member failed:" \
  "DATA.BIN: the archive ends inside it"
[ "$(stat -c %s "$E2E_DIR/c/TOLVAN/DATA.BIN")" -lt 30000 ] || e2e_fail "DATA.BIN is not partial"
[ ! -e "$E2E_DIR/c/TOLVAN/TEXT.DOC" ] || e2e_fail "TEXT.DOC from a cut archive"
incomplete "$E2E_DIR/crc.zip" none "1 of 2 members failed:" "DATA.BIN: fails the CRC check"
incomplete "$DIST/TOLVAN.XXX" 200 "2 of 8 members failed:" \
  "TOLVAN.EXE: could not be written whole (disk full?)" "QS.EXE: could not be written whole (disk full?)"

# Esc at the form: nothing written.
e2e_end_programs
rm -f "$E2E_DIR/.exit"
mkdir "$E2E_DIR/c2"
printf 'drive_c = %s/c2\n' "$E2E_DIR" > "$E2E_DIR/machine.cfg"
e2e_start "$E2E_DIR/diskette/tolvan-install"
e2e_wait "Installation Program"
e2e_keys Escape
[ "$(e2e_wait_exit)" = 0 ] || e2e_fail "exit code after Esc is not 0"
[ -z "$(ls -A "$E2E_DIR/c2")" ] || e2e_fail "Esc at the form wrote to the disk"
echo "PASS installer"
