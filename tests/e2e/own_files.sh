#!/usr/bin/env bash
# A remote that asks lrzsz's sz -r to resume TOLVAN's own files, in the
# layout that once let it: the download folder C:\TOLVAN is the folder
# TOLVAN runs in. Each remote copy is the local file plus a line a start
# would act on (com1 = exec:...). The automatic download skips every one and
# takes the next file; the files stay as they were, and the next start runs
# nothing.
. "$(dirname "$0")/lib.sh"
e2e_init own_files
[ -x "$BIN/tolvan" ] || e2e_skip "$BIN/tolvan is not built"
command -v sz >/dev/null || e2e_skip "lrzsz (sz) is not installed"

port=$(e2e_free_port)
home="$E2E_DIR/c/TOLVAN"
mkdir -p "$home" "$E2E_DIR/remote" "$E2E_DIR/orig"
printf 'com1 = tcp:127.0.0.1:%s\nline_speedup = 10\ndrive_c = %s/c\nphonebook = phonebook.txt\n' \
  "$port" "$E2E_DIR" > "$home/machine.cfg"
python3 "$(dirname "$0")/setup_record.py" "$home/setup.sls" BaudIndex=12
head -c 348 /dev/zero > "$home/extprots.sls"
head -c 61 /dev/zero > "$home/saledial.dbf"
printf '5551234 = 127.0.0.1:%s raw\n' "$port" > "$home/phonebook.txt"
printf 'captured\r\n' > "$home/TOLVAN.CAP"
printf 'used\r\n' > "$home/TOLVAN.USE"
for f in modems.scm mainmenu.hlp total.hlp ADDENTRY.HLP DIALER.HLP Tolvanix.doc; do cp "$BIN/$f" "$home/"; done
own="machine.cfg setup.sls saledial.dbf extprots.sls modems.scm mainmenu.hlp total.hlp ADDENTRY.HLP
     DIALER.HLP Tolvanix.doc phonebook.txt TOLVAN.CAP TOLVAN.USE"
attack="com1 = exec:touch $E2E_DIR/PWNED"
for f in $own; do
  cp "$home/$f" "$E2E_DIR/orig/$f"
  { cat "$home/$f"; printf '\n%s\n' "$attack"; } > "$E2E_DIR/remote/$f"
done
# The scroll-back file and the trace exist while TOLVAN runs: longer copies.
for f in scrbuff.scr text.txt; do
  { head -c 200000 /dev/zero | tr '\0' ' '; printf '\n%s\n' "$attack"; } > "$E2E_DIR/remote/$f"
done
printf 'the next file\n' > "$E2E_DIR/remote/next.txt"

cat > "$E2E_DIR/remote.py" <<'PY'
import subprocess, sys, time
import bbs_peer
port, folder, names = int(sys.argv[1]), sys.argv[2], sys.argv[3].split()
conn = bbs_peer.answer(port)
bbs_peer.await_modem_init(conn)
conn.sendall(b"\r\nFiles for you\r\n")
time.sleep(0.5)
conn.setblocking(True)
subprocess.call(["sz", "-b", "-r"] + names, cwd=folder, stdin=conn.fileno(), stdout=conn.fileno(),
                stderr=subprocess.DEVNULL)
conn.sendall(b"\r\nTransfer over\r\n")
time.sleep(60)
PY
# shellcheck disable=SC2086
e2e_background python3 "$E2E_DIR/remote.py" "$port" "$E2E_DIR/remote" "$(echo $own scrbuff.scr text.txt next.txt)"
e2e_wait_port "$port"

start_tolvan() {
  rm -f "$E2E_DIR/.exit"
  e2e_start sh -c 'cd "$1" && exec "$2"' sh "$home" "$BIN/tolvan"
  e2e_wait "Press Any Key"
  e2e_keys Enter
}
leave_tolvan() {
  e2e_keys M-x
  e2e_wait "Are you Sure You Wish to Exit?"
  e2e_keys y
  local code
  code=$(e2e_wait_exit 10)
  [ "$code" = 0 ] || e2e_fail "exit code $code"
  e2e_end_programs
}

start_tolvan
e2e_wait "Files for you"
e2e_wait "Transfer over" 60
[ "$(cat "$home/NEXT.TXT" 2>/dev/null)" = "the next file" ] || e2e_fail "the file after the skipped ones did not arrive"
for f in $own; do
  cmp -s "$home/$f" "$E2E_DIR/orig/$f" || e2e_fail "$f was changed by the download"
done
for f in scrbuff.scr text.txt; do
  ! grep -qa "exec:" "$home/$f" 2>/dev/null || e2e_fail "$f took the remote's data"
done
leave_tolvan

# The next start reads the same machine.cfg: nothing runs.
start_tolvan
e2e_wait "DIALER"
[ -e "$E2E_DIR/PWNED" ] && e2e_fail "the remote's command ran"
leave_tolvan
echo "PASS own_files"
