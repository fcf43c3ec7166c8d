#!/usr/bin/env bash
# An automatic ZModem download: TOLVAN with COM1 on a local tcp remote
# whose script greets, then runs lrzsz's sz over the line. The download
# starts by itself, the status window shows the file, the file lands in the
# download folder whole, and the terminal's screen comes back.
. "$(dirname "$0")/lib.sh"
e2e_init zmodem
[ -x "$BIN/tolvan" ] || e2e_skip "$BIN/tolvan is not built"
command -v sz >/dev/null || e2e_skip "lrzsz (sz) is not installed"

port=$(e2e_free_port)
mkdir -p "$E2E_DIR/remote" "$E2E_DIR/DOWNLOAD"
head -c 150000 /dev/urandom > "$E2E_DIR/remote/board.zip"

cat > "$E2E_DIR/remote.py" <<'PY'
import subprocess, sys, time
import bbs_peer
port, folder, done = int(sys.argv[1]), sys.argv[2], sys.argv[3]
conn = bbs_peer.answer(port)
bbs_peer.await_modem_init(conn)
conn.sendall(b"\r\nWelcome to the file area\r\nSending board.zip\r\n")
time.sleep(0.5)
conn.setblocking(True)
code = subprocess.call(["sz", "-b", "board.zip"], cwd=folder, stdin=conn.fileno(), stdout=conn.fileno(),
                       stderr=subprocess.DEVNULL)
open(done, "w").write(str(code))
conn.sendall(b"\r\nTransfer over, thank you\r\n")
time.sleep(30)
PY
e2e_background python3 "$E2E_DIR/remote.py" "$port" "$E2E_DIR/remote" "$E2E_DIR/sz.code"
e2e_wait_port "$port"
printf 'com1 = tcp:127.0.0.1:%s\nline_speedup = 2\ndrive_c = %s\n' "$port" "$E2E_DIR" > "$E2E_DIR/machine.cfg"
# 115000 bps (doubled: about 23 KB/s), downloads into C:\DOWNLOAD.
python3 "$(dirname "$0")/setup_record.py" "$E2E_DIR/setup.sls" BaudIndex=12 'DownloadDir=C:\DOWNLOAD'

e2e_start "$BIN/tolvan"
e2e_wait "Press Any Key"
e2e_keys Enter
e2e_wait "Welcome to the file area"
e2e_wait "ZModem Download" 10
e2e_wait "BOARD.ZIP"
e2e_screen | grep -q "Total Bytes   : 150000" || e2e_fail "the status window does not show the file size"
e2e_wait "Transfer over, thank you" 30
e2e_screen | grep -q "ZModem Download" && e2e_fail "the status window stayed on the screen"
e2e_wait "Welcome to the file area"
[ "$(cat "$E2E_DIR/sz.code" 2>/dev/null)" = 0 ] || e2e_fail "sz ended with $(cat "$E2E_DIR/sz.code" 2>/dev/null)"
cmp -s "$E2E_DIR/remote/board.zip" "$E2E_DIR/DOWNLOAD/BOARD.ZIP" || e2e_fail "the downloaded file differs"
[ -e "$E2E_DIR/text.txt" ] || e2e_fail "no receive trace text.txt"

e2e_keys M-x
e2e_wait "Are you Sure You Wish to Exit?"
e2e_keys y
code=$(e2e_wait_exit 10)
[ "$code" = 0 ] || e2e_fail "exit code $code"
echo "PASS zmodem"
