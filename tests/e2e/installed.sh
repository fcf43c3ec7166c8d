#!/usr/bin/env bash
# The package installed with `cmake --install` into a prefix of its own and
# started from a folder that holds nothing of the package's, with a home
# folder of its own: tolvan shows its help and reads the modem database from
# PREFIX/share/tolvan, qs shows the manual from drive A:, tolvan-install
# finds TOLVAN.XXX there and unpacks it into C:\TOLVAN; each program answers
# --help and --version; the manual pages render without a warning.
. "$(dirname "$0")/lib.sh"
e2e_init installed
BUILD=$(cd "$BIN/.." && pwd)
[ -f "$BUILD/CMakeCache.txt" ] || e2e_skip "$BUILD is not a build tree"
PREFIX=$E2E_DIR/prefix
cmake --install "$BUILD" --prefix "$PREFIX" >/dev/null || e2e_fail "cmake --install failed"
DATA=$PREFIX/share/tolvan
SOURCE=$(sed -n 's/^tolvan_SOURCE_DIR:STATIC=//p' "$BUILD/CMakeCache.txt")
for f in "$SOURCE"/data/files/* "$BUILD/dist/TOLVAN.XXX"; do
  cmp -s "$f" "$DATA/$(basename "$f")" || e2e_fail "$DATA lacks $(basename "$f")"
done
# A line only the installed copy of the main help has, to see where it came from.
printf 'Installed copy of the main help\r\n' >> "$DATA/mainmenu.hlp"

programs=(tolvan qs tolvan-install tolvan-phonebook)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$BUILD/CMakeCache.txt")
for p in "${programs[@]}"; do
  [ -x "$PREFIX/bin/$p" ] || e2e_fail "$PREFIX/bin/$p is not installed"
  out=$("$PREFIX/bin/$p" --version) || e2e_fail "$p --version did not exit 0"
  [ "$out" = "$p (TOLVAN) $version" ] || e2e_fail "$p --version printed '$out'"
  out=$("$PREFIX/bin/$p" --help) || e2e_fail "$p --help did not exit 0"
  [[ $out == "Usage: $p"* ]] || e2e_fail "$p --help printed '$out'"
  page=$PREFIX/share/man/man1/$p.1.gz
  [ -f "$page" ] || e2e_fail "no manual page $page"
done
pages=("$PREFIX"/share/man/man1/*.1.gz "$PREFIX/share/man/man5/machine.cfg.5.gz")
for page in "${pages[@]}"; do
  [ -f "$page" ] || e2e_fail "no manual page $page"
  warnings=$(zcat "$page" | groff -ww -z -man 2>&1)
  [ -z "$warnings" ] || e2e_fail "groff warns on $(basename "$page"): $warnings"
  warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || e2e_fail "man warns on $(basename "$page"): $warnings"
  MANWIDTH=80 man -l "$page" 2>/dev/null | grep -q "^NAME" || e2e_fail "$(basename "$page") has no NAME"
done

# A home folder (drive C: is a folder of its own in it) and a current
# folder with nothing of the package's.
export HOME=$E2E_DIR/home
unset XDG_CONFIG_HOME XDG_DATA_HOME TOLVAN_MACHINE_CFG
mkdir -p "$HOME"

# tolvan: the first start's setup pages, their help, the modem database, the main help.
e2e_start "$PREFIX/bin/tolvan"
e2e_first_start_setup
e2e_keys F1
e2e_wait "MAINMENU.HLP"
e2e_wait "Installed copy of the main help"
e2e_keys Escape
e2e_wait "│ DIALER │"
e2e_keys M-x
e2e_wait "Are you Sure You Wish to Exit?"
e2e_keys y
[ "$(e2e_wait_exit)" = 0 ] || e2e_fail "tolvan did not exit with 0"
[ -f "$E2E_DIR/setup.sls" ] || e2e_fail "tolvan did not write setup.sls in the current folder"
e2e_end_programs
rm -f "$E2E_DIR/.exit"

# qs: the manual on drive A:, and its keys.
e2e_start "$PREFIX/bin/qs" 'A:\TOLVANIX.DOC'
e2e_wait "line-drawing characters"
e2e_keys F1
e2e_wait "help screen"
e2e_keys Escape
e2e_wait "line-drawing characters"
e2e_keys Escape
[ "$(e2e_wait_exit)" = 0 ] || e2e_fail "qs did not exit with 0"
e2e_end_programs
rm -f "$E2E_DIR/.exit"

# tolvan-install: TOLVAN.XXX from drive A: into C:\TOLVAN, then the manual.
e2e_start "$PREFIX/bin/tolvan-install"
e2e_wait "Source Drive:A"
e2e_wait 'Destination Path:C:\TOLVAN'
e2e_keys F10
e2e_wait "Installation Compete"
drive_c=$HOME/.local/share/tolvan/c
for f in TOLVAN.EXE QS.EXE modems.scm Tolvanix.doc; do
  [ -e "$drive_c/TOLVAN/$f" ] || [ -e "$drive_c/TOLVAN/${f^^}" ] || e2e_fail "the installer did not unpack $f"
done
e2e_keys r
e2e_wait "line-drawing characters"
e2e_keys Escape
e2e_wait "Installation Compete"
e2e_keys e
[ "$(e2e_wait_exit)" = 0 ] || e2e_fail "tolvan-install did not exit with 0"
echo "PASS installed"
