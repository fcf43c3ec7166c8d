#!/usr/bin/env bash
# Two TOLVANs on one machine: A's virtual modem answers calls on a local
# port (com1.listen), B's dials it. A rings and answers by itself (S0=2),
# text goes both ways, B uploads a file holding every byte value with
# ZModem and A's automatic download takes it whole, B hangs up and A's
# modem says NO CARRIER; a raw caller while A is busy is refused.
. "$(dirname "$0")/lib.sh"
e2e_init answer
[ -x "$BIN/tolvan" ] || e2e_skip "$BIN/tolvan is not built"

port=$(e2e_free_port)
a="$E2E_DIR" b="$E2E_DIR/b"
mkdir -p "$a/DOWNLOAD" "$b"
printf 'com1 = modem\ncom1.listen = %s\nline_speedup = 10\ndrive_c = %s\n' "$port" "$a" > "$a/machine.cfg"
printf 'com1 = modem\nline_speedup = 10\ndrive_c = %s\n' "$b" > "$b/machine.cfg"
for side in "$a" "$b"; do
  python3 "$(dirname "$0")/setup_record.py" "$side/setup.sls" BaudIndex=12 'DownloadDir=C:\DOWNLOAD' 'UploadDir=C:\'
  head -c 348 /dev/zero > "$side/extprots.sls"  # no external protocols
done
python3 -c 'import os, sys; sys.stdout.buffer.write(bytes(range(256)) * 64 + os.urandom(20000))' > "$b/ALL.BIN"

# B runs in a second session of the same tmux server (ended with it).
tmux -L "$E2E_SOCKET" -f /dev/null new-session -d -s b -x 80 -y 25 \
  "cd $b && TERM=xterm-256color $BIN/tolvan; sleep 600" 2>/dev/null
b_screen() { tmux -L "$E2E_SOCKET" capture-pane -p -t '=b:'; }
b_keys() { tmux -L "$E2E_SOCKET" send-keys -t '=b:' "$@"; }
b_shows() { b_screen | grep -qF -- "$1"; }
b_wait() {
  e2e_until "${2:-30}" b_shows "$1" && return 0
  echo "--- B's screen ---" >&2
  b_screen >&2
  e2e_fail "B: timed out waiting for '$1'"
}

e2e_start "$BIN/tolvan"
e2e_wait "Press Any Key"
e2e_keys Enter
e2e_wait "OK"
e2e_wait_port "$port"
e2e_keys -l "ATS0=2"
e2e_keys Enter
e2e_until 10 sh -c "tmux -L '$E2E_SOCKET' capture-pane -p -t e2e | grep -c '^OK' | grep -q 2" || e2e_fail "ATS0=2 was not taken"

b_wait "Press Any Key"
b_keys Enter
b_wait "OK"
b_keys -l "ATDT127.0.0.1:$port"
b_keys Enter
b_wait "CONNECT"
e2e_wait "RING"
e2e_wait "CONNECT 115200" 20

# While A is busy, another caller is refused.
python3 - "$port" <<'PY' || e2e_fail "a second caller got through to a busy modem"
import socket, sys
try:
    socket.create_connection(("127.0.0.1", int(sys.argv[1])), timeout=5)
except ConnectionRefusedError:
    sys.exit(0)
sys.exit(1)
PY

b_keys -l "hello from b"
e2e_wait "hello from b"
e2e_keys -l "hello from a"
b_wait "hello from a"

# ZModem from B to A: PgUp, ZModem, the file; A starts its download by itself.
b_keys PPage
b_wait "Upload Protocol"
b_keys z
b_wait "Upload File"
b_keys -l "ALL.BIN"
b_keys Enter
e2e_wait "ZModem Download" 20
e2e_until 60 cmp -s "$b/ALL.BIN" "$a/DOWNLOAD/ALL.BIN" || e2e_fail "A's download differs from what B sent"
e2e_wait_gone "ZModem Download" 20 || e2e_fail "A's status window stayed"

# B hangs up: A's modem reports the end of the call.
b_keys M-h
e2e_wait "NO CARRIER" 20

for keys in e2e_keys b_keys; do
  $keys M-x
done
e2e_wait "Are you Sure You Wish to Exit?"
e2e_keys y
b_wait "Are you Sure You Wish to Exit?"
b_keys y
code=$(e2e_wait_exit 10)
[ "$code" = 0 ] || e2e_fail "exit code $code"
echo "PASS answer"
