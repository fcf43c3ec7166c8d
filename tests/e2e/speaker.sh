#!/usr/bin/env bash
# The speaker as the user hears it, with a tcp remote on the line:
# - speaker = wav:PATH records AVATAR music from the remote at its pitches
#   and in its tempo with its rests, the remote's BEL, the XModem result
#   beeps (a download from lrzsz's sx) and the toolkit's beep (a file name
#   typed past its field's length);
# - the recording is a valid WAV after a SIGTERM, holding the tone that was
#   sounding;
# - speaker = bell rings the terminal's bell, speaker = off neither rings
#   nor writes;
# - speaker = audio plays the melody through SDL (its disk driver writes
#   what a sound device would have played).
. "$(dirname "$0")/lib.sh"
e2e_init speaker
[ -x "$BIN/tolvan" ] || e2e_skip "$BIN/tolvan is not built"
command -v sx >/dev/null || e2e_skip "lrzsz (sx) is not installed"
sound() { python3 "$(dirname "$0")/speaker_sound.py" "$@"; }
tmuxc() { tmux -L "$E2E_SOCKET" "$@"; }

mkdir "$E2E_DIR/remote"
head -c 3000 /dev/urandom > "$E2E_DIR/remote/dl.bin"

# The remote greets with AVATAR output (every XON, XOFF and DLE byte quoted
# with DLE, as AVATAR senders do where XON/XOFF flow control runs).
cat > "$E2E_DIR/remote.py" <<'PY'
import subprocess, sys
import bbs_peer
port, show, folder = int(sys.argv[1]), sys.argv[2], sys.argv[3]
REST = 14

def note(n, octave, units):
    return bytes([0x16, 0x13, n, octave, units])

def quoted(data):
    out = bytearray()
    for b in data:
        if b in (0x10, 0x11, 0x13):
            out += bytes([0x10, b | 0x40])
        else:
            out.append(b)
    return bytes(out)

MELODY = (note(4, 0, 2) + note(8, 0, 1) + note(REST, 0, 1) + note(12, 0, 3) + note(0, 1, 1)
          + note(REST, 0, 2) + note(4, 1, 2) + note(REST, 0, 4))
shows = {
    # The melody, then a BEL.
    "music": b"\x0cMUSIC " + MELODY + b"\x07" + b"PLAYING\r\n",
    # A4 for 28 s.
    "long": b"\x0cLONG " + note(0, 0, 255) + b"NOTE\r\n",
    # A BEL, then a full queue (notes of two pitches, which do not merge):
    # the text after it shows once the BEL has started.
    "queue": b"\x0cBEL " + b"\x07" + b"".join(note(4 + 4 * (k % 2), 0, 1) for k in range(99)) + b"QUEUED\r\n",
}
conn = bbs_peer.answer(port)
def wait_for(mark):
    got = b""
    conn.settimeout(60)
    while not got.endswith(mark):
        data = conn.recv(1)
        if not data:
            sys.exit(1)
        got += data
wait_for(b"\r")  # the modem initialisation
conn.sendall(quoted(shows[show]))
if show == "music":
    wait_for(b"go\r")
    conn.setblocking(True)  # lrzsz needs a blocking line
    subprocess.call(["sx", "-k", "dl.bin"], cwd=folder, stdin=conn.fileno(), stdout=conn.fileno(),
                    stderr=subprocess.DEVNULL)
conn.settimeout(None)
conn.recv(1)
PY

# start_with <show> <speaker setting> [environment...]: TOLVAN on a fresh
# remote, in the terminal; a bell on the terminal touches $E2E_DIR/bell.
start_with() {
  local show=$1 speaker=$2 port
  shift 2
  e2e_end_programs
  rm -f "$E2E_DIR/.exit"
  port=$(e2e_free_port)
  e2e_background python3 "$E2E_DIR/remote.py" "$port" "$show" "$E2E_DIR/remote"
  e2e_wait_port "$port"
  printf 'com1 = tcp:127.0.0.1:%s\nline_speedup = 4\nspeaker = %s\n' "$port" "$speaker" > "$E2E_DIR/machine.cfg"
  e2e_start env "$@" "$BIN/tolvan"
  tmuxc set-hook -g alert-bell "run-shell 'touch $E2E_DIR/bell'"
  e2e_wait "Press Any Key"
  e2e_keys Enter
}

leave() {
  e2e_keys M-x
  e2e_wait "Are you Sure You Wish to Exit?"
  e2e_keys y
  local code
  code=$(e2e_wait_exit 15)
  [ "$code" = 0 ] || e2e_fail "exit code $code"
}

