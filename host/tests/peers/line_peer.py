#!/usr/bin/env python3
"""Remote systems for the line backend tests, on 127.0.0.1.

Prints "PORT n" once listening, serves one call, prints what it saw.
  echo     raw echo until the caller hangs up, then "EOF <bytes echoed>"
  telnet   a telnet server: opens with WILL ECHO, WILL SGA, DO BINARY, WILL
           BINARY, answers the client, echoes data (IAC doubled); prints
           "NEG <verb> <option>" for each command received and "EOF <n>"
  nobinary a telnet server that refuses BINARY both ways and echoes
  greet    sends "HELLO\\r\\n", then closes
  hold     accepts nothing and fills its backlog, so further calls hang
  late     like greet, but a call of its own fills the backlog for half a
           second first, so the caller's connection is made by the kernel
           on a retransmission while the caller is not looking
"""
import signal
import socket
import sys
import time

IAC, DONT, DO, WONT, WILL, SB, SE = 255, 254, 253, 252, 251, 250, 240
NAMES = {DONT: "DONT", DO: "DO", WONT: "WONT", WILL: "WILL"}


def out(text):
    try:
        print(text, flush=True)
    except BrokenPipeError:
        pass  # the test has gone; nobody reads the report


def receive(conn, size=65536):
    """The next data from the caller; b"" once it has hung up. A caller that
    closes with our echo still unread resets the connection: that is its
    hang-up too, after everything it sent."""
    try:
        return conn.recv(size)
    except ConnectionResetError:
        return b""


def listen(backlog=1):
    s = socket.socket()
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    s.bind(("127.0.0.1", 0))
    s.listen(backlog)
    return s


def telnet(conn, accept_binary):
    if accept_binary:
        conn.sendall(bytes([IAC, WILL, 1, IAC, WILL, 3, IAC, DO, 0, IAC, WILL, 0]))
    else:
        conn.sendall(bytes([IAC, WILL, 1, IAC, WILL, 3]))
    state, verb, echoed = 0, 0, 0
    while True:
        data = receive(conn)
        if not data:
            out("EOF %d" % echoed)
            return
        reply = bytearray()
        for b in data:
            if state == 0:
                if b == IAC:
                    state = 1
                else:
                    reply.append(b)
            elif state == 1:
                if b == IAC:
                    reply += bytes([IAC, IAC])
                    state = 0
                elif b in NAMES:
                    verb, state = b, 2
                elif b == SB:
                    state = 3
                else:
                    state = 0
            elif state == 2:
                out("NEG %s %d" % (NAMES[verb], b))
                if not accept_binary and b == 0 and verb in (DO, WILL):
                    reply += bytes([IAC, WONT if verb == DO else DONT, 0])
                state = 0
            elif state == 3:
                if b == IAC:
                    state = 4
            elif state == 4:
                state = 0 if b == SE else 3
        echoed += sum(1 for _ in reply)
        conn.sendall(bytes(reply))


def main():
    signal.alarm(120)  # never outlive a test that died without ending us
    mode = sys.argv[1]
    s = listen(0 if mode in ("hold", "late") else 1)
    port = s.getsockname()[1]
    if mode == "hold":
        fillers = []
        for _ in range(4):
            c = socket.socket()
            c.setblocking(False)
            try:
                c.connect(("127.0.0.1", port))
            except BlockingIOError:
                pass
            fillers.append(c)
        time.sleep(0.2)
        out("PORT %d" % port)
        time.sleep(float(sys.argv[2]) if len(sys.argv) > 2 else 30)
        return
    if mode == "late":
        filler = socket.create_connection(("127.0.0.1", port))
        out("PORT %d" % port)
        time.sleep(0.5)
        s.accept()[0].close()
        filler.close()
        mode = "greet"
    else:
        out("PORT %d" % port)
    conn, _ = s.accept()
    if mode == "echo":
        n = 0
        while True:
            data = receive(conn)
            if not data:
                out("EOF %d" % n)
                return
            n += len(data)
            conn.sendall(data)
    elif mode == "telnet":
        telnet(conn, True)
    elif mode == "nobinary":
        telnet(conn, False)
    elif mode == "urgent":
        # A telnet Synch as inetutils' telnetd sends it: the IAC urgent.
        conn.sendall(b"before")
        conn.send(b"\xff", socket.MSG_OOB)
        conn.sendall(b"\xf2after")
        while receive(conn, 256):
            pass
    elif mode == "greet":
        conn.sendall(b"HELLO\r\n")
        conn.close()
        s.close()  # nobody listens any more once CLOSED is reported
        out("CLOSED")


if __name__ == "__main__":
    main()
