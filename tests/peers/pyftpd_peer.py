"""A pyftpdlib server on loopback for the FTP tests, with handler variants for what no real
server sends on its own.

    pyftpd_peer.py PORT ROOT FOLDER MODE [ARGUMENT...]

ROOT is served to "anonymous" (read only) and to "alice" with the password "secret". Every command
line the server receives goes to FOLDER/commands.log as it came (the password of PASS included:
the tests check the one-time answers). MODE is one of:

    plain                 the server as it is
    challenge TEXT ANSWER USER is answered "331 TEXT"; alice logs in with ANSWER as password
    greeting-421          the greeting is a 421 and the connection ends
    refuse-pass           every PASS is answered 530 at once
    reply COMMAND TEXT    COMMAND (such as SIZE or MDTM) is answered with TEXT alone
    abort-after-data      the reply after a completed transfer is 426
    no-final-reply        a completed transfer gets no reply at all
    foreign-pasv          PASV replies name 10.11.12.13 in place of the server's address
    never-connect         PORT is accepted and no data connection is ever opened
    refuse-data           RETR closes the passive listener and is answered 550
    slow-data             data goes at 2048 bytes a second
    idle SECONDS          an idle control connection is closed after SECONDS with a 421
"""

import logging
import os
import re
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer


def make_handler(folder, mode, arguments):
    commands = open(os.path.join(folder, "commands.log"), "a", buffering=1)

    class Handler(FTPHandler):
        # Failed logins answer at once; the tests count on no delay.
        auth_failed_timeout = 0
        banner = "pyftpd peer ready."

        def pre_process_command(self, line, cmd, arg):
            commands.write(line + "\n")
            if mode == "reply" and cmd == arguments[0]:
                self.respond(arguments[1])
                return
            FTPHandler.pre_process_command(self, line, cmd, arg)

        def handle(self):
            if mode == "greeting-421":
                self.respond("421 Service not available, closing control connection.")
                self.close_when_done()
                return
            FTPHandler.handle(self)

        def respond(self, resp, logfun=logging.debug):
            if mode == "challenge" and resp.startswith("331"):
                resp = "331 " + arguments[0]
            elif mode == "abort-after-data" and resp.startswith("226"):
                resp = "426 Connection closed; transfer aborted."
            elif mode == "no-final-reply" and resp.startswith("226"):
                return
            elif mode == "foreign-pasv" and resp.startswith("227"):
                resp = re.sub(r"\(\d+,\d+,\d+,\d+,", "(10,11,12,13,", resp)
            FTPHandler.respond(self, resp, logfun)

        def ftp_PASS(self, line):
            if mode == "refuse-pass":
                self.respond("530 Authentication failed.")
                return
            FTPHandler.ftp_PASS(self, line)

        def ftp_PORT(self, line):
            if mode == "never-connect":
                self.respond("200 Active data connection established.")
                return
            FTPHandler.ftp_PORT(self, line)

        def ftp_RETR(self, file):
            if mode == "never-connect":
                self.respond("150 File status okay. About to open data connection.")
                return None
            if mode == "refuse-data":
                if self._dtp_acceptor is not None:
                    self._dtp_acceptor.close()
                    self._dtp_acceptor = None
                self.respond("550 Not now.")
                return None
            return FTPHandler.ftp_RETR(self, file)

    if mode == "slow-data":
        class SlowData(ThrottledDTPHandler):
            read_limit = 2048
            write_limit = 2048
        Handler.dtp_handler = SlowData
    if mode == "idle":
        Handler.timeout = int(arguments[0])
    return Handler


def main():
    port, root, folder, mode = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
    arguments = sys.argv[5:]
    logging.basicConfig(level=logging.INFO)
    authorizer = DummyAuthorizer()
    authorizer.add_anonymous(root, perm="elr")
    password = arguments[1] if mode == "challenge" else "secret"
    authorizer.add_user("alice", password, root, perm="elradfmw")
    handler = make_handler(folder, mode, arguments)
    handler.authorizer = authorizer
    server = FTPServer(("127.0.0.1", port), handler)
    # Bound: the test takes the port for ours only once this line is written.
    print("listening on %d" % port, flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
