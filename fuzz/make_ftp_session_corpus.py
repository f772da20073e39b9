#!/usr/bin/env python3
"""Writes the seed corpus of the FTP session fuzz target: whole conversations with a server
(greeting, login, remote facts, PASV or PORT, REST, RETR or LIST and the replies around the
data), each file led by the byte of options that picks the data connection and the transfer.

Run from anywhere; the files go to fuzz/corpus/ftp_session/ beside this script."""

import os

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "corpus", "ftp_session")
SEPARATOR = b"\r\n--next--\r\n"

# The option bits, as fuzz/ftp_session.cpp reads them.
PORT, PASV, PASV_AFTER = 0, 1, 2
FROM_1000, LENGTH_100, FACTS_ONLY = 4, 8, 12
FOLDER, TEXT, LOGIN, TWICE = 16, 32, 64, 128

ANONYMOUS = ["220 ready", "331 send your e-mail", "230 logged in"]
FACTS = ["550 not a folder", "200 binary", "213 11", "213 20030102030405"]
PASSIVE = ["227 Entering Passive Mode ($PASV)."]
RETRIEVED = ["150 opening data connection", "226 done"]
FILE = b"hello world"
LISTING = (b"-rw-r--r-- 1 owner group 11 Jan 12 10:30 file.txt\r\n"
           b"drwxr-xr-x 2 owner group 512 Mar  3  2004 docs\r\n")

SEEDS = {
    "passive_retrieve": (PASV, FILE, ANONYMOUS + FACTS + PASSIVE + RETRIEVED),
    "passive_connect_first": (PASV_AFTER, FILE, ANONYMOUS + FACTS + PASSIVE + RETRIEVED),
    "active_retrieve": (PORT, FILE, ANONYMOUS + FACTS + ["200 PORT ok"] + RETRIEVED),
    "multiline_replies": (PASV, FILE,
                          ["220-Welcome\r\n220-to the server\r\n220 ready", "331-Password\r\n"
                           " please\r\n331 now", "230 in"] + FACTS[:2] +
                          ["213-Size\r\n213 11"] + FACTS[3:] + PASSIVE + RETRIEVED),
    "resume": (PASV | FROM_1000, b"12345",
               ANONYMOUS + FACTS[:2] + ["213 1005", FACTS[3]] + PASSIVE +
               ["350 restarting at 1000"] + RETRIEVED),
    "resume_refused": (PASV | FROM_1000, b"",
                       ANONYMOUS + FACTS[:2] + ["213 1005", FACTS[3]] + PASSIVE +
                       ["502 no REST"]),
    "resume_active": (PORT | FROM_1000, b"12345",
                      ANONYMOUS + FACTS[:2] + ["213 1005", FACTS[3], "200 PORT ok",
                                               "350 restarting"] + RETRIEVED),
    "length_limited": (PASV | LENGTH_100, b"x" * 300,
                       ANONYMOUS + FACTS[:2] + ["213 300", FACTS[3]] + PASSIVE + RETRIEVED),
    "facts_only": (PASV | FACTS_ONLY, b"", ANONYMOUS + FACTS),
    "facts_bad_time": (PASV | FACTS_ONLY, b"",
                       ANONYMOUS + FACTS[:3] + ["213 2003010203040"]),
    "facts_no_size": (PASV | FACTS_ONLY, b"", ANONYMOUS + FACTS[:2] + ["550 no such file"]),
    "folder_listing": (PASV | FOLDER, LISTING,
                       ANONYMOUS + ["250 folder", "200 ascii"] + PASSIVE + RETRIEVED),
    "folder_found": (PASV, LISTING,
                     ANONYMOUS + ["250 folder", "250 folder", "200 ascii"] + PASSIVE +
                     RETRIEVED),
    # A folder found where a part of a file was asked for: the listing is cut to the length.
    "folder_length_limited": (PASV | LENGTH_100, b"x" * 300,
                              ANONYMOUS + ["250 folder", "250 folder", "200 ascii"] + PASSIVE +
                              RETRIEVED),
    "folder_active": (PORT | FOLDER, LISTING,
                      ANONYMOUS + ["250 folder", "200 ascii", "200 PORT ok"] + RETRIEVED),
    "text_mode": (PASV | TEXT, b"line one\r\nline two\r\n",
                  ANONYMOUS + FACTS + ["200 ascii"] + PASSIVE + RETRIEVED),
    "otp_md5_login": (PASV | FACTS_ONLY | LOGIN, b"",
                      ["220 ready", "331 otp-md5 499 ke1234 ext", "230 in"] + FACTS),
    "otp_md4_login": (PASV | FACTS_ONLY | LOGIN, b"",
                      ["220 ready", "331 Response to otp-md4 99 seed required", "230 in"] +
                      FACTS),
    "login_refused": (PASV, b"", ["220 ready", "331 password", "530 refused"]),
    "user_ok_without_pass": (PASV | FACTS_ONLY, b"", ["220 ready", "230 welcome"] + FACTS),
    "greeting_busy": (PASV, b"", ["421 too many users"]),
    "transfer_refused": (PASV, b"", ANONYMOUS + FACTS + PASSIVE + ["550 permission denied"]),
    "pasv_without_address": (PASV, b"", ANONYMOUS + FACTS + ["227 no address here"]),
    "data_closed_early": (PASV, b"hel", ANONYMOUS + FACTS + PASSIVE +
                          ["150 opening", "426 connection lost"]),
    "no_reply_after_data": (PASV, FILE, ANONYMOUS + FACTS + PASSIVE + ["150 opening"]),
    "twice_kept": (PASV | TWICE, FILE,
                   ANONYMOUS + FACTS + PASSIVE + RETRIEVED + FACTS[:1] + FACTS[2:] + PASSIVE +
                   RETRIEVED),
    "twice_resume_after_stop": (PASV | FROM_1000 | TWICE, b"12345",
                                ANONYMOUS + FACTS[:2] + ["213 1005", FACTS[3]] + PASSIVE +
                                ["350 restarting"] + RETRIEVED + ["550 x", "213 1005",
                                FACTS[3]] + PASSIVE + ["350 restarting"] + RETRIEVED),
    "idle_notice_then_reconnect": (PASV | FACTS_ONLY | TWICE, b"",
                                   ANONYMOUS + FACTS + ["421 idle time-out"] + ANONYMOUS +
                                   FACTS),
}


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, (options, data, replies) in SEEDS.items():
        parts = [data] + [reply.encode() + b"\r\n" for reply in replies]
        with open(os.path.join(OUT, name), "wb") as out:
            out.write(bytes([options]) + SEPARATOR.join(parts))


if __name__ == "__main__":
    main()
