#!/usr/bin/python3
"""Proves an FTP test peer with Python's own client before our session meets it.

    ftp_peer_check.py OUT PORT FILE TEXT FOLDER [--user U --password P] [--active] [--proxy URL]
    ftp_peer_check.py OUT --gateway PROXY_PORT FTP_URL [--user U --password P]

The first form logs in (anonymous unless --user), retrieves FILE whole in binary and again from
byte 1000 (REST 1000), TEXT in text mode, and lists FOLDER, over passive data connections or
active ones (--active). With --proxy (socks4://, socks5://[user:password@] or http:// for
CONNECT) the control and the passive data connections both go through that proxy.

The second form fetches FTP_URL through an HTTP proxy that speaks FTP to the server, the login's
password in a Basic "Authorization" header.

Writes what arrived into files in the folder OUT: "whole", "rest", "text", "listing" (the
listed names in order, one a line) and "listing_bytes" (the reply to LIST in FOLDER, as it came); or "status" and "body" for --gateway. Any failure ends the
program with the error on standard error.
"""

import argparse
import base64
import ftplib
import http.client
import os
import socket
import struct
import sys
import types
import urllib.parse


def read_exactly(sock, count):
    data = b""
    while len(data) < count:
        chunk = sock.recv(count - len(data))
        if not chunk:
            raise OSError("proxy closed the connection")
        data += chunk
    return data


def socks4_connect(sock, host, port):
    sock.sendall(struct.pack(">BBH", 4, 1, port) + socket.inet_aton(host) + b"\0")
    reply = read_exactly(sock, 8)
    if reply[1] != 90:
        raise OSError("SOCKS4 refused with %d" % reply[1])


def socks5_connect(sock, host, port, user, password):
    methods = b"\0\2" if user else b"\0"
    sock.sendall(bytes([5, len(methods)]) + methods)
    version, method = read_exactly(sock, 2)
    if method == 2:
        login = user.encode()
        secret = password.encode()
        sock.sendall(bytes([1, len(login)]) + login + bytes([len(secret)]) + secret)
        if read_exactly(sock, 2)[1] != 0:
            raise OSError("SOCKS5 login refused")
    elif method != 0:
        raise OSError("SOCKS5 offers no method we have (%d)" % method)
    sock.sendall(struct.pack(">BBBB", 5, 1, 0, 1) + socket.inet_aton(host) +
                 struct.pack(">H", port))
    reply = read_exactly(sock, 10)
    if reply[1] != 0:
        raise OSError("SOCKS5 refused with %d" % reply[1])


def http_connect(sock, host, port):
    target = "%s:%d" % (host, port)
    sock.sendall(("CONNECT %s HTTP/1.1\r\nHost: %s\r\n\r\n" % (target, target)).encode())
    head = b""
    while not head.endswith(b"\r\n\r\n"):
        head += read_exactly(sock, 1)
    status = head.split(b" ", 2)[1]
    if status != b"200":
        raise OSError("CONNECT refused: %r" % head)


def tunnelled_create_connection(proxy):
    """A socket.create_connection that reaches every address through the proxy."""
    parts = urllib.parse.urlsplit(proxy)

    def create_connection(address, timeout=None, source_address=None):
        host, port = address
        sock = socket.create_connection((parts.hostname, parts.port), timeout)
        if parts.scheme == "socks4":
            socks4_connect(sock, host, port)
        elif parts.scheme == "socks5":
            socks5_connect(sock, host, port, parts.username, parts.password)
        elif parts.scheme == "http":
            http_connect(sock, host, port)
        else:
            raise ValueError("no such proxy scheme: " + parts.scheme)
        return sock

    return create_connection


def save(args, name, data):
    with open(os.path.join(args.out, name), "wb") as out:
        out.write(data)


def retrieve(ftp, command, rest=None, text=False):
    """The bytes as they came, with no line-end translation in text mode."""
    received = bytearray()
    ftp.voidcmd("TYPE A" if text else "TYPE I")
    with ftp.transfercmd(command, rest) as data:
        while True:
            block = data.recv(65536)
            if not block:
                break
            received += block
    ftp.voidresp()
    return bytes(received)


def check_server(args):
    if args.proxy:
        # ftplib opens both kinds of connection through its module's socket.create_connection.
        shim = types.SimpleNamespace(**vars(socket))
        shim.create_connection = tunnelled_create_connection(args.proxy)
        ftplib.socket = shim
    ftp = ftplib.FTP(timeout=30)
    ftp.connect("127.0.0.1", args.port)
    ftp.login(args.user or "anonymous", args.password or "")
    ftp.set_pasv(not args.active)
    save(args, "whole", retrieve(ftp, "RETR " + args.file))
    save(args, "rest", retrieve(ftp, "RETR " + args.file, rest=1000))
    save(args, "text", retrieve(ftp, "RETR " + args.text, text=True))
    names = []
    ftp.retrlines("LIST " + args.folder, lambda line: names.append(line.split()[-1] + "\n"))
    save(args, "listing", "".join(sorted(names)).encode())
    # The listing's bytes as the server sends them, asked as a client in the folder asks.
    ftp.cwd(args.folder)
    save(args, "listing_bytes", retrieve(ftp, "LIST", text=True))
    ftp.quit()


def check_gateway(args):
    proxy = http.client.HTTPConnection("127.0.0.1", args.gateway, timeout=30)
    headers = {}
    if args.user:
        login = ("%s:%s" % (args.user, args.password)).encode()
        headers["Authorization"] = "Basic " + base64.b64encode(login).decode()
    proxy.request("GET", args.url, headers=headers)
    reply = proxy.getresponse()
    save(args, "body", reply.read())
    save(args, "status", str(reply.status).encode())


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--gateway", type=int)
    parser.add_argument("--user")
    parser.add_argument("--password")
    parser.add_argument("--active", action="store_true")
    parser.add_argument("--proxy")
    parser.add_argument("out")
    parser.add_argument("rest", nargs="+")
    args = parser.parse_args()
    if args.gateway:
        args.url = args.rest[0]
        check_gateway(args)
    else:
        args.port = int(args.rest[0])
        args.file, args.text, args.folder = args.rest[1:4]
        check_server(args)


if __name__ == "__main__":
    try:
        main()
    except Exception as error:  # the test shows what went wrong, whatever it was
        print("%s: %s" % (type(error).__name__, error), file=sys.stderr)
        sys.exit(1)
