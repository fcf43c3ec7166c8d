#!/usr/bin/env bash
# The scroll-back file on a disk that fills up, and on the ways out: TOLVAN
# with a file size limit the scroll-back file reaches while a remote sends
# lines; a message box says recording has stopped, the session goes on (a
# line typed afterwards is answered), and the file is gone after Alt-X, as
# it is after SIGTERM and SIGHUP.
. "$(dirname "$0")/lib.sh"
e2e_init scrollback
[ -x "$BIN/tolvan" ] || e2e_skip "$BIN/tolvan is not built"

port=$(e2e_free_port)
cat > "$E2E_DIR/remote.py" <<'PY'
import sys
import bbs_peer
srv = bbs_peer.listen(int(sys.argv[1]))
while True:
    conn, _ = srv.accept()
    got = b""
    while True:
        data = conn.recv(256)
        if not data:
            break
        got += data
        if got.startswith(b"ATZ") and got.endswith(b"\r") and b"greeted" not in got:
            got += b"greeted"
            conn.sendall(b"".join(b"line %05d of the long text\r\n" % i for i in range(1500)))
            conn.sendall(b"END OF LINES\r\n")
        if got.endswith(b"ping\r"):
            conn.sendall(b"\r\npong, still here\r\n")
    conn.close()
PY
e2e_background python3 "$E2E_DIR/remote.py" "$port"
e2e_wait_port "$port"
printf 'com1 = tcp:127.0.0.1:%s\nline_speedup = 10\ndrive_c = %s\n' "$port" "$E2E_DIR" > "$E2E_DIR/machine.cfg"
python3 "$(dirname "$0")/setup_record.py" "$E2E_DIR/setup.sls" BaudIndex=12

tolvan_pid() { pgrep -x tolvan -P "$(tmux -L "$E2E_SOCKET" list-panes -F '#{pane_pid}' -t e2e)"; }

# A disk that takes 16 KB a file (the lines are about 44 KB); a full disk
# reports as a short write, as here.
e2e_start bash -c 'trap "" XFSZ; ulimit -f 16; exec "$1"' bash "$BIN/tolvan"
e2e_wait "Press Any Key"
e2e_keys Enter
e2e_wait "SCRBUFF.SCR could not be written" 30
e2e_keys Enter
e2e_wait "END OF LINES" 30
e2e_keys -l "ping"
e2e_keys Enter
e2e_wait "pong, still here"
[ "$(stat -c %s "$E2E_DIR/scrbuff.scr")" = 16384 ] || e2e_fail "scrbuff.scr does not hold what the disk took"
e2e_keys M-x
e2e_wait "Are you Sure You Wish to Exit?"
e2e_keys y
code=$(e2e_wait_exit 10)
[ "$code" = 0 ] || e2e_fail "exit code $code"
[ -e "$E2E_DIR/scrbuff.scr" ] && e2e_fail "scrbuff.scr is left after Alt-X"
e2e_end_programs

for sig in TERM HUP; do
  rm -f "$E2E_DIR/.exit"
  e2e_start "$BIN/tolvan"
  e2e_wait "Press Any Key"
  e2e_keys Enter
  e2e_wait "END OF LINES" 30
  [ -e "$E2E_DIR/scrbuff.scr" ] || e2e_fail "no scrbuff.scr while TOLVAN runs"
  pid=$(tolvan_pid) || e2e_fail "no tolvan process"
  kill -"$sig" "$pid"
  code=$(e2e_wait_exit 10)
  [ "$code" = $((128 + $(kill -l "$sig"))) ] || e2e_fail "exit code $code after SIG$sig"
  [ -e "$E2E_DIR/scrbuff.scr" ] && e2e_fail "scrbuff.scr is left after SIG$sig"
  e2e_end_programs
done
echo "PASS scrollback"
