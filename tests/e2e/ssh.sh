#!/usr/bin/env bash
# TOLVAN on an ssh: line to OpenSSH's sshd on 127.0.0.1 (a test user in a
# private namespace, password login): the unknown host key's fingerprint
# and question, the password typed without echo and kept out of the
# scroll-back file, a shell on a pty of 80x24 (the click bar holds row 25),
# the remote's exit, and Alt-H calling again with the key now known.
. "$(dirname "$0")/lib.sh"
e2e_init ssh
[ -x "$BIN/tolvan" ] || e2e_skip "$BIN/tolvan is not built"
[ "$(id -u)" = 0 ] || e2e_skip "the test's sshd needs root"
[ -x /usr/sbin/sshd ] || e2e_skip "openssh-server is not installed"

servers=$(cd "$(dirname "$0")/../../host/tests/peers" && pwd)/login_servers.py
srv="$E2E_DIR/srv"
chmod 755 "$E2E_DIR"  # the test user reaches its home through it
# The script serves while its stdin stays open.
e2e_background bash -c 'sleep 600 | exec python3 "$0" sshd "$1" password > "$2"' "$servers" "$srv" "$E2E_DIR/srv.out"
e2e_wait_file "$E2E_DIR/srv.out" PORT 30 || e2e_fail "sshd did not start: $(cat "$srv/server.log" 2>/dev/null)"
port=$(sed -n 's/^PORT //p' "$E2E_DIR/srv.out")
printf 'com1 = ssh:bbsuser@127.0.0.1:%s\ndrive_c = %s\n' "$port" "$E2E_DIR" > "$E2E_DIR/machine.cfg"
python3 "$(dirname "$0")/setup_record.py" "$E2E_DIR/setup.sls" BaudIndex=12
fingerprint=$(ssh-keygen -l -E sha256 -f "$srv/hostkey.pub" | awk '{print $2}')

e2e_start env HOME="$srv/client" "$BIN/tolvan"
e2e_wait "Press Any Key"
e2e_keys Enter
e2e_wait "(yes/no)?"
e2e_screen | grep -qF "ED25519 key fingerprint is $fingerprint." || e2e_fail "no fingerprint $fingerprint"
e2e_keys -l "yes"
e2e_keys Enter
e2e_wait "bbsuser@127.0.0.1's password:"
grep -q "^\[127.0.0.1\]:$port ssh-ed25519 " "$srv/client/.ssh/known_hosts" || e2e_fail "the key was not remembered"
e2e_keys -l "open sesame"
e2e_keys Enter
e2e_wait 'bbs$'
e2e_screen | grep -q "sesame" && e2e_fail "the password was echoed"
e2e_keys -l "stty size"
e2e_keys Enter
e2e_wait "24 80"
# Alt-B writes the scroll-back file out and shows it.
e2e_keys M-b
e2e_wait "ESC=Exit"
grep -qa "stty size" "$E2E_DIR/scrbuff.scr" || e2e_fail "the scroll-back file does not hold what was typed"
grep -qa "sesame" "$E2E_DIR/scrbuff.scr" && e2e_fail "the password is in the scroll-back file"
e2e_keys Escape
e2e_wait_gone "ESC=Exit" 10 || e2e_fail "the scroll-back viewer did not close"

# The remote's exit ends the call; Alt-H drops DTR and raises it again: a
# new call, without the host key question this time.
e2e_keys -l "exit"
e2e_keys Enter
e2e_wait_gone 'bbs$' 10 || true
e2e_keys M-h
e2e_until 30 sh -c "tmux -L '$E2E_SOCKET' capture-pane -p -t e2e | grep -c \"password:\" | grep -q 2" ||
  e2e_fail "Alt-H did not call again"
e2e_screen | grep -c "(yes/no)?" | grep -q '^1$' || e2e_fail "the host key was asked about again"

e2e_keys M-x
e2e_wait "Are you Sure You Wish to Exit?"
e2e_keys y
code=$(e2e_wait_exit 10)
[ "$code" = 0 ] || e2e_fail "exit code $code"
echo "PASS ssh"
