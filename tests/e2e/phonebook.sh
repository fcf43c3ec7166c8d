#!/usr/bin/env bash
# A downloaded BBS list brought into the dialing directory with
# tolvan-phonebook, then dialled from TOLVAN through the virtual modem's
# phone book: a list with a line it cannot read changes nothing; the good
# list (telnet, raw, SSH and RLogin systems, long and short addresses, a
# duplicate) is imported; the directory shows its entries; Enter dials the
# first, whose address is too long for the number field, and reaches a real
# telnet server (inetutils telnetd in front of a shell) by its phone-book
# number; a ZModem upload to rz there; Alt-H hangs up; the usage log then
# holds the call's line with the upload.
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
e2e_init phonebook
for program in tolvan tolvan-phonebook; do
  [ -x "$BIN/$program" ] || e2e_skip "$BIN/$program is not built"
done
[ -x /usr/sbin/telnetd ] && [ -x /usr/sbin/inetd ] || e2e_skip "inetutils-telnetd and openbsd-inetd are not installed"
command -v rz >/dev/null || e2e_skip "lrzsz (rz) is not installed"

# The BBS: a private inetd with telnetd on a free port, its shell in remote/.
mkdir -p "$E2E_DIR/remote"
port=$(e2e_free_port)
cat > "$E2E_DIR/shell.sh" <<SH
#!/bin/sh
cd "$E2E_DIR/remote" || exit 1
PS1='bbs\$ ' exec /bin/sh -i
SH
chmod +x "$E2E_DIR/shell.sh"
printf '127.0.0.1:%s stream tcp nowait root /usr/sbin/telnetd telnetd -h -E %s\n' \
  "$port" "$E2E_DIR/shell.sh" > "$E2E_DIR/inetd.conf"
e2e_background /usr/sbin/inetd -d "$E2E_DIR/inetd.conf" 2>"$E2E_DIR/inetd.log"
e2e_wait_port "$port"

# The list as a BBS guide publishes it. 127.000.000.001 is 127.0.0.1 too,
# but with its port it is longer than the 20-character number field.
cat > "$E2E_DIR/syncterm.lst" <<LST
[Local Shell BBS]
	ConnectionType=Telnet
	Address=127.000.000.001
	Port=$port
	Comment=the one we call
[Short Telnet]
	ConnectionType=Telnet
	Address=127.0.0.1
	Port=2
[Raw Feed]
	ConnectionType=Raw
	Address=raw-feed.example.org
	Port=3
[Raw Without Port]
	ConnectionType=Raw
	Address=127.0.0.1
[Secure Board]
	ConnectionType=SSH
	Address=bbs.example.org
	Username=sysop
[Door Game]
	ConnectionType=RLogin
	Address=door.example.org
	Username=guest
[The Same Shell]
	ConnectionType=Telnet
	Address=127.000.000.001
	Port=$port
LST
sed 's/^\[Door Game\]$/[Door Game/' "$E2E_DIR/syncterm.lst" > "$E2E_DIR/broken.lst"

cd "$E2E_DIR" || e2e_fail "no test folder"
if "$BIN/tolvan-phonebook" import broken.lst > import.out 2>&1; then e2e_fail "a broken list was imported"; fi
grep -qF "broken.lst:21: cannot read the section name in '[Door Game'" import.out || e2e_fail "import said: $(cat import.out)"
[ -e saledial.dbf ] || [ -e phonebook.txt ] && e2e_fail "a failed import left files behind"

"$BIN/tolvan-phonebook" import syncterm.lst > import.out 2>&1 || e2e_fail "import failed: $(cat import.out)"
grep -qF "syncterm.lst:1: added 'Local Shell BBS' as 555-1001" import.out || e2e_fail "import said: $(cat import.out)"
grep -qF "syncterm.lst:14: skipped 'Raw Without Port': a raw entry needs a port" import.out || e2e_fail "import said: $(cat import.out)"
grep -qF "skipped 'The Same Shell': listed twice (first at line 1)" import.out || e2e_fail "import said: $(cat import.out)"
grep -qxF "555-1001 = 127.000.000.001:$port telnet  # Local Shell BBS" phonebook.txt || e2e_fail "phone book: $(cat phonebook.txt)"

# No phonebook key: the modem reads phonebook.txt of the folder.
printf 'com1 = modem\nline_speedup = 4\ndrive_c = %s\n' "$E2E_DIR" > machine.cfg
head -c 20000 /dev/urandom > UP.BIN
python3 "$here/setup_record.py" setup.sls BaudIndex=12 'UploadDir=C:\' 'UsageLogFile=C:\TOLVAN.USE'
head -c 348 /dev/zero > extprots.sls  # no external protocols

e2e_start "$BIN/tolvan"
e2e_wait "Press Any Key"
e2e_keys Enter
e2e_wait "DIALER"
e2e_keys M-d
e2e_wait " Total Records: "
for shown in "Local Shell BBS                 555-1001              115200  N-8-1" \
             "Short Telnet                    127.0.0.1:2" "Raw Feed                        555-1002"; do
  e2e_wait "$shown" 5
done
e2e_screen | grep -qF "Raw Without Port" && e2e_fail "the raw entry without a port is in the directory"
e2e_keys Enter
e2e_wait "bbs\$" 20
e2e_screen | grep -qF "Total Records" && e2e_fail "the directory is still shown after the carrier"
e2e_wait "115200 N-8-1"

# An upload to rz at the shell's prompt.
e2e_keys -l "rz -b"
e2e_keys Enter
e2e_keys PPage
e2e_wait "Upload Protocol"
e2e_keys z
e2e_wait "Upload File"
e2e_keys -l "UP.BIN"
e2e_keys Enter
e2e_wait "ZModem Upload" 10
e2e_until 60 cmp -s UP.BIN remote/up.bin || e2e_fail "rz did not get the file"
e2e_wait_gone "ZModem Upload" || e2e_fail "the upload window stayed"

e2e_keys M-h
e2e_wait_file TOLVAN.USE "Local Shell BBS" 20 || e2e_fail "no usage log line after the hang-up"
grep -qE '^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} \| Local Shell BBS \| 0:[0-9]{2}:[0-9]{2} \| received [1-9][0-9]* \| sent [0-9]{5,} \| ZModem upload UP.BIN OK'$'\r''$' \
  TOLVAN.USE || e2e_fail "usage log: $(cat TOLVAN.USE)"
sent=$(sed -n 's/.*| sent \([0-9]*\) |.*/\1/p' TOLVAN.USE)
[ "$sent" -ge 20000 ] || e2e_fail "the log says $sent bytes were sent for a 20000-byte upload"

e2e_keys M-x
e2e_wait "Are you Sure You Wish to Exit?"
e2e_keys y
code=$(e2e_wait_exit 10)
[ "$code" = 0 ] || e2e_fail "exit code $code"
[ "$(wc -l < TOLVAN.USE)" = 1 ] || e2e_fail "more than the one call in the log: $(cat TOLVAN.USE)"

# What was imported goes back out: the list read back holds the systems.
"$BIN/tolvan-phonebook" export > exported.lst || e2e_fail "export failed"
grep -qF "[Local Shell BBS]" exported.lst && grep -qF "Address=127.000.000.001" exported.lst \
  && grep -qF "Port=$port" exported.lst || e2e_fail "export: $(cat exported.lst)"
echo "PASS phonebook"
