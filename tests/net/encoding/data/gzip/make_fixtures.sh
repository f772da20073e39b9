#!/usr/bin/env bash
# Makes the gzip fixtures with gzip itself (and Python's zlib where no tool writes the header
# fields). Run from this folder; the outputs are committed.
set -euo pipefail
seq 1 20000 > /tmp/lines.txt
gzip -9 -c /tmp/lines.txt > lines.gz                      # one member, stored name "lines.txt"
printf 'first member\n' | gzip -n > a.part
printf 'second member\n' | gzip -n > b.part
cat a.part b.part > two_members.gz
gzip -n < /dev/null > empty.gz
head -c 2000 lines.gz > truncated.gz
cp lines.gz bad_crc.gz
size=$(stat -c %s bad_crc.gz)
# Flip the lowest byte of the trailer's CRC-32 (8 bytes before the end).
printf '\x00' | dd of=bad_crc.gz bs=1 seek=$((size - 8)) conv=notrunc status=none
cat a.part > trailing_zeros.gz
head -c 512 /dev/zero >> trailing_zeros.gz
printf '\x1f' > one_byte.gz
python3 - <<'PY'
import struct, zlib
def member(data, flags, extra=b"", name=b"", comment=b""):
    head = b"\x1f\x8b\x08" + bytes([flags]) + struct.pack("<I", 1700000000) + b"\x00\x03"
    if flags & 0x04:
        head += struct.pack("<H", len(extra)) + extra
    if flags & 0x08:
        head += name + b"\x00"
    if flags & 0x10:
        head += comment + b"\x00"
    if flags & 0x02:
        head += struct.pack("<H", zlib.crc32(head) & 0xFFFF)
    c = zlib.compressobj(9, zlib.DEFLATED, -15)
    body = c.compress(data) + c.flush()
    return head + body + struct.pack("<II", zlib.crc32(data), len(data) & 0xFFFFFFFF)
open("all_flags.gz", "wb").write(member(b"every flag\n", 0x1E, b"XY\x02\x00ab", b"named.txt", b"a comment"))
open("reserved_flag.gz", "wb").write(member(b"x", 0x20))
PY
rm -f a.part b.part /tmp/lines.txt
