# Helpers for the end-to-end tests: run a real program in a detached tmux
# session of its own, type into it, and wait for text on its screen.
# Source it from a test: . "$(dirname "$0")/lib.sh"; e2e_init <name>
set -u
E2E_LIB=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# The scripts' remotes import bbs_peer from here.
export PYTHONPATH="$E2E_LIB${PYTHONPATH:+:$PYTHONPATH}"

e2e_init() {
  E2E_NAME=$1
  : "${BIN:?BIN must name the build/bin folder}"
  BIN=$(cd "$BIN" && pwd)
  for tool in tmux python3 pgrep; do
    command -v "$tool" >/dev/null || e2e_skip "$tool is not installed"
  done
  # Programs sound through SDL's silent driver unless a test chooses.
  export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
  E2E_DIR=$(mktemp -d "/tmp/e2e-$E2E_NAME.XXXXXX")
  E2E_SOCKET="e2e-$E2E_NAME-$$"
  E2E_PIDS=()
  trap e2e_cleanup EXIT
  trap 'exit 143' TERM INT HUP
  # A whole script never runs longer than E2E_TIME_LIMIT seconds: the
  # watchdog ends what the script is waiting for, then the script, whose
  # cleanup then runs as on any other failure.
  local limit=${E2E_TIME_LIMIT:-240} script=$$
  (
    trap 'exit 0' TERM
    sleep "$limit" &
    wait $!
    echo "FAIL $E2E_NAME: still running after ${limit}s" >&2
    local others=() p
    for p in $(pgrep -P "$script"); do [ "$p" = "$BASHPID" ] || others+=("$p"); done
    # shellcheck disable=SC2046
    kill -TERM "${others[@]}" $(e2e_descendants "${others[@]}") 2>/dev/null
    kill -TERM "$script" 2>/dev/null
  ) &
  E2E_WATCHDOG=$!
}

e2e_skip() { echo "SKIP $E2E_NAME: $*"; exit 0; }

e2e_fail() {
  echo "FAIL $E2E_NAME: $*" >&2
  if tmux -L "$E2E_SOCKET" has-session -t e2e 2>/dev/null; then
    echo "--- screen ---" >&2
    tmux -L "$E2E_SOCKET" capture-pane -p -t e2e >&2
  fi
  if [ -n "${WINDOW:-}" ]; then
    echo "--- window ---" >&2
    timeout 20 python3 "$E2E_LIB/vga_screen.py" text "$WINDOW" ${E2E_CELL_WIDTH:+--cell-width "$E2E_CELL_WIDTH"} >&2 2>/dev/null
  fi
  exit 1
}

# e2e_descendants <pid...>: prints every process started, directly or not, by these.
e2e_descendants() {
  local p c
  for p in "$@"; do
    for c in $(pgrep -P "$p" 2>/dev/null); do
      echo "$c"
      e2e_descendants "$c"
    done
  done
}

# e2e_program_pid <name>: prints the pid of the process of that name that
# the program in the pane runs as (a descendant of the pane's shell).
e2e_program_pid() {
  local pane p
  pane=$(tmux -L "$E2E_SOCKET" list-panes -t e2e -F '#{pane_pid}' 2>/dev/null) || return 1
  for p in $(e2e_descendants "$pane"); do
    if [ "$(cat /proc/"$p"/comm 2>/dev/null)" = "$1" ]; then echo "$p"; return 0; fi
  done
  return 1
}