python3 "$(dirname "$0")/setup_record.py" "$E2E_DIR/setup.sls" TerminalType=4 BaudIndex=8 AutoZmodem=2 \
  'DownloadDir=C:\'
head -c 348 /dev/zero > "$E2E_DIR/extprots.sls"  # no external protocols

# The notes' lengths are units of two timer ticks (109.85 ms); the
# pitches are the timer's (1193182 / divisor) for the note table's values.
MELODY="262:220,330:110,rest:110,392:330,880.6:110,rest:220,523.1:220"
BEL="rest:440,277:110"

# 1. A recording of the music, a BEL, the XModem beeps and a toolkit beep.
start_with music wav:music.wav
e2e_wait "PLAYING"
e2e_until 20 sound expect "$E2E_DIR/music.wav" --quiet "$MELODY,$BEL" ||
  e2e_fail "the melody and the BEL are not in the recording: $(sound expect "$E2E_DIR/music.wav" "$MELODY,$BEL")"
e2e_keys -l "go"
e2e_keys Enter
e2e_keys NPage
e2e_wait "Download Protocol"
e2e_keys 1
e2e_wait "Download File"
e2e_keys -l "GOT.BIN"
e2e_keys Enter
e2e_wait "Receive Complete." 20
e2e_wait_gone "XModem-1k Download" 10 || e2e_fail "the transfer window stayed"
# The chooser's name field holds 75 characters: the 76th beeps.
e2e_keys NPage
e2e_wait "Download Protocol"
e2e_keys 1
e2e_wait "Download File"
e2e_keys -l "$(printf 'A%.0s' $(seq 76))"
e2e_keys Escape
e2e_wait_gone "Download File" 10 || e2e_fail "the chooser stayed"
leave
sound valid "$E2E_DIR/music.wav" || e2e_fail "the recording is not a valid WAV after Alt-X"
sound expect "$E2E_DIR/music.wav" "$MELODY,$BEL" "500:20,rest:20,500:20" "880.6:30" ||
  e2e_fail "the recording misses a sound"

# 2. SIGTERM while a note sounds: the recording is complete up to the end.
start_with long wav:long.wav
e2e_wait "NOTE"
e2e_until 20 sound expect "$E2E_DIR/long.wav" --quiet "440.1:*" || e2e_fail "the long note is not recorded"
pid=""
for p in $(e2e_descendants "$(tmuxc list-panes -t e2e -F '#{pane_pid}')"); do
  [ "$(cat "/proc/$p/comm" 2>/dev/null)" = tolvan ] && pid=$p
done
[ -n "$pid" ] || e2e_fail "no tolvan process"
kill -TERM "$pid"
code=$(e2e_wait_exit 10)
[ "$code" = 143 ] || e2e_fail "SIGTERM gave exit code $code"
sound valid "$E2E_DIR/long.wav" || e2e_fail "the recording is not a valid WAV after SIGTERM"
sound expect "$E2E_DIR/long.wav" "440.1:*" || e2e_fail "the recording lost the note"

# 3. speaker = bell: the BEL rings the terminal's bell; 4. speaker = off:
# nothing rings and nothing is written. QUEUED shows once the BEL started.
for setting in bell off; do
  rm -f "$E2E_DIR/bell"
  before=$(ls "$E2E_DIR")
  start_with queue "$setting"
  e2e_wait "QUEUED"
  if [ "$setting" = bell ]; then
    e2e_until 10 test -e "$E2E_DIR/bell" || e2e_fail "speaker = bell: no bell"
  fi
  leave
  if [ "$setting" = off ]; then
    [ ! -e "$E2E_DIR/bell" ] || e2e_fail "speaker = off rang the bell"
    [ "$(ls "$E2E_DIR")" = "$before" ] || e2e_fail "speaker = off wrote $(ls "$E2E_DIR")"
  fi
done

# 5. speaker = audio through SDL: the disk driver's file holds the melody.
start_with music audio SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$E2E_DIR/device.raw"
e2e_wait "PLAYING"
SDL_MELODY=$(echo "$MELODY,$BEL" | sed 's/:[0-9]*/:*/g')
e2e_until 20 sound expect "$E2E_DIR/device.raw" --raw --quiet "$SDL_MELODY" ||
  e2e_fail "the device did not play the melody: $(sound expect "$E2E_DIR/device.raw" --raw "$SDL_MELODY")"
leave
echo "PASS speaker"
