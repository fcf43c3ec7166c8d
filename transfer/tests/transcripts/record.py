#!/usr/bin/env python3
"""Records ZModem sessions between lrzsz's sz and rz as transcripts.

    transfer/tests/transcripts/record.py            every session below
    transfer/tests/transcripts/record.py NAME ...   those sessions

sz and rz run in a fresh folder, each on one end of a socket pair (as socat
joins them to a line); this script relays the bytes between them unpaced
and writes each chunk it relayed, in order, with its direction. The files
sent are made here (every byte value, then a fixed pseudo-random tail) with
a fixed time and mode, so a session recorded again gives the same bytes.

A transcript (NAME.txt beside this script) is text:
    # comments: the command that made it, the programs and their exit codes
    file NAME SIZE          a file the sender sent, then its bytes:
    F <hex>                   up to 32 bytes a line
    S <hex>                 bytes the sender (sz) wrote, up to 32 a line
    R <hex>                 bytes the receiver (rz) wrote
Consecutive lines of one direction are one chunk as it was read.
"""
import os
import selectors
import shutil
import socket
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
MTIME = 1262304000  # 2010-01-01 00:00:00 UTC


def content(size, seed):
    data = bytearray(range(256)) * (size // 256 + 1)
    x = seed
    for i in range(512, size):
        x = (x * 1103515245 + 12345) & 0x7FFFFFFF
        data[i] = (x >> 16) & 0xFF
    return bytes(data[:size])


# name: (sender command, receiver command, files as (name, size, seed))
SESSIONS = {
    "sz-to-rz": (["sz", "-b"], ["rz", "-b"], [("sample.bin", 3000, 1)]),
    # The receiver asks for every control character escaped.
    "sz-to-rz-escaped": (["sz", "-b"], ["rz", "-b", "-e"], [("sample.bin", 3000, 2)]),
    # CRC-16 headers and subpackets.
    "sz-crc16-to-rz": (["sz", "-b", "-o"], ["rz", "-b"], [("sample.bin", 3000, 3)]),
    # A window: ZCRCQ subpackets that rz acknowledges with ZACK.
    "sz-window-to-rz": (["sz", "-b", "-w", "2048"], ["rz", "-b"], [("sample.bin", 6000, 4)]),
    # Two files in one session, the second empty.
    "sz-two-files-to-rz": (["sz", "-b"], ["rz", "-b"], [("first.bin", 2000, 5), ("empty.bin", 0, 6)]),
}


def hex_lines(tag, data):
    return ["%s %s\n" % (tag, data[i:i + 32].hex()) for i in range(0, len(data), 32)]


def run(sender_cmd, receiver_cmd, folder, names):
    """Runs the pair; returns the chunks [(tag, bytes)] and the exit codes."""
    send_here, send_there = socket.socketpair()
    recv_here, recv_there = socket.socketpair()
    os.mkdir(os.path.join(folder, "in"))
    sender = subprocess.Popen(sender_cmd + names, cwd=folder, stdin=send_there, stdout=send_there,
                              stderr=subprocess.DEVNULL)
    receiver = subprocess.Popen(receiver_cmd, cwd=os.path.join(folder, "in"), stdin=recv_there,
                                stdout=recv_there, stderr=subprocess.DEVNULL)
    send_there.close()
    recv_there.close()
    chunks = []
    sel = selectors.DefaultSelector()
    sel.register(send_here, selectors.EVENT_READ, ("S", recv_here))
    sel.register(recv_here, selectors.EVENT_READ, ("R", send_here))
    open_ends = 2
    while open_ends:
        events = sel.select(timeout=60)
        if not events:
            raise SystemExit("record.py: the session stalled for 60 s")
        for key, _ in events:
            tag, other = key.data
            data = key.fileobj.recv(65536)
            if not data:
                sel.unregister(key.fileobj)
                open_ends -= 1
                try:
                    other.shutdown(socket.SHUT_WR)
                except OSError:
                    pass
                continue
            if chunks and chunks[-1][0] == tag:
                chunks[-1] = (tag, chunks[-1][1] + data)
            else:
                chunks.append((tag, data))
            try:
                other.sendall(data)
            except OSError:
                pass
    return chunks, sender.wait(timeout=60), receiver.wait(timeout=60)


def record(name):
    sender_cmd, receiver_cmd, files = SESSIONS[name]
    folder = tempfile.mkdtemp(prefix="zmodem-transcript-")
    try:
        for file_name, size, seed in files:
            path = os.path.join(folder, file_name)
            with open(path, "wb") as f:
                f.write(content(size, seed))
            os.chmod(path, 0o644)
            os.utime(path, (MTIME, MTIME))
        names = [f[0] for f in files]
        chunks, sender_code, receiver_code = run(sender_cmd, receiver_cmd, folder, names)
        if sender_code != 0 or receiver_code != 0:
            raise SystemExit("record.py: %s: sz ended with %d, rz with %d" % (name, sender_code, receiver_code))
        for file_name, size, seed in files:
            with open(os.path.join(folder, "in", file_name), "rb") as f:
                if f.read() != content(size, seed):
                    raise SystemExit("record.py: %s: rz did not receive %s whole" % (name, file_name))
        version = subprocess.run(["sz", "--version"], capture_output=True, text=True).stdout.strip()
        lines = [
            "# ZModem session %s, recorded by transfer/tests/transcripts/record.py %s\n" % (name, name),
            "# sender: %s (exit 0)\n" % " ".join(sender_cmd + names),
            "# receiver: %s (exit 0)\n" % " ".join(receiver_cmd),
            "# %s, files dated %d, mode 0644\n" % (version, MTIME),
        ]
        for file_name, size, seed in files:
            lines.append("file %s %d\n" % (file_name, size))
            lines += hex_lines("F", content(size, seed))
        for tag, data in chunks:
            lines += hex_lines(tag, data)
        with open(os.path.join(HERE, name + ".txt"), "w") as out:
            out.writelines(lines)
        print("%s: %d chunks" % (name, len(chunks)))
    finally:
        shutil.rmtree(folder)


def main(argv):
    names = argv[1:] or list(SESSIONS)
    for name in names:
        if name not in SESSIONS:
            raise SystemExit("record.py: no session %s (%s)" % (name, ", ".join(SESSIONS)))
        record(name)


if __name__ == "__main__":
    main(sys.argv)
