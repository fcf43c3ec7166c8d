#!/usr/bin/env python3
"""Real login servers for the line tests, on 127.0.0.1, in a folder of their own.

  login_servers.py sshd DIR AUTH    OpenSSH's sshd; AUTH is key, password or kbdint
  login_servers.py rlogind DIR      in.rlogind from a private inetd

Both run in a private mount namespace in which /etc/passwd and /etc/shadow
name one more user, "bbsuser" (password "open sesame", home DIR/home, shell
DIR/shell.sh: a plain sh with the prompt "bbs$ " in DIR/home); nothing of
the system's changes. DIR/client is a home folder for the calling side: for
sshd its .ssh holds id_ed25519 (authorised with AUTH=key) and DIR/hostkey.pub
is the server's key. Prints "PORT n" once the server listens, then runs
until stdin closes or the process is ended; the server ends with it.
Needs root (namespaces, sshd's privilege separation, a port below 1024).
"""
import ctypes
import os
import shutil
import signal
import socket
import subprocess
import sys
import time

USER, UID, PASSWORD = "bbsuser", 4242, "open sesame"


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


def listening(port):
    want = ":%04X" % port
    with open("/proc/net/tcp") as f:
        for line in f.readlines()[1:]:
            fields = line.split()
            if fields[1].endswith(want) and fields[3] == "0A":
                return True
    return False


def die_with_parent():
    # The server ends when this script does, however it ends.
    libc = ctypes.CDLL(None, use_errno=True)
    libc.prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG


def write(path, text, mode=0o644):
    with open(path, "w") as f:
        f.write(text)
    os.chmod(path, mode)


def keygen(path):
    subprocess.run(["ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", path], check=True)


def common(root):
    home = os.path.join(root, "home")
    os.makedirs(home, exist_ok=True)
    os.chown(home, UID, UID)
    os.makedirs(os.path.join(root, "client", ".ssh"), exist_ok=True)
    write(os.path.join(root, "shell.sh"),
          "#!/bin/sh\ncd %s\nPS1='bbs$ ' exec /bin/sh -i\n" % home, 0o755)
    hashed = subprocess.run(["openssl", "passwd", "-6", PASSWORD], check=True, capture_output=True,
                            text=True).stdout.strip()
    shutil.copy("/etc/passwd", os.path.join(root, "passwd"))
    shutil.copy("/etc/shadow", os.path.join(root, "shadow"))
    with open(os.path.join(root, "passwd"), "a") as f:
        f.write("%s:x:%d:%d:BBS user:%s:%s/shell.sh\n" % (USER, UID, UID, home, root))
    with open(os.path.join(root, "shadow"), "a") as f:
        f.write("%s:%s:20000:0:99999:7:::\n" % (USER, hashed))
    os.chmod(os.path.join(root, "shadow"), 0o640)
    return home


def start(root, mounts, command, port):
    binds = "".join("mount --bind %s %s && " % (src, dst) for src, dst in mounts)
    log = open(os.path.join(root, "server.log"), "w")
    proc = subprocess.Popen(["unshare", "-m", "sh", "-c", binds + "exec " + command], stdin=subprocess.DEVNULL,
                            stdout=log, stderr=log, preexec_fn=die_with_parent)
    end = time.time() + 20
    while time.time() < end and proc.poll() is None and not listening(port):
        time.sleep(0.05)
    if not listening(port):
        proc.kill()
        sys.exit("the server did not start; see %s/server.log" % root)
    return proc


def sshd(root, auth):
    common(root)
    keygen(os.path.join(root, "hostkey"))
    client_key = os.path.join(root, "client", ".ssh", "id_ed25519")
    keygen(client_key)
    authorized = os.path.join(root, "authorized_keys")
    write(authorized, open(client_key + ".pub").read() if auth == "key" else "")
    write(os.path.join(root, "pam"), "auth required pam_unix.so\naccount required pam_permit.so\n"
          "session required pam_permit.so\npassword required pam_deny.so\n")
    if auth != "key":
        os.remove(client_key)
        os.remove(client_key + ".pub")
    port = free_port()
    write(os.path.join(root, "sshd_config"), "\n".join([
        "Port %d" % port, "ListenAddress 127.0.0.1", "HostKey %s/hostkey" % root,
        "AuthorizedKeysFile %s" % authorized, "PidFile %s/sshd.pid" % root, "StrictModes no",
        "UsePAM yes", "PermitRootLogin no",
        "PasswordAuthentication %s" % ("yes" if auth == "password" else "no"),
        "KbdInteractiveAuthentication %s" % ("yes" if auth == "kbdint" else "no"),
        "PubkeyAuthentication yes", "MaxAuthTries 10", "LoginGraceTime 60", ""]))
    os.makedirs("/run/sshd", exist_ok=True)
    mounts = [(os.path.join(root, "passwd"), "/etc/passwd"), (os.path.join(root, "shadow"), "/etc/shadow"),
              (os.path.join(root, "pam"), "/etc/pam.d/sshd")]
    return start(root, mounts, "/usr/sbin/sshd -D -e -f %s/sshd_config" % root, port), port


def rlogind(root):
    home = common(root)
    local_user = subprocess.run(["id", "-un"], capture_output=True, text=True).stdout.strip()
    rhosts = os.path.join(home, ".rhosts")
    write(rhosts, "127.0.0.1 %s\nlocalhost %s\n" % (local_user, local_user), 0o600)
    os.chown(rhosts, UID, UID)
    port = free_port()
    write(os.path.join(root, "inetd.conf"),
          "127.0.0.1:%d stream tcp nowait root /usr/sbin/in.rlogind in.rlogind\n" % port)
    mounts = [(os.path.join(root, "passwd"), "/etc/passwd"), (os.path.join(root, "shadow"), "/etc/shadow")]
    return start(root, mounts, "/usr/sbin/inetd -d %s/inetd.conf" % root, port), port


def main():
    kind, root = sys.argv[1], os.path.abspath(sys.argv[2])
    os.makedirs(root, exist_ok=True)
    os.chmod(root, 0o755)  # the test user reaches its home, shell and keys through it
    proc, port = sshd(root, sys.argv[3]) if kind == "sshd" else rlogind(root)
    signal.signal(signal.SIGTERM, lambda *_: (proc.terminate(), sys.exit(0)))
    print("PORT %d" % port, flush=True)
    try:
        sys.stdin.read()
    finally:
        proc.terminate()


if __name__ == "__main__":
    main()
