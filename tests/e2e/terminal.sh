#!/usr/bin/env bash
# TOLVAN with the default setup record and COM1 on a local tcp remote: the
# opening screen, the modem initialisation received first, remote text
# shown, typed text sent, Alt-B showing the scroll-back file, Alt-H sending
# the hang-up string and dropping the call, Alt-X with Yes ending with exit
# code 0.
. "$(dirname "$0")/lib.sh"
e2e_init terminal

port=$(e2e_free_port)
cat > "$E2E_DIR/remote.py" <<'PY'
import socket, sys
import bbs_peer
conn = bbs_peer.answer(int(sys.argv[1]))
got = b""
greeted = False
log = open(sys.argv[2], "wb")
conn.settimeout(30)
while True:
    try:
        data = conn.recv(256)
    except socket.timeout:
        break
    if not data:
        break
    got += data
    log.write(data)
    log.flush()
    if not greeted and got.endswith(b"\r"):
        greeted = True
        conn.sendall(b"\r\nOK\r\nWelcome to the test remote\r\n")
log.write(b"<hung up>")
log.close()
PY
e2e_background python3 "$E2E_DIR/remote.py" "$port" "$E2E_DIR/remote.log"
e2e_wait_port "$port"
printf 'com1 = tcp:127.0.0.1:%s\nline_speedup = 10\n' "$port" > "$E2E_DIR/machine.cfg"

# The defaults as the first run writes them (the first run's pages are
# tested in setup.sh).
python3 "$(dirname "$0")/setup_record.py" "$E2E_DIR/setup.sls"
e2e_start "$BIN/tolvan"
e2e_wait "Tolvane Ver 1.0"
e2e_wait "Press Any Key or Click a Mouse Key"
e2e_keys Enter
e2e_wait "Welcome to the test remote"
e2e_wait "DIALER"
head -c 6 "$E2E_DIR/remote.log" | grep -q $'^ATZE0\r$' || e2e_fail "the remote did not get ATZ E0 CR first"

e2e_keys -l "hello there"
e2e_wait_file "$E2E_DIR/remote.log" "hello there" || e2e_fail "typed text did not reach the remote"

# Alt-B: the scroll-back file in the viewer, Esc back to the terminal as it was.
e2e_keys M-b
e2e_wait "SCRBUFF.SCR"
e2e_wait "Welcome to the test remote"
e2e_screen | grep -q "DIALER" && e2e_fail "the viewer did not take the screen"
e2e_keys Escape
e2e_wait "DIALER"
e2e_wait "Welcome to the test remote"

e2e_keys M-h
e2e_wait_file "$E2E_DIR/remote.log" "<hung up>"
grep -qF $'~~~+++~~~ATH0\r<hung up>' "$E2E_DIR/remote.log" || e2e_fail "Alt-H did not send the hang-up string and drop the call"

e2e_keys M-x
e2e_wait "Are you Sure You Wish to Exit?"
e2e_keys y
code=$(e2e_wait_exit)
[ "$code" = 0 ] || e2e_fail "exit code $code"

# No UART at the configured port: the message stays on the user's terminal
# after the program has ended, with exit code 0.
tmux -L "$E2E_SOCKET" kill-server 2>/dev/null || true
rm -f "$E2E_DIR/.exit"
printf 'com1 = none\n' > "$E2E_DIR/machine.cfg"
e2e_start "$BIN/tolvan"
e2e_wait "Press Any Key"
e2e_keys Enter
code=$(e2e_wait_exit 10)
[ "$code" = 0 ] || e2e_fail "exit code $code without a serial port"
e2e_wait "Cannot open serial port."
echo "PASS terminal"