# e2e_end <pid...>: ends these processes: TERM, and KILL for what still runs
# two seconds later.
e2e_end() {
  [ $# -gt 0 ] || return 0
  kill -TERM "$@" 2>/dev/null
  local i
  for ((i = 0; i < 20; i++)); do
    kill -0 "$@" 2>/dev/null || return 0
    sleep 0.1
  done
  kill -KILL "$@" 2>/dev/null
  return 0
}

# e2e_end_programs: ends the tmux server, the programs in its panes and all
# they started, whether the test passed or failed.
e2e_end_programs() {
  local panes tree
  panes=$(tmux -L "$E2E_SOCKET" list-panes -a -F '#{pane_pid}' 2>/dev/null) || true
  # shellcheck disable=SC2086
  tree=$(e2e_descendants $panes)
  tmux -L "$E2E_SOCKET" kill-server 2>/dev/null || true
  # shellcheck disable=SC2086
  e2e_end $tree
}

e2e_cleanup() {
  trap - TERM INT HUP
  e2e_end_programs
  local helpers
  helpers=$(e2e_descendants "${E2E_PIDS[@]}")
  # shellcheck disable=SC2086
  e2e_end "${E2E_PIDS[@]}" $helpers
  if [ -n "${E2E_WATCHDOG:-}" ]; then
    # shellcheck disable=SC2046
    kill -TERM $(pgrep -P "$E2E_WATCHDOG") "$E2E_WATCHDOG" 2>/dev/null
  fi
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

# The waits below are for a condition, with a generous limit that only a
# failure ever reaches (E2E_WAIT overrides the default of 30 s).

# e2e_wait <fixed text> [seconds]: waits until the screen shows the text.
e2e_wait() {
  local text=$1 limit=${2:-${E2E_WAIT:-30}} i
  for ((i = 0; i < limit * 10; i++)); do
    e2e_screen | grep -qF -- "$text" && return 0
    sleep 0.1
  done
  e2e_fail "timed out waiting for '$text'"
}

# e2e_wait_gone <fixed text> [seconds]: waits until the screen no longer shows the text.
e2e_wait_gone() {
  local text=$1 limit=${2:-${E2E_WAIT:-30}} i
  for ((i = 0; i < limit * 10; i++)); do
    e2e_screen | grep -qF -- "$text" || return 0
    sleep 0.1
  done
  return 1
}

# e2e_until <seconds> <command...>: runs the command until it succeeds; false
# when it never did within the time.
e2e_until() {
  local limit=$1 i
  shift
  for ((i = 0; i < limit * 10; i++)); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

# e2e_wait_file <file> [fixed text] [seconds]: waits until the file exists
# and is not empty, or holds the text; false when it did not happen in time.
e2e_wait_file() {
  local file=$1 text=${2:-} limit=${3:-${E2E_WAIT:-30}}
  if [ -n "$text" ]; then
    e2e_until "$limit" grep -qaF -- "$text" "$file" 2>/dev/null
  else
    e2e_until "$limit" test -s "$file"
  fi
}

# e2e_wait_exit [seconds]: waits for the program to end; prints its exit code.
e2e_wait_exit() {
  local limit=${1:-${E2E_WAIT:-30}}
  e2e_until "$limit" test -s "$E2E_DIR/.exit" || e2e_fail "program did not end"
  cat "$E2E_DIR/.exit"
}

# e2e_first_start_setup: tolvan's first start in a folder of its own, from
# "Press Any Key" through every setup page to the terminal: the Terminal
# Options help (ADDENTRY.HLP) and the modem list from the shipped modems.scm
# on the way, each page left with Esc.
e2e_first_start_setup() {
  e2e_wait "Press Any Key"
  e2e_keys Enter
  e2e_wait " Terminal Options "
  e2e_keys F1
  e2e_wait "ADDENTRY.HLP"
  e2e_keys Escape
  e2e_wait " Terminal Options "
  e2e_keys F10
  e2e_wait " Modem Configuration "
  e2e_wait "Tolvan virtual modem"
  e2e_screen | grep -qF "File not found" && e2e_fail "the shipped modem database was not read"
  e2e_keys Escape
  local title
  for title in " General & Modem/Dialing Options " " File Paths Options " " Macro Definitions " \
               " External Protocols " " Archive/Unarchive Utilities "; do
    e2e_wait "$title"
    e2e_keys Escape
  done
  e2e_wait "│ DIALER │"
}

# e2e_free_port: prints a TCP port free on 127.0.0.1.
e2e_free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'
}

# e2e_listening <port>: true while something listens on 127.0.0.1:<port>.
e2e_listening() {
  local hex
  printf -v hex '%04X' "$1"
  grep -qE "^ *[0-9]+: (0100007F|00000000):$hex 00000000:0000 0A " /proc/net/tcp
}

# e2e_wait_port <port> [seconds]: waits until a remote listens on the port.
e2e_wait_port() {
  e2e_until "${2:-${E2E_WAIT:-30}}" e2e_listening "$1" || e2e_fail "nothing listens on port $1"
}

# e2e_background <command...>: starts a helper process, ended (with what it
# started) when the script ends.
e2e_background() {
  "$@" &
  E2E_PIDS+=("$!")
}

# ---- Windows: the window front end under a private X server ----
# The picture is read back as text by vga_screen.py (each cell matched
# against the font's glyphs); E2E_CELL_WIDTH=9 for 9-pixel cells.

# e2e_xvfb: starts an X server of this test's own (Xvfb, 1600x1200) and sets
# DISPLAY; skips the test where Xvfb, xdotool, ImageMagick or the VGA font
# are missing.
e2e_xvfb() {
  local tool
  for tool in Xvfb xdotool import; do
    command -v "$tool" >/dev/null || e2e_skip "$tool is not installed (Debian xvfb, xdotool, imagemagick)"
  done
  [ -e /usr/share/consolefonts/default8x16.psf.gz ] || e2e_skip "no VGA font (Debian console-data)"
  Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3>"$E2E_DIR/.display" 2>"$E2E_DIR/xvfb.log" &
  E2E_PIDS+=("$!")
  e2e_until 30 test -s "$E2E_DIR/.display" || e2e_fail "Xvfb did not start"
  export DISPLAY=":$(head -1 "$E2E_DIR/.display")"
  unset WAYLAND_DISPLAY
}

# e2e_window <title> [seconds]: waits for the shown window of that title
# and makes it $WINDOW.
e2e_window() {
  local title=$1 limit=${2:-${E2E_WAIT:-30}} i id
  for ((i = 0; i < limit * 10; i++)); do
    id=$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | head -1)
    if [ -n "$id" ]; then
      WINDOW=$id
      return 0
    fi
    sleep 0.1
  done
  e2e_fail "no window '$title'"
}

# e2e_window_gone <title> [seconds]: waits until no window of that title is shown.
e2e_window_gone() {
  e2e_until "${2:-${E2E_WAIT:-30}}" sh -c "! xdotool search --onlyvisible --name '^$1\$' >/dev/null 2>&1" ||
    e2e_fail "the window '$1' is still there"
}

# e2e_window_wait <fixed text> [seconds]: waits until $WINDOW shows the text.
e2e_window_wait() {
  python3 "$E2E_LIB/vga_screen.py" wait "$WINDOW" "$1" "${2:-${E2E_WAIT:-30}}" \
    ${E2E_CELL_WIDTH:+--cell-width "$E2E_CELL_WIDTH"} 2>/dev/null || e2e_fail "timed out waiting for '$1' in the window"
}

# e2e_xkeys <key...>: real key events (xdotool names: alt+d, Return, shift+Insert).
e2e_xkeys() { xdotool key --delay 30 "$@"; }

# e2e_click <column> <row> [button]: presses and releases a mouse button
# over that cell of $WINDOW.
e2e_click() {
  local scale x0 y0 width=${E2E_CELL_WIDTH:-8}
  read -r scale x0 y0 < <(python3 "$E2E_LIB/vga_screen.py" geometry "$WINDOW" ${E2E_CELL_WIDTH:+--cell-width "$E2E_CELL_WIDTH"})
  xdotool mousemove --window "$WINDOW" $((x0 + ((${1} - 1) * width + width / 2) * scale)) \
    $((y0 + ((${2} - 1) * 16 + 8) * scale)) click "${3:-1}"
}
