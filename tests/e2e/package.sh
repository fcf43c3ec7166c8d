#!/usr/bin/env bash
# The Debian package: `cmake --build build --target package` makes
# build/tolvan_VERSION_ARCH.deb holding the programs, the shipped files, the
# manual pages and the copyright file; it depends on the package of every
# library the programs link and recommends lrzsz and console-data; lintian
# finds no error in it; its programs find their files once unpacked.
. "$(dirname "$0")/lib.sh"
e2e_init package
BUILD=$(cd "$BIN/.." && pwd)
[ -f "$BUILD/CMakeCache.txt" ] || e2e_skip "$BUILD is not a build tree"
command -v dpkg-deb >/dev/null || e2e_skip "dpkg-deb is not installed"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$BUILD/CMakeCache.txt")
SOURCE=$(sed -n 's/^tolvan_SOURCE_DIR:STATIC=//p' "$BUILD/CMakeCache.txt")
deb=$BUILD/tolvan_${version}_$(dpkg --print-architecture).deb
rm -f "$deb"
cmake --build "$BUILD" --target package > "$E2E_DIR/cpack.log" 2>&1 || { cat "$E2E_DIR/cpack.log" >&2; e2e_fail "the package target failed"; }
[ -f "$deb" ] || e2e_fail "no $deb"

programs=(tolvan qs tolvan-install tolvan-phonebook)
dpkg-deb -c "$deb" | awk '{print $NF}' > "$E2E_DIR/contents"
expected=(./usr/share/doc/tolvan/copyright ./usr/share/tolvan/TOLVAN.XXX ./usr/share/man/man5/machine.cfg.5.gz)
for p in "${programs[@]}"; do expected+=("./usr/bin/$p" "./usr/share/man/man1/$p.1.gz"); done
for f in "$SOURCE"/data/files/*; do expected+=("./usr/share/tolvan/$(basename "$f")"); done
for f in "${expected[@]}"; do
  grep -qxF -- "$f" "$E2E_DIR/contents" || e2e_fail "the package lacks $f"
done
if dpkg-deb -c "$deb" | awk '{print $2}' | grep -qv '^root/root$'; then e2e_fail "files not owned by root"; fi

# Depends: the package of each library the programs link (their NEEDED
# entries; what those libraries need in turn their own packages depend on).
depends=$(dpkg-deb -f "$deb" Depends)
for p in "${programs[@]}"; do
  needed=$(readelf -d "$BUILD/bin/$p" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | tr '\n' ' ')
  for lib in $(ldd "$BUILD/bin/$p" | awk -v needed=" $needed" '$2 == "=>" && $3 ~ /^\// && index(needed, " " $1 " ") {print $3}'); do
    owner=""
    for path in "$lib" "${lib#/usr}" "/usr$lib"; do
      owner=$(dpkg -S "$path" 2>/dev/null | head -1 | cut -d: -f1) && [ -n "$owner" ] && break
    done
    [ -n "$owner" ] || continue   # a library no package holds (a local build)
    [[ ", $depends," == *", $owner "* || ", $depends," == *", $owner,"* ]] ||
      e2e_fail "Depends ($depends) lacks $owner for $lib"
  done
done
recommends=$(dpkg-deb -f "$deb" Recommends)
for r in lrzsz console-data; do
  [[ ", $recommends," == *", $r,"* ]] || e2e_fail "Recommends ($recommends) lacks $r"
done

if command -v lintian >/dev/null; then
  lintian --fail-on error "$deb" > "$E2E_DIR/lintian.log" 2>&1 || { cat "$E2E_DIR/lintian.log" >&2; e2e_fail "lintian reports errors"; }
  grep -E '^[EW]:' "$E2E_DIR/lintian.log" >&2 || true
else
  echo "note: lintian is not installed; the package was not checked by it"
fi

# Unpacked as it is installed, the programs find their files under usr/share/tolvan.
dpkg-deb -x "$deb" "$E2E_DIR/root"
export HOME=$E2E_DIR/home
unset XDG_CONFIG_HOME TOLVAN_MACHINE_CFG
mkdir -p "$HOME"
[ "$("$E2E_DIR/root/usr/bin/tolvan" --version)" = "tolvan (TOLVAN) $version" ] || e2e_fail "the packaged tolvan has no --version"
e2e_start "$E2E_DIR/root/usr/bin/qs" 'A:\MODEMS.SCM'
e2e_wait "PgUp PgDn ESC=Exit F1=Help"
e2e_wait "$(grep -a . "$SOURCE/data/files/modems.scm" | tail -n 1 | tr -d '\r')"
e2e_keys Escape
[ "$(e2e_wait_exit)" = 0 ] || e2e_fail "the packaged qs did not exit with 0"
echo "PASS package"
