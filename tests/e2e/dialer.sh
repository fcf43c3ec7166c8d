#!/usr/bin/env bash
# The dialing directory against the virtual modem (com1 = modem) and local
# servers: leaving without a dial changes nothing; a dial that gets no answer
# starts attempt 2 after the dial time and Esc returns to the list; with
# entries 2 and 5 tagged the refused number (BUSY) is passed over and the
# next one answers, the carrier ends the directory, the click bar shows that
# entry's speed and settings and the remote system's text appears. Last, a
# directory file that cannot be opened ends the program with its message.
. "$(dirname "$0")/lib.sh"
e2e_init dialer
trap 'chattr -i "$E2E_DIR/saledial.dbf" 2>/dev/null; e2e_cleanup' EXIT
[ -x "$BIN/tolvan" ] || e2e_skip "$BIN/tolvan is not built"

busy_port=$(e2e_free_port)   # nothing listens: the modem says BUSY
bbs_port=$(e2e_free_port)
silent_port=$(e2e_free_port)

# The remote systems: one that answers with a greeting, one whose backlog is
# full so that a call to it is never answered.
cat > "$E2E_DIR/servers.py" <<'PY'
import socket, sys, threading, time
bbs_port, silent_port, ready = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]

def serve(conn):
    time.sleep(0.5)
    conn.sendall(b"\r\nWelcome to the dialer test BBS\r\n")
    try:
        while conn.recv(1024):
            pass
    except OSError:
        pass

bbs = socket.socket()
bbs.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
bbs.bind(("127.0.0.1", bbs_port))
bbs.listen(4)
silent = socket.socket()
silent.bind(("127.0.0.1", silent_port))
silent.listen(0)
filler = socket.create_connection(("127.0.0.1", silent_port))  # fills the backlog
open(ready, "w").close()
while True:
    conn, _ = bbs.accept()
    threading.Thread(target=serve, args=(conn,), daemon=True).start()
PY
e2e_background python3 "$E2E_DIR/servers.py" "$bbs_port" "$silent_port" "$E2E_DIR/.ready"
e2e_until 30 test -e "$E2E_DIR/.ready" || e2e_fail "the test servers did not start"

printf 'com1 = modem\n' > "$E2E_DIR/machine.cfg"

# saledial.dbf: 61-byte records (string[30] name, string[20] number, 32-bit
# speed, string[1] parity, data bits, stop bits, clicker).
python3 - "$E2E_DIR/saledial.dbf" "$busy_port" "$bbs_port" "$silent_port" <<'PY'
import struct, sys
path, busy, bbs, silent = sys.argv[1], *sys.argv[2:]
def pstr(text, n):
    b = text.encode("ascii")
    return bytes([len(b)]) + b + bytes(n - len(b))
def entry(name, number, baud=9600, parity="N", data=8, stop=1, clicker=1):
    rec = pstr(name, 30) + pstr(number, 20) + struct.pack("<i", baud) + pstr(parity, 1) + bytes([data, stop, clicker])
    assert len(rec) == 61
    return rec
with open(path, "wb") as f:
    f.write(entry("Silent System", "127.0.0.1:" + silent))
    f.write(entry("Busy System", "127.0.0.1:" + busy))
    f.write(entry("Unknown Number", "555-0103"))
    f.write(entry("Another Unknown", "555-0104"))
    f.write(entry("Test BBS", "127.0.0.1:" + bbs, 38400, "E", 7, 1, 2))
PY

# The defaults, so that no first-run pages come up.
python3 "$(dirname "$0")/setup_record.py" "$E2E_DIR/setup.sls"
e2e_start "$BIN/tolvan"
e2e_wait "Press Any Key"
e2e_keys x
e2e_wait "2400 N-8-1"
[ -s "$E2E_DIR/setup.sls" ] || e2e_fail "setup.sls was not written"
# A short dial time (the 16-bit DialTime at offset 65 of the setup record).
python3 - "$E2E_DIR/setup.sls" <<'PY'
import struct, sys
with open(sys.argv[1], "r+b") as f:
    f.seek(65)
    f.write(struct.pack("<h", 3))
PY

# Leaving without a dial (the directory opened from the system menu): the
# click bar and the line stay as they were.
e2e_keys M-m
e2e_wait "Setup Options"
e2e_keys M-d
e2e_wait "Access the Dialing Directory"
e2e_keys Enter
e2e_wait " Total Records: 5 "
e2e_wait "Enter/Dial"
e2e_keys Escape
e2e_wait "2400 N-8-1"
e2e_screen | grep -qF "Total Records" && e2e_fail "the directory is still shown"

# No answer: attempt 2 after the dial time; Esc returns to the list.
e2e_keys M-d
e2e_wait " Total Records: 5 "
e2e_keys Enter
e2e_wait "Dialing: Silent System"
e2e_wait "Attempt #:1"
e2e_wait "Attempt #:2" 10
e2e_keys Escape
e2e_wait_gone "Dialing:" || e2e_fail "Esc did not end the dial"
e2e_wait " Total Records: 5 "

# Entries 2 and 5 tagged: BUSY on the first, the second answers.
e2e_keys Down Space Down Down Down Space
e2e_wait "Enter/Dial"
e2e_keys Enter
e2e_wait "Welcome to the dialer test BBS" 15
e2e_screen | grep -qF "Total Records" && e2e_fail "the directory is still shown after the carrier"
e2e_wait "38400 E-7-1"

# A directory file that cannot be opened (immutable: not even root may write
# it): the two lines stay on the terminal and the exit code is 1.
tmux -L "$E2E_SOCKET" kill-server 2>/dev/null || true
rm -f "$E2E_DIR/.exit"
if chattr +i "$E2E_DIR/saledial.dbf" 2>/dev/null; then
  e2e_start "$BIN/tolvan"
  e2e_wait "Press Any Key"
  e2e_keys x
  e2e_wait "MENU"
  e2e_keys M-d
  code=$(e2e_wait_exit 10)
  [ "$code" = 1 ] || e2e_fail "an unopenable directory ended with exit code $code"
  e2e_wait "The file SALEDIAL.DBF cannot be located." 3
  e2e_wait "Demo aborting. Run demo from directory containing file." 3
  chattr -i "$E2E_DIR/saledial.dbf"
else
  echo "dialer: chattr is not available here; the unopenable directory is left to the unit tests"
fi

echo "PASS dialer"
