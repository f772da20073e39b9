#!/usr/bin/env python3
"""The reference decoder of the form tests: decodes each query the way web frameworks do
(urllib.parse.parse_qsl, UTF-8, strict), so that a test can check that what a form sends arrives
as the fields' names and values.

Each line of standard input is one query, with or without its leading '?'. Each line of output
holds that query's pairs, blank-separated, each written as hex(name) '=' hex(value) of the
UTF-8 bytes; an empty query gives an empty line."""

import sys
from urllib.parse import parse_qsl


def main():
    lines = sys.stdin.read().split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    for line in lines:
        pairs = parse_qsl(line.removeprefix("?"), keep_blank_values=True, strict_parsing=True,
                          encoding="utf-8", errors="strict") if line else []
        print(" ".join(name.encode().hex() + "=" + value.encode().hex() for name, value in pairs))


if __name__ == "__main__":
    main()
