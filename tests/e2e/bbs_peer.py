"""The remote side of a test call: a listener on 127.0.0.1 that TOLVAN's
virtual modem dials, as the e2e scripts' small remotes use it."""
import socket


def listen(port):
    """A socket listening on 127.0.0.1:port for one caller at a time."""
    srv = socket.socket()
    srv.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    srv.bind(("127.0.0.1", port))
    srv.listen(1)
    return srv


def answer(port):
    """The first call to port, once it connects."""
    conn, _ = listen(port).accept()
    return conn


def await_modem_init(conn, timeout=20):
    """Reads the caller's modem initialisation, up to its carriage return."""
    conn.settimeout(timeout)
    got = b""
    while not got.endswith(b"\r"):
        data = conn.recv(64)
        if not data:
            raise EOFError("the caller hung up before its modem initialisation")
        got += data
    return got
