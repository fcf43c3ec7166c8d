#!/usr/bin/env python3
"""What a recording of the speaker holds, for the end-to-end tests.

  speaker_sound.py valid FILE.wav
      exit 0 when the WAV header describes the file (16-bit mono 44100 Hz)
  speaker_sound.py tones FILE [--raw]
      prints each tone: pitch, start and length
  speaker_sound.py expect FILE [--raw] [--pitch P] [--time MS] SEQUENCE...
      exit 0 when every SEQUENCE is found; a sequence is "HZ:MS,rest:MS,..."
      (tones and the silences between them, in order; "*" for any length)

--raw reads SDL's disk audio driver output (signed 16-bit little-endian
mono at 44100 Hz). A tone is a stretch of loud samples; a change of pitch
inside a stretch (one note straight after another) is found from the
spacing of the zero crossings.
"""
import array
import struct
import sys

RATE = 44100
LOUD = 0.035 * 32767    # a tenth of the speaker's height and more
GAP = int(0.002 * RATE)  # quieter than that for longer: silence


def read(path, raw):
    data = open(path, "rb").read()
    if not raw:
        problem = header_problem(data)
        if problem:
            sys.exit("%s: %s" % (path, problem))
        size = struct.unpack_from("<I", data, 40)[0]
        data = data[44:44 + size]
    samples = array.array("h")
    samples.frombytes(data[:len(data) // 2 * 2])
    if sys.byteorder != "little":
        samples.byteswap()
    return samples


def header_problem(data):
    if len(data) < 44 or data[:4] != b"RIFF" or data[8:16] != b"WAVEfmt " or data[36:40] != b"data":
        return "not a WAV file"
    riff, = struct.unpack_from("<I", data, 4)
    fmt = struct.unpack_from("<IHHIIHH", data, 16)
    size, = struct.unpack_from("<I", data, 40)
    if fmt != (16, 1, 1, RATE, RATE * 2, 2, 16):
        return "not 16-bit mono PCM at 44100 Hz: %r" % (fmt,)
    if riff != 36 + size or size > len(data) - 44:
        return "sizes do not match the file (RIFF %d, data %d, file %d)" % (riff, size, len(data))
    return None


def stretches(s):
    """(first, last) sample of each stretch of sound."""
    out, start, quiet = [], None, 0
    for i, v in enumerate(s):
        if v > LOUD or v < -LOUD:
            if start is None:
                start = i
            last, quiet = i, 0
        elif start is not None:
            quiet += 1
            if quiet > GAP:
                out.append((start, last))
                start = None
    if start is not None:
        out.append((start, last))
    return out


def crossings(s, a, b):
    out = []
    for i in range(a, b):
        x, y = s[i], s[i + 1]
        if (x < 0) != (y < 0):
            out.append(i + x / (x - y))
    return out


def notes(s, a, b):
    """Splits one stretch where the pitch changes: [(hz, first, last)]."""
    c = crossings(s, a, b)
    if len(c) < 4:
        return []
    spans = [c[i + 1] - c[i] for i in range(len(c) - 1)]
    cuts, ref, i = [0], spans[0], 1
    while i < len(spans):
        off = lambda k: abs(spans[k] - ref) > 0.04 * ref
        if off(i) and i + 1 < len(spans) and off(i + 1):
            # The hand-over from one note to the next takes a span or two.
            cuts.append(i + 1)
            ref = sorted(spans[i + 1:i + 4])[len(spans[i + 1:i + 4]) // 2]
            i += 2
            continue
        ref = 0.8 * ref + 0.2 * spans[i] if not off(i) else ref
        i += 1
    cuts.append(len(spans))
    out = []
    for k in range(len(cuts) - 1):
        lo, hi = cuts[k], cuts[k + 1]
        inner = spans[lo + 1:hi - 1] or spans[lo:hi]
        if len(inner) < 2:
            continue
        hz = RATE / (2 * sorted(inner)[len(inner) // 2])
        first = a if k == 0 else c[lo]
        last = b if k == len(cuts) - 2 else c[hi]
        out.append((hz, first, last))
    return out


def tones(s):
    found = []
    for a, b in stretches(s):
        for hz, first, last in notes(s, a, b):
            if found and first - found[-1][2] <= GAP and abs(hz - found[-1][0]) < 0.01 * hz:
                found[-1] = (found[-1][0], found[-1][1], last)  # one note cut in two
            else:
                found.append((hz, first, last))
    return found


def events(found):
    """Tones and the silences between them, as (hz or None, seconds)."""
    out = []
    for k, (hz, first, last) in enumerate(found):
        if k > 0 and first - found[k - 1][2] > GAP:
            out.append((None, (first - found[k - 1][2]) / RATE))
        out.append((hz, (last - first) / RATE))
    return out


def parse(sequence):
    out = []
    for item in sequence.split(","):
        what, length = item.split(":")
        out.append((None if what == "rest" else float(what), None if length == "*" else float(length) / 1000))
    return out


def matches(ev, want, pitch, time):
    for (hz, length), (whz, wlength) in zip(ev, want):
        if (hz is None) != (whz is None):
            return False
        if whz is not None and abs(hz - whz) > pitch * whz:
            return False
        if wlength is not None and abs(length - wlength) > time:
            return False
        if wlength is None and length < 0.005:
            return False
    return True


def found_in(ev, want, pitch, time):
    return any(matches(ev[i:i + len(want)], want, pitch, time) for i in range(len(ev) - len(want) + 1))


def describe(found):
    return "\n".join("%8.1f Hz  at %8.3f s  for %6.1f ms" % (hz, first / RATE, (last - first) / RATE * 1000)
                     for hz, first, last in found)


def main(argv):
    command, path, rest = argv[1], argv[2], argv[3:]
    raw, quiet = "--raw" in rest, "--quiet" in rest
    rest = [a for a in rest if a not in ("--raw", "--quiet")]
    if command == "valid":
        problem = header_problem(open(path, "rb").read())
        if problem:
            print(problem)
        return 1 if problem else 0
    found = tones(read(path, raw))
    if command == "tones":
        print(describe(found))
        return 0
    pitch, time = 0.01, 0.010
    while rest and rest[0].startswith("--"):
        if rest[0] == "--pitch":
            pitch = float(rest[1])
        elif rest[0] == "--time":
            time = float(rest[1]) / 1000
        rest = rest[2:]
    ev = events(found)
    missing = [seq for seq in rest if not found_in(ev, parse(seq), pitch, time)]
    if missing and not quiet:
        print("not found: %s\nthe recording holds:\n%s" % (" ".join(missing), describe(found)))
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
