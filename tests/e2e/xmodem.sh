#!/usr/bin/env bash
# File transfers through the menus in a real terminal, with lrzsz as the
# remote system on a local tcp line: an XModem-1K download (PgDn, the
# protocol menu, a name typed in the file chooser) from sx -k, an
# XModem/CRC upload (PgUp, a file chosen) to rx -c, and an external
# protocol entry whose batch, rb from PATH, takes a YModem download from sb;
# then the protocols form from the setup menu.
. "$(dirname "$0")/lib.sh"
e2e_init xmodem
[ -x "$BIN/tolvan" ] || e2e_skip "$BIN/tolvan is not built"
for tool in sx rx sb rb; do command -v "$tool" >/dev/null || e2e_skip "lrzsz ($tool) is not installed"; done

mkdir "$E2E_DIR/remote"
python3 - "$E2E_DIR" <<'PY'
import os, random, sys
d = sys.argv[1]
random.seed(7)
for name, size in (("remote/dl.bin", 5000), ("UP.BIN", 3000), ("remote/yb.bin", 4100)):
    with open(os.path.join(d, name), "wb") as f:
        f.write(bytes(random.randrange(256) for _ in range(size)))
PY

# The remote: after the modem's initialisation string, sx -k; then rx -c;
# then, once "go" and a carriage return come, sb.
port=$(e2e_free_port)
cat > "$E2E_DIR/remote.py" <<'PY'
import subprocess, sys
import bbs_peer
conn = bbs_peer.answer(int(sys.argv[1]))
folder, log = sys.argv[2], open(sys.argv[3], "w")
def wait_for(mark):
    got = b""
    conn.settimeout(60)
    while not got.endswith(mark):
        data = conn.recv(1)
        if not data:
            sys.exit(1)
        got += data
def run(command):
    conn.setblocking(True)  # lrzsz needs a blocking line
    code = subprocess.call(command, stdin=conn.fileno(), stdout=conn.fileno(),
                           stderr=subprocess.DEVNULL, cwd=folder)
    log.write("%s %d\n" % (command[0], code))
    log.flush()
wait_for(b"\r")
run(["sx", "-k", "dl.bin"])
run(["rx", "-c", "-t", "20", "ul.bin"])  # asks again every 2 s
wait_for(b"go\r")
run(["sb", "yb.bin"])
conn.settimeout(None)
conn.recv(1)
PY
e2e_background python3 "$E2E_DIR/remote.py" "$port" "$E2E_DIR/remote" "$E2E_DIR/remote.log"
e2e_wait_port "$port"
printf 'com1 = tcp:127.0.0.1:%s\nline_speedup = 2\ndrive_c = %s\n' "$port" "$E2E_DIR" > "$E2E_DIR/machine.cfg"
# 9600 bps, no automatic ZModem; one external protocol.
python3 "$(dirname "$0")/setup_record.py" "$E2E_DIR/setup.sls" BaudIndex=8 AutoZmodem=2 \
  'DownloadDir=C:\' 'UploadDir=C:\'
python3 - "$E2E_DIR/extprots.sls" <<'PY'
import sys
rec = bytearray(348)
def put(offset, width, text):
    rec[offset] = len(text)
    rec[offset + 1:offset + 1 + len(text)] = text.encode()
put(0, 25, "YModem (lrzsz)"); put(156, 12, "RB"); put(234, 12, "SB")
put(312, 1, "Y"); put(324, 1, "N"); put(336, 1, "Y")
open(sys.argv[1], "wb").write(rec)
PY

wait_gone() {  # wait_gone <text> [seconds]: waits until the screen no longer shows it
  local i
  for ((i = 0; i < ${2:-10} * 10; i++)); do
    e2e_screen | grep -qF -- "$1" || return 0
    sleep 0.1
  done
  e2e_fail "'$1' is still shown"
}

same_padded() {  # same_padded <received> <sent>: equal up to SUB padding
  python3 - "$1" "$2" <<'PY'
import sys
got, sent = open(sys.argv[1], "rb").read(), open(sys.argv[2], "rb").read()
ok = got[:len(sent)] == sent and set(got[len(sent):]) <= {0x1A}
sys.exit(0 if ok else 1)
PY
}

e2e_start "$BIN/tolvan"
e2e_wait "Press Any Key or Click a Mouse Key"
e2e_keys Enter
e2e_wait "DIALER"

# Download: PgDn, XModem-1k, a new name in the chooser.
e2e_keys NPage
e2e_wait "Download Protocol"
e2e_wait "XModem-1k"
e2e_wait "YModem (lrzsz)"
e2e_keys 1
e2e_wait "Download File"
e2e_keys -l "GOT.BIN"
e2e_keys Enter
e2e_wait "XModem-1k Download"
e2e_wait "Receive Complete." 20
wait_gone "XModem-1k Download"
same_padded "$E2E_DIR/GOT.BIN" "$E2E_DIR/remote/dl.bin" || e2e_fail "the download differs from what sx sent"

# Upload: PgUp, XModem/CRC, the file picked in the chooser.
e2e_keys PPage
e2e_wait "Upload Protocol"
e2e_keys c
e2e_wait "Upload File"
e2e_keys -l "UP.BIN"
e2e_keys Enter
e2e_wait "Xmodem/CRC Upload" 15
e2e_wait "Receive Complete." 20
wait_gone "Xmodem/CRC Upload"
e2e_wait_file "$E2E_DIR/remote.log" "rx 0" || e2e_fail "rx did not finish well: $(cat "$E2E_DIR/remote.log")"
same_padded "$E2E_DIR/remote/ul.bin" "$E2E_DIR/UP.BIN" || e2e_fail "rx got something else than the upload"

# The external protocol: the remote starts sb, the entry's batch RB runs
# lrzsz's rb on the line; the file lands in the download folder (C:\).
e2e_keys -l "go"
e2e_keys Enter
e2e_keys NPage
e2e_wait "Download Protocol"
e2e_keys y
e2e_wait_file "$E2E_DIR/remote.log" "sb 0" || e2e_fail "sb did not finish well: $(cat "$E2E_DIR/remote.log")"
wait_gone "Download Protocol"
cmp -s "$E2E_DIR/yb.bin" "$E2E_DIR/remote/yb.bin" || e2e_fail "the YModem download differs"

# Setup, Protocols: the form; a second entry typed into row 2 and saved
# is offered by the next menu.
e2e_keys M-m
e2e_wait "Setup Options"
e2e_keys Right Right
e2e_wait "Archival Utilities"
e2e_keys p
e2e_wait "Download Bat"
e2e_wait "YModem (lrzsz)"
e2e_keys Down
e2e_keys -l "Kermit"
e2e_keys F10
wait_gone "Download Bat"
python3 - "$E2E_DIR/extprots.sls" <<'PY' || e2e_fail "the form did not save row 2"
import sys
rec = open(sys.argv[1], "rb").read()
sys.exit(0 if len(rec) == 348 and rec[26:27 + rec[26]] == b"\x06Kermit" else 1)
PY
e2e_wait "Archival Utilities"  # the setup menu again; Esc leaves it
e2e_keys Escape
wait_gone "Setup Options"
e2e_keys NPage
e2e_wait "Kermit"
e2e_keys Escape
wait_gone "Download Protocol"

e2e_keys M-x
e2e_wait "Are you Sure You Wish to Exit?"
e2e_keys y
code=$(e2e_wait_exit 10)
[ "$code" = 0 ] || e2e_fail "exit code $code"
echo "PASS xmodem"
