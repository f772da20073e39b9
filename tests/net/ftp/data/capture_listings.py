#!/usr/bin/python3
"""Remakes the real-server listings beside this script: builds one small folder, serves it on
loopback with vsftpd, pure-ftpd, ProFTPD and pyftpdlib (its own UNIX form, and a handler whose
list format is overridden to write the DOS form of Windows servers), and stores the raw bytes each
sent for "LIST" (line ends included). Run as root (the servers change to other accounts) with the
Debian packages vsftpd and python3-pyftpdlib, and pure-ftpd and ProFTPD unpacked as ./test
unpacks them (tollaven_unpack_ftp_servers in scripts/packages.sh), started as tests/peers/
ftp_peers.h starts them. The times of the folder's entries are fixed, so only the year-less dates
depend on the day of the run: the tests read them with "now" set to the capture day, 2026-12-12.

Usage: tests/net/ftp/data/capture_listings.py [unpacked servers, default build/test-asan/ftp-servers]
"""
import ftplib
import os
import socket
import subprocess
import sys
import tempfile
import threading
import time

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer

HERE = os.path.dirname(os.path.abspath(__file__))
RECENT = time.mktime((2026, 12, 12, 10, 16, 0, 0, 0, -1))


def stamp(path, year, month, day, hour, minute):
    seconds = time.mktime((year, month, day, hour, minute, 0, 0, 0, -1))
    os.utime(path, (seconds, seconds), follow_symlinks=False)


def make_folder(root):
    """The entries every listing must give, with sizes and times the tests expect."""
    def write(name, data, when):
        path = os.path.join(root, name)
        with open(path, "wb") as out:
            out.write(data)
        stamp(path, *when)

    write("a.txt", b"hello world\n", (2004, 1, 15, 10, 30))
    write(".hidden", b"x\n", (2026, 12, 12, 10, 16))
    write("a -> b", b"abc", (2026, 12, 12, 10, 16))
    write(" lead.txt", b"lead", (2026, 12, 12, 10, 16))
    write("two  blanks.txt", b"", (2026, 11, 30, 23, 59))
    big = os.path.join(root, "big.iso")
    with open(big, "wb") as out:
        out.truncate(5000000000)  # sparse: beyond 32 bits without using the disk
    stamp(big, 2025, 6, 1, 8, 0)
    for name, when in (("docs", (2004, 3, 3, 0, 0)), ("My Folder", (2026, 12, 12, 10, 16))):
        os.mkdir(os.path.join(root, name))
        stamp(os.path.join(root, name), *when)
    os.symlink("docs", os.path.join(root, "docs-link"))
    stamp(os.path.join(root, "docs-link"), 2026, 12, 12, 10, 16)


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def fetch_listing(port, user="anonymous", password="listing@example.com"):
    for _ in range(100):
        try:
            ftp = ftplib.FTP()
            ftp.connect("127.0.0.1", port, timeout=10)
            break
        except OSError:
            time.sleep(0.1)
    ftp.login(user, password)
    ftp.voidcmd("TYPE A")
    data = ftp.transfercmd("LIST")
    chunks = []
    while True:
        chunk = data.recv(65536)
        if not chunk:
            break
        chunks.append(chunk)
    data.close()
    ftp.voidresp()
    ftp.quit()
    return b"".join(chunks)


def save(name, listing):
    with open(os.path.join(HERE, name), "wb") as out:
        out.write(listing)
    print(f"{name}: {len(listing)} bytes")


def capture_vsftpd(work, root):
    port = free_port()
    empty = os.path.join(work, "empty")
    os.mkdir(empty)
    config = os.path.join(work, "vsftpd.conf")
    with open(config, "w") as out:
        out.write(f"""listen=YES
listen_address=127.0.0.1
listen_port={port}
background=NO
run_as_launching_user=YES
anonymous_enable=YES
no_anon_password=YES
anon_root={root}
local_enable=NO
write_enable=NO
secure_chroot_dir={empty}
seccomp_sandbox=NO
pasv_enable=YES
pasv_address=127.0.0.1
use_localtime=YES
xferlog_enable=NO
""")
    server = subprocess.Popen(["/usr/sbin/vsftpd", config])
    try:
        save("listing_vsftpd.txt", fetch_listing(port))
    finally:
        server.terminate()
        server.wait()


