#!/usr/bin/env bash
# Remote ANSI and AVATAR output over a real line into TOLVAN: what the remote
# draws is on the screen, and the cursor position report (ESC [6n) and the
# AVATAR identification request are answered to the remote.
. "$(dirname "$0")/lib.sh"
e2e_init emulation

cat > "$E2E_DIR/remote.py" <<'PY'
import socket, sys, time
import bbs_peer
port, stream, expect, log_path = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
streams = {
    # Clear, move to row 5 column 10, bright yellow on blue, then ask where the cursor is.
    "ansi": b"\x1b[2J\x1b[5;10H\x1b[1;33;44mANSI WORKS\x1b[0m\x1b[12;1HSecond line\x1b[6n",
    # AVATAR: clear (^L), attribute 0x1E (^V^A), go to row 7 column 3 (^V^H), a
    # repeated character (^Y), then the identification request (^V^Q^Q).
    "avatar": b"\x0c\x16\x01\x1eAVATAR WORKS\x16\x08\x07\x03\x19=\x0aEND\x16\x11\x11",
}
conn = bbs_peer.answer(port)
bbs_peer.await_modem_init(conn)
conn.sendall(streams[stream])
reply = b""
deadline = time.time() + 20
while expect.encode() not in reply and time.time() < deadline:
    try:
        data = conn.recv(64)
    except socket.timeout:
        break
    if not data:
        break
    reply += data
open(log_path, "wb").write(reply)
time.sleep(30)
PY

run_case() {  # run_case <name> <terminal type> <expected reply> <texts on screen...>
  local name=$1 type=$2 expect=$3
  shift 3
  local port
  port=$(e2e_free_port)
  rm -f "$E2E_DIR/setup.sls" "$E2E_DIR/reply.log" "$E2E_DIR/.exit"
  # XON/XOFF off: with it on, the driver takes the ^Q of AVATAR commands as flow control.
  python3 "$(dirname "$0")/setup_record.py" "$E2E_DIR/setup.sls" TerminalType="$type" XonXoff=2
  printf 'com1 = tcp:127.0.0.1:%s\nline_speedup = 20\n' "$port" > "$E2E_DIR/machine.cfg"
  e2e_background python3 "$E2E_DIR/remote.py" "$port" "$name" "$expect" "$E2E_DIR/reply.log"
  e2e_wait_port "$port"
  e2e_start "$BIN/tolvan"
  e2e_wait "Press Any Key"
  e2e_keys Enter
  for text in "$@"; do e2e_wait "$text"; done
  e2e_wait_file "$E2E_DIR/reply.log"
  grep -qF "$expect" "$E2E_DIR/reply.log" || e2e_fail "$name: the remote did not get '$expect'"
  e2e_keys M-x
  e2e_wait "Are you Sure"
  e2e_keys y
  e2e_wait_exit >/dev/null
  e2e_end_programs
}

# ANSI: the text lands where it was sent; the cursor report gives row 12, column 12.
run_case ansi 6 $'\e[12;12R' "ANSI WORKS" "Second line"
# AVATAR level 1: the repeated character and the identification text.
run_case avatar 4 "AVT1" "AVATAR WORKS" "===END"
echo "PASS emulation"
