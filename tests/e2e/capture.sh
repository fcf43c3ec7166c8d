#!/usr/bin/env bash
# The capture file in a real terminal: TOLVAN on a local tcp line whose
# remote sends a part of its output each time the user asks for it. Alt-L
# turns capture on; every byte value and ANSI art (with a fixture's art
# when the shared fixtures are there) is kept byte for byte; lrzsz's sz
# then sends a file by ZModem, whose bytes are not captured (only the
# "rz" line sz prints first); during a DOS shell the file already holds
# everything so far; Alt-L turns it off and what follows is not kept. At
# the end the usage log has the line of the call with its download.
. "$(dirname "$0")/lib.sh"
e2e_init capture
[ -x "$BIN/tolvan" ] || e2e_skip "$BIN/tolvan is not built"
command -v sz >/dev/null || e2e_skip "lrzsz (sz) is not installed"

fixtures=${TOLVAN_FIXTURES_DIR:-$(dirname "$0")/../../../shared/fixtures}
art_file=$fixtures/ansi/enigma/WELCOME1.ANS
[ -r "$art_file" ] || { echo "capture: no shared fixtures at $fixtures; generated art only"; art_file=; }

mkdir -p "$E2E_DIR/remote" "$E2E_DIR/DOWNLOAD"
head -c 60000 /dev/urandom > "$E2E_DIR/remote/board.zip"

# The remote: after the modem's initialisation, part A; then on each
# "go-X" the user types, part X (or sz for go-z). It writes each part it
# sends to part-X.bin.
port=$(e2e_free_port)
cat > "$E2E_DIR/remote.py" <<'PY'
import subprocess, sys
import bbs_peer
port, folder, out, art_file = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
srv = bbs_peer.listen(port)
open(out + "/.listening", "w").write("yes")
conn, _ = srv.accept()
got = b""
def wait_for(mark):
    global got
    conn.settimeout(60)
    while mark not in got:
        data = conn.recv(4096)
        if not data:
            sys.exit(1)
        got += data
    got = got[got.index(mark) + len(mark):]
def send(name, data):
    data += b"\r\nEND-" + name.encode() + b"\r\n"
    open("%s/part-%s.bin" % (out, name), "wb").write(data)
    conn.sendall(data)
art = b"".join(b"\x1b[1;3%dm\xdb\xdb\xb2\xb1\xb0 row %d \x1b[0m\r\n" % (i % 8, i) for i in range(100))
if art_file:
    art += open(art_file, "rb").read().split(b"\x1aSAUCE")[0]
every_byte = bytes(range(256))
wait_for(b"\r")
send("A", b"\x1b[2J\x1b[HBefore capture: not kept\r\n")
wait_for(b"go-b\r")
send("B", every_byte + b"\r\n" + art)
wait_for(b"go-z\r")
conn.setblocking(True)
code = subprocess.call(["sz", "-b", "board.zip"], cwd=folder, stdin=conn.fileno(), stdout=conn.fileno(),
                       stderr=subprocess.DEVNULL)
open(out + "/sz.code", "w").write(str(code))
wait_for(b"go-c\r")
send("C", b"\x1b[0;1;32mAfter the download\x1b[0m\r\n")
wait_for(b"go-d\r")
send("D", b"After the shell: " + every_byte[::-1] + b"\r\n")
wait_for(b"go-e\r")
send("E", b"After capture: not kept\r\n")
conn.settimeout(None)
conn.recv(1)
PY
e2e_background python3 "$E2E_DIR/remote.py" "$port" "$E2E_DIR/remote" "$E2E_DIR" "$art_file"
e2e_wait_file "$E2E_DIR/.listening" "" 10 || e2e_fail "the remote did not start"
printf 'com1 = tcp:127.0.0.1:%s\nline_speedup = 4\ndrive_c = %s\n' "$port" "$E2E_DIR" > "$E2E_DIR/machine.cfg"
# 115000 bps; XON/XOFF off, so that the two flow control bytes are text
# too; a 1 KB capture buffer.
python3 "$(dirname "$0")/setup_record.py" "$E2E_DIR/setup.sls" BaudIndex=12 XonXoff=2 \
  'DownloadDir=C:\DOWNLOAD' 'CaptureFile=C:\SESSION.CAP' CaptureFileBuffer=1 'UsageLogFile=C:\TOLVAN.USE'

# What the capture file must hold, from the parts as the remote sent them.
expect() {  # expect <part>...: the parts' bytes, with sz's "rz\r" for z
  local p
  for p in "$@"; do
    if [ "$p" = z ]; then printf 'rz\r'; else cat "$E2E_DIR/part-$p.bin"; fi
  done
}
holds() {  # holds <part>...: the capture file is exactly these parts
  cmp -s "$E2E_DIR/SESSION.CAP" <(expect "$@")
}

e2e_start env SHELL=/bin/sh "$BIN/tolvan"
e2e_wait "Press Any Key"
e2e_keys Enter
e2e_wait "END-A"

e2e_keys M-l
e2e_wait "Capture on: received text is added to"
e2e_wait "C:\\SESSION.CAP"
e2e_keys Enter
e2e_wait_gone "Capture on:" || e2e_fail "the capture box stayed"

e2e_keys -l "go-b"; e2e_keys Enter
e2e_wait "END-B"
e2e_keys -l "go-z"; e2e_keys Enter
e2e_wait "ZModem Download" 15
e2e_wait_file "$E2E_DIR/sz.code" "" 60 || e2e_fail "sz did not finish"
[ "$(cat "$E2E_DIR/sz.code")" = 0 ] || e2e_fail "sz ended with $(cat "$E2E_DIR/sz.code")"
e2e_wait_gone "ZModem Download" || e2e_fail "the download window stayed"
cmp -s "$E2E_DIR/remote/board.zip" "$E2E_DIR/DOWNLOAD/BOARD.ZIP" || e2e_fail "the downloaded file differs"
e2e_keys -l "go-c"; e2e_keys Enter
e2e_wait "END-C"

# The shell sees a capture file that holds everything received so far.
e2e_keys M-s
e2e_wait "Type EXIT to return to TOLVAN"
holds B z C || { cp "$E2E_DIR"/SESSION.CAP "$E2E_DIR"/part-*.bin /tmp/capdbg/; e2e_fail "during the shell the capture file is not B, rz, C"; }
e2e_keys "exit" Enter
e2e_wait "DIALER"

e2e_keys -l "go-d"; e2e_keys Enter
e2e_wait "END-D"
e2e_keys M-l
e2e_wait "Capture off: the file is closed."
e2e_keys Enter
e2e_wait_gone "Capture off:" || e2e_fail "the capture box stayed"
e2e_keys -l "go-e"; e2e_keys Enter
e2e_wait "END-E"
holds B z C D || e2e_fail "the capture file is not exactly B, rz, C, D"

e2e_keys M-x
e2e_wait "Are you Sure You Wish to Exit?"
e2e_keys y
code=$(e2e_wait_exit 10)
[ "$code" = 0 ] || e2e_fail "exit code $code"
holds B z C D || e2e_fail "the capture file changed at the end"
# The tcp line had its carrier all along: one call, ended with the program.
grep -qE '^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9:]{8} \| - \| [0-9]+:[0-9]{2}:[0-9]{2} \| received [0-9]+ \| sent [0-9]+ \| ZModem download BOARD.ZIP OK'$'\r''$' \
  "$E2E_DIR/TOLVAN.USE" || e2e_fail "usage log: $(cat "$E2E_DIR/TOLVAN.USE" 2>/dev/null)"
echo "PASS capture"