def capture_pure_ftpd(work, root, servers):
    """A virtual user whose home is the folder, as the tests' pure-ftpd peer makes it."""
    tool = os.path.join(servers, "root/usr/bin/pure-pw")
    passwd = os.path.join(work, "pureftpd.passwd")
    database = os.path.join(work, "pureftpd.pdb")
    subprocess.run([tool, "useradd", "lister", "-u", "ftp", "-d", root, "-f", passwd],
                   input=b"listing\nlisting\n", check=True, stdout=subprocess.DEVNULL)
    subprocess.run([tool, "mkdb", database, "-f", passwd], check=True)
    port = free_port()
    server = subprocess.Popen([os.path.join(servers, "root/usr/sbin/pure-ftpd"), "-l",
                               "puredb:" + database, "-S", f"127.0.0.1,{port}", "-E", "-H", "-4"])
    try:
        save("listing_pure_ftpd.txt", fetch_listing(port, "lister", "listing"))
    finally:
        server.terminate()
        server.wait()


def capture_proftpd(work, root, servers):
    """Anonymous logins served from the folder, as the tests' ProFTPD peer serves them."""
    port = free_port()
    config = os.path.join(work, "proftpd.conf")
    with open(config, "w") as out:
        out.write(f"""ServerName "listing"
ServerType standalone
Port {port}
DefaultAddress 127.0.0.1
SocketBindTight on
UseIPv6 off
UseReverseDNS off
User nobody
Group nogroup
UseFtpUsers off
RequireValidShell off
DelayTable none
WtmpLog off
TransferLog none
ScoreboardFile {work}/proftpd.scoreboard
PidFile {work}/proftpd.pid
SystemLog {work}/proftpd.log
ModulePath {servers}/root/usr/lib/proftpd
<Anonymous {root}>
  User nobody
  Group nogroup
  UserAlias anonymous nobody
  RequireValidShell off
</Anonymous>
""")
    server = subprocess.Popen([os.path.join(servers, "root/usr/sbin/proftpd"), "-n", "-c", config])
    try:
        save("listing_proftpd.txt", fetch_listing(port))
    finally:
        server.terminate()
        server.wait()


class DosListingFS(AbstractedFS):
    """Writes folders as Windows servers do: "MM-DD-YY  HH:MMAM", then "<DIR>" or the size."""

    def format_list(self, basedir, listing, ignore_err=True):
        for name in listing:
            st = self.lstat(os.path.join(basedir, name))
            when = time.strftime("%m-%d-%y  %I:%M%p", time.localtime(st.st_mtime))
            if os.path.isdir(os.path.join(basedir, name)):
                line = f"{when}       <DIR>          {name}\r\n"
            else:
                line = f"{when} {st.st_size:20} {name}\r\n"
            yield line.encode("utf8", self.cmd_channel.unicode_errors)


def capture_pyftpdlib(root, name, filesystem):
    authorizer = DummyAuthorizer()
    authorizer.add_anonymous(root)
    handler = type("Handler", (FTPHandler,), {"authorizer": authorizer, "abstracted_fs": filesystem})
    server = FTPServer(("127.0.0.1", 0), handler)
    port = server.socket.getsockname()[1]
    thread = threading.Thread(target=server.serve_forever, kwargs={"timeout": 0.1})
    thread.start()
    try:
        save(name, fetch_listing(port))
    finally:
        server.close_all()
        thread.join()


def main():
    servers = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/test-asan/ftp-servers")
    os.environ["TZ"] = "UTC"
    time.tzset()
    with tempfile.TemporaryDirectory() as work:
        # The servers read the folder as other accounts ("ftp", "nobody").
        os.chmod(work, 0o755)
        root = os.path.join(work, "root")
        os.mkdir(root)
        os.chmod(root, 0o755)
        make_folder(root)
        capture_vsftpd(work, root)
        capture_pure_ftpd(work, root, servers)
        capture_proftpd(work, root, servers)
        capture_pyftpdlib(root, "listing_pyftpdlib.txt", AbstractedFS)
        capture_pyftpdlib(root, "listing_pyftpdlib_dos.txt", DosListingFS)
    return 0


if __name__ == "__main__":
    sys.exit(main())
