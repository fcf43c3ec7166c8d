#!/usr/bin/env bash
# TOLVAN's lines under load and when they die, against socat as the far end:
# - 100,000 numbered lines at 115000 bps sped up 100 and 1000 times, with
#   CTS/RTS (the default) and XON/XOFF off, reach the screen and the
#   scroll-back file whole, then the far end's hang-up says NO CARRIER;
# - the same without flow control: the dropped bytes are shown by Alt-I and
#   in one line on the user's terminal when the program ends;
# - exec: lines that cannot start or that end, and a refused tcp: call, say
#   NO CARRIER once per attempt (Alt-H tries again), leaving no zombie;
# - Alt-H on a call through the virtual modem shows the modem's NO CARRIER.
. "$(dirname "$0")/lib.sh"
e2e_init lines
[ -x "$BIN/tolvan" ] || e2e_skip "$BIN/tolvan is not built"
command -v socat >/dev/null || e2e_skip "socat is not installed"

# Alt-B's viewer: a copy of the scroll-back file, which the terminal flushes
# before any child program runs.
cat > "$E2E_DIR/copy-scrollback" <<SH
#!/bin/sh
cp -- "\$1" "$E2E_DIR/scrollback.copy"
SH
chmod +x "$E2E_DIR/copy-scrollback"

# machine.cfg for COM1 on the given line, sped up by the given factor.
configure() {
  printf 'com1 = %s\nline_speedup = %s\nprogram.QSCROLL.EXE = %s\n' "$1" "$2" \
    "$E2E_DIR/copy-scrollback" > "$E2E_DIR/machine.cfg"
}

start_tolvan() {
  tmux -L "$E2E_SOCKET" kill-server 2>/dev/null || true
  rm -f "$E2E_DIR/.exit" "$E2E_DIR/scrollback.copy"
  e2e_start "$BIN/tolvan"
  e2e_wait "Press Any Key"
  e2e_keys Enter
  e2e_wait "DIALER"
}

leave_tolvan() {
  e2e_keys M-x
  e2e_wait "Are you Sure You Wish to Exit?"
  e2e_keys y
  local code
  code=$(e2e_wait_exit 20)
  [ "$code" = 0 ] || e2e_fail "exit code $code"
}

# stream_far_end <port>: one call that sends the numbered lines, then hangs up.
stream_far_end() {
  e2e_background socat -lf "$E2E_DIR/socat.log" "TCP-LISTEN:$1,bind=127.0.0.1,reuseaddr" \
    SYSTEM:"seq -f '%06g' 1 100000 | sed 's/\$/\r/'"
  e2e_wait_port "$1"
}

# Every number 1..100000 once and in order, in the scroll-back copy.
check_scrollback_whole() {
  e2e_keys M-b
  e2e_wait_file "$E2E_DIR/scrollback.copy" "100000" || e2e_fail "Alt-B did not copy the scroll-back file"
  python3 - "$E2E_DIR/scrollback.copy" <<'PY' || e2e_fail "the scroll-back file lost lines ($1)"
import re, sys
numbers = [int(n) for n in re.findall(rb"\d{6}", open(sys.argv[1], "rb").read())]
missing = 100000 - len(set(numbers) & set(range(1, 100001)))
if numbers != list(range(1, 100001)):
    sys.exit("%d numbers, %d missing, first wrong at %s" % (len(numbers), missing,
             next((i for i, n in enumerate(numbers) if n != i + 1), len(numbers))))
PY
}

# The screen's last numbered rows follow each other up to 100000.
check_screen_tail() {
  e2e_screen | python3 -c '
import re, sys
rows = [int(m.group(0)) for m in (re.match(r"\d{6}$", r.strip()) for r in sys.stdin) if m]
sys.exit(0 if rows and rows[-1] == 100000 and rows == list(range(rows[0], 100001)) else "rows %s" % rows)
' || e2e_fail "the screen does not end with the numbers in order ($1)"
}

