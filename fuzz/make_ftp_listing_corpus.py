#!/usr/bin/env python3
"""Writes the seed corpus of the FTP listing fuzz target: the listings real servers sent (from
tests/net/ftp/data/) and lines of every layout and column variant the reader knows, each file
led by the byte that picks the receiver's starting layout.

Run from anywhere; the files go to fuzz/corpus/ftp_listing/ beside this script."""

import os

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "corpus", "ftp_listing")
DATA = os.path.join(HERE, "..", "tests", "net", "ftp", "data")

SEEDS = {
    "dos": (0, "01-15-04  10:30AM       <DIR>          My Folder\r\n"
               "12-31-99  11:59PM                 1234 b.bin\r\n"
               "01-15-04  10:30AM <DIR> x\r\n01-15-04  10:30AM <DIR>\r\n"
               "01-15-04  10:30AM 1,234 a.txt\r\n01-15-2004  10:30AM 12 a.txt\r\n"),
    "unix_groups": (0, "total 12\n"
                       "-rw-r--r-- 1 owner group 1024 Jan 12 10:30 a.txt\n"
                       "drwxr-xr-x 2 owner group 512 Mar  3  2004 docs/\n"
                       "lrwxrwxrwx 1 0 0 4 Dec 12 10:16 docs-link -> docs\n"
                       "-rw-r--r-- 1 0 0 3 Dec 12 10:16 a -> b\n"
                       "-rw-r--r-- 1 0 0 12 Mar  3 2004  a.txt\n"
                       "-rw-r--r-- 1 owner group 12 2004/03/15 10:30 a.txt\n"
                       "-rw-r--r-- 1 owner group 12 15 Mar 10:30 a.txt\n"
                       "-rw-r--r-- owner 12 15 Mar 2004 a.txt\n"
                       "-rw-r--r-- 1 ownernam000001234 Mar 15 10:30 a.txt\n"
                       "-rw-r--r-- 1 owner group 12 Mar 10:30 a.txt\n"
                       "-rw-r--r-- 1 owner group 12 Mar 2004 a.txt\n"
                       "-rw-r--r-- 1 owner group 12 Mar 15 10:30pm a.txt\n"
                       "-rw-r--r-- 1 owner group 12 ??? 15 10:30 a.txt\n"
                       "-rw-r--r-- 1 0 0 -1294967296 Mar 15 10:30 big.iso\n"
                       "100644 owner group 1234 1071234567 a.txt\n"
                       "040755 owner group 0 1071234567 pub\n"
                       "drwxr-xr-x 2 0 0 4096 Dec 12 10:16 .\n"
                       "drwxr-xr-x 2 0 0 4096 Dec 12 10:16 ..\n"),
    "size_first": (0, "1234 Jan 12, 2004 10:30 a.txt\n0 JANUARY 12, 2004 10:30 my*dir/\n"),
    "report": (0, "  Report for: user\r\na.txt file 1234 03/15/04 10:30\r\n"),
    "report_preset": (8, "Name Type Size Date\na.txt file 1234 03/15/85 10:30\n"),
    "data_sets": (0, "Volume Unit    Referred Ext Used Recfm Lrecl BlkSz Dsorg Dsname\n"
                     "-rw-r--r-- 1 0 0 12 Mar 15 10:30 a.txt\n"),
    "file_codes": (0, "File  Code  EOF  Last Modification  Owner  RWEP\n"),
    "escaping_names": (0, "drwxr-xr-x 2 0 0 4096 Dec 12 10:16 \\..\n"
                          "drwxr-xr-x 2 0 0 4096 Dec 12 10:16 x\\..\\..\\..\\etc\n"
                          "-rw-r--r-- 1 0 0 12 Mar 15 10:30 a\tb\n"
                          "01-15-04  10:30AM       <DIR>          \\..\r\n"),
}


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, (layout, text) in SEEDS.items():
        with open(os.path.join(OUT, name), "wb") as out:
            out.write(bytes([layout]) + text.encode("latin-1"))
    for name in sorted(os.listdir(DATA)):
        if name.startswith("listing_"):
            with open(os.path.join(DATA, name), "rb") as listing:
                seed = listing.read()
            with open(os.path.join(OUT, name[len("listing_"):-len(".txt")]), "wb") as out:
                out.write(b"\0" + seed)


if __name__ == "__main__":
    main()
