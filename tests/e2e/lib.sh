# Helpers for the end-to-end tests: run a real program in a detached tmux
# session of its own, type into it, and wait for text on its screen.
# Source it from a test: . "$(dirname "$0")/lib.sh"; e2e_init <name>
set -u

e2e_init() {
  E2E_NAME=$1
  : "${BIN:?BIN must name the build/bin folder}"
  BIN=$(cd "$BIN" && pwd)
  for tool in tmux python3; do
    command -v "$tool" >/dev/null || e2e_skip "$tool is not installed"
  done
  E2E_DIR=$(mktemp -d "/tmp/e2e-$E2E_NAME.XXXXXX")
  E2E_SOCKET="e2e-$E2E_NAME-$$"
  E2E_PIDS=()
  trap e2e_cleanup EXIT
}

e2e_skip() { echo "SKIP $E2E_NAME: $*"; exit 0; }

e2e_fail() {
  echo "FAIL $E2E_NAME: $*" >&2
  if tmux -L "$E2E_SOCKET" has-session -t e2e 2>/dev/null; then
    echo "--- screen ---" >&2
    tmux -L "$E2E_SOCKET" capture-pane -p -t e2e >&2
  fi
  exit 1
}

e2e_cleanup() {
  tmux -L "$E2E_SOCKET" kill-server 2>/dev/null || true
  for p in "${E2E_PIDS[@]}"; do kill "$p" 2>/dev/null || true; done
  [ -n "${E2E_KEEP:-}" ] || rm -rf "$E2E_DIR"
}

# e2e_start <command...>: runs the command in an 80x25 tmux pane with
# $E2E_DIR as the current folder; its exit code lands in $E2E_DIR/.exit.
e2e_start() {
  local cmd i
  printf -v cmd '%q ' "$@"
  # A server that was just killed (or lost its last session) may still
  # hold the socket and take the new session down with it: start again
  # until the session is there.
  for ((i = 0; i < 20; i++)); do
    tmux -L "$E2E_SOCKET" -f /dev/null new-session -d -s e2e -x 80 -y 25 \
      "cd $E2E_DIR && TERM=xterm-256color $cmd; echo \$? > $E2E_DIR/.exit; sleep 600" 2>/dev/null
    sleep 0.1
    tmux -L "$E2E_SOCKET" has-session -t e2e 2>/dev/null && return 0
  done
  e2e_fail "tmux did not start the session"
}

e2e_keys() { tmux -L "$E2E_SOCKET" send-keys -t e2e "$@"; }
e2e_screen() { tmux -L "$E2E_SOCKET" capture-pane -p -t e2e; }

# e2e_wait <fixed text> [seconds]: waits until the screen shows the text.
e2e_wait() {
  local text=$1 limit=${2:-10} i
  for ((i = 0; i < limit * 10; i++)); do
    e2e_screen | grep -qF -- "$text" && return 0
    sleep 0.1
  done
  e2e_fail "timed out waiting for '$text'"
}

# e2e_wait_exit [seconds]: waits for the program to end; prints its exit code.
e2e_wait_exit() {
  local limit=${1:-10} i
  for ((i = 0; i < limit * 10; i++)); do
    [ -s "$E2E_DIR/.exit" ] && { cat "$E2E_DIR/.exit"; return 0; }
    sleep 0.1
  done
  e2e_fail "program did not end"
}

# e2e_free_port: prints a TCP port free on 127.0.0.1.
e2e_free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'
}

# e2e_background <command...>: starts a helper process, killed at the end.
e2e_background() {
  "$@" &
  E2E_PIDS+=("$!")
}