# ---- 100,000 lines with CTS/RTS, at 100 and 1000 times the line speed ----
python3 "$(dirname "$0")/setup_record.py" "$E2E_DIR/setup.sls" BaudIndex=12 XonXoff=2 CtsRts=1
for speedup in 100 1000; do
  port=$(e2e_free_port)
  stream_far_end "$port"
  configure "tcp:127.0.0.1:$port" "$speedup"
  start_tolvan
  e2e_wait "NO CARRIER (tcp:127.0.0.1:$port: closed by the far end)" 120
  check_screen_tail "${speedup}x"
  check_scrollback_whole "${speedup}x"
  e2e_screen | grep -q "DIALER" || e2e_wait "DIALER"
  leave_tolvan
  e2e_screen | grep -q "received bytes were lost" && e2e_fail "bytes were lost at ${speedup}x with CTS/RTS"
done

# ---- Without flow control the ring overflows: the loss is counted ----
python3 "$(dirname "$0")/setup_record.py" "$E2E_DIR/setup.sls" BaudIndex=12 XonXoff=2 CtsRts=2
port=$(e2e_free_port)
stream_far_end "$port"
configure "tcp:127.0.0.1:$port" 1000
far_end=${E2E_PIDS[-1]}
start_tolvan
# What arrives at the end may be dropped too: wait for the far end to finish.
e2e_until 120 eval '! kill -0 "$far_end" 2>/dev/null' || e2e_fail "the far end did not finish"
e2e_keys M-i
e2e_wait "Received bytes lost: "
e2e_keys Escape
e2e_wait_gone "Received bytes lost: " || e2e_fail "the system information stayed on the screen"
leave_tolvan
e2e_wait "received bytes were lost (the receive buffer was full)."

# ---- Dead lines say so, once per attempt, and leave no zombie ----
python3 "$(dirname "$0")/setup_record.py" "$E2E_DIR/setup.sls"
# Children of the running tolvan that are zombies.
zombies() {
  local panes p
  panes=$(tmux -L "$E2E_SOCKET" list-panes -a -F '#{pane_pid}')
  # shellcheck disable=SC2086
  for p in $(e2e_descendants $panes); do
    [ "$(ps -o stat= -p "$p" 2>/dev/null | cut -c1)" = Z ] && echo "$p"
  done
}
# said_times <n>: the screen shows $notice n times.
said_times() { [ "$(e2e_screen | grep -cF "$notice")" = "$1" ]; }
refused=$(e2e_free_port)
for line in "exec:/nonexistent/prog|no such file or directory" "exec:/bin/false|exit status 1" \
    "tcp:127.0.0.1:$refused|connection refused"; do
  setting=${line%%|*}
  notice="NO CARRIER ($setting: ${line#*|})"
  configure "$setting" 1
  start_tolvan
  e2e_wait "$notice"
  said_times 1 || e2e_fail "'$notice' not said once"
  e2e_screen | grep -q "not found" && e2e_fail "a shell's message reached the screen"
  # Alt-H: DTR drops and rises, a new attempt, said once more.
  e2e_keys M-h
  e2e_until 20 said_times 2 || e2e_fail "Alt-H did not try '$setting' again"
  [ -z "$(zombies)" ] || e2e_fail "zombie left by $setting: $(zombies)"
  leave_tolvan
done

# ---- Alt-H through the virtual modem: its NO CARRIER reaches the screen ----
port=$(e2e_free_port)
e2e_background socat -lf "$E2E_DIR/socat.log" "TCP-LISTEN:$port,bind=127.0.0.1,reuseaddr" SYSTEM:"echo Welcome to socat; cat"
e2e_wait_port "$port"
configure modem 10
start_tolvan
e2e_keys -l "ATDT127.0.0.1:$port"
e2e_keys Enter
e2e_wait "Welcome to socat"
e2e_screen | grep -q "NO CARRIER" && e2e_fail "NO CARRIER before the hang-up"
e2e_keys M-h
e2e_wait "NO CARRIER" 10
leave_tolvan
echo "PASS lines"
