#!/usr/bin/env bash
# TOLVAN with damaged and oversized files of its own: an empty setup.sls
# ends with the runtime's report and a line naming the file; a ComPort out
# of range says so instead of a bare "Cannot open serial port."; a
# dialing directory and a modem database larger than the memory show
# their first entries, say the rest are not shown, and the program goes on.
. "$(dirname "$0")/lib.sh"
e2e_init record_files
[ -x "$BIN/tolvan" ] || e2e_skip "$BIN/tolvan is not built"
printf 'com1 = modem\n' > "$E2E_DIR/machine.cfg"

# restart: a new session of the program in the test's folder.
restart() {
  e2e_end_programs
  rm -f "$E2E_DIR/.exit"
  e2e_start "$BIN/tolvan"
  e2e_wait "Press Any Key"
  e2e_keys Enter
}

# An empty setup.sls: the report, and on the next line the file's name.
: > "$E2E_DIR/setup.sls"
restart
code=$(e2e_wait_exit)
[ "$code" = 100 ] || e2e_fail "an empty setup.sls ended with exit code $code"
e2e_wait "File setup.sls: read past its end (empty or too short)."
e2e_screen | grep -A1 -E '^Runtime error 100 at [0-9A-F]{4}:[0-9A-F]{4}\.$' |
  grep -qxF "File setup.sls: read past its end (empty or too short)." ||
  e2e_fail "the line after the runtime's report does not name setup.sls"

# ComPort 0: the setting is named, though COM1 is there.
python3 "$(dirname "$0")/setup_record.py" "$E2E_DIR/setup.sls" ComPort=0
restart
code=$(e2e_wait_exit)
[ "$code" = 0 ] || e2e_fail "ComPort 0 ended with exit code $code"
e2e_wait "Cannot open serial port: Comports in setup.sls is 0, out of range (1 to 4)."

# 6000 directory entries and 100,000 modems: more than the memory holds.
python3 "$(dirname "$0")/setup_record.py" "$E2E_DIR/setup.sls"
python3 - "$E2E_DIR" <<'PY'
import struct, sys
d = sys.argv[1]
def s(text, width):
    data = text.encode()[:width]
    return bytes([len(data)]) + data + bytes(width - len(data))
with open(d + "/saledial.dbf", "wb") as f:
    for i in range(1, 6001):
        f.write(s("Board %04d" % i, 30) + s("555%04d" % i, 20) + struct.pack("<i", 9600)
                + s("N", 1) + bytes([8, 1, 1]))
with open(d + "/modems.scm", "wb") as f:
    for i in range(1, 100001):
        f.write(b"@Modem %06d\r\n" % i)
PY
restart
e2e_wait "DIALER"
e2e_keys M-d
e2e_wait "Total Records: 6000 (only the first "
e2e_wait "Board 0001"
e2e_keys End
e2e_wait_gone "Board 0001" || e2e_fail "End did not move down the list"
e2e_screen | grep -qF "Board 6000" && e2e_fail "the last record is shown though the list was cut"
e2e_keys Escape
e2e_wait "DIALER"

e2e_keys M-m
e2e_wait "Refresh display"
e2e_keys M-s
e2e_wait "Configure Modem"
e2e_keys c
e2e_wait " Modem Configuration "
e2e_wait "Modem 000001"
e2e_wait " of 100000 are shown"
e2e_keys Escape
e2e_wait "Configure Modem"
e2e_keys Escape
e2e_wait_gone "Configure Modem" || e2e_keys Escape
e2e_wait "DIALER"

e2e_keys M-x
e2e_wait "Are you Sure You Wish to Exit?"
e2e_keys y
code=$(e2e_wait_exit)
[ "$code" = 0 ] || e2e_fail "exit code $code"
echo "PASS record_files"
