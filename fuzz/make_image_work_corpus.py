#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets that decode at the program's pixel budget: GIF
frames that declare 20000 x 20000 and carry a few rows, progressive JPEG files whose headers
claim far more than their data holds, and icon directories whose many entries point at one
image. Each beside a small file that is whole, so that mutations start from both.

Run from anywhere; the JPEG and icon seeds start from the imaging tests' fixtures, and the files
go to fuzz/corpus/<target>/ beside this script."""

import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = os.path.join(HERE, "..", "tests", "imaging", "data")


def write(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as out:
        out.write(data)


def fixture(name):
    with open(os.path.join(FIXTURES, name), "rb") as source:
        return source.read()


def lzw_literals(indices, min_code_size=4):
    """Each index a code of its own after a clear code, then the end code, in sub-blocks."""
    clear = 1 << min_code_size
    bits = code_bits = min_code_size + 1
    value = count = 0
    out = bytearray()

    def put(code):
        nonlocal value, count
        value |= code << count
        count += code_bits
        while count >= 8:
            out.append(value & 255)
            value >>= 8
            count -= 8

    put(clear)
    next_code = clear + 2
    for i, index in enumerate(indices):
        put(index)
        if i > 0 and next_code < 4096:
            next_code += 1
            if next_code == 1 << code_bits and code_bits < 12:
                code_bits += 1
    put(clear + 1)
    if count:
        out.append(value & 255)
    blocks = bytearray()
    for at in range(0, len(out), 255):
        block = out[at:at + 255]
        blocks += bytes([len(block)]) + block
    return bytes([min_code_size]) + bytes(blocks) + b"\0"


def gif(width, height, frames):
    """A GIF of 16 colours; each frame is (width, height, flags, indices)."""
    data = b"GIF89a" + struct.pack("<HHBBB", width, height, 0x83, 0, 0)
    data += bytes(c for i in range(16) for c in (16 * i, 255 - 16 * i, i))
    for frame_width, frame_height, flags, indices in frames:
        data += b"\x2c" + struct.pack("<HHHHB", 0, 0, frame_width, frame_height, flags)
        data += lzw_literals(indices)
    return data + b";"


def ramp(count):
    return [i % 16 for i in range(count)]


def with_sides(jpeg, width, height):
    """The first frame header's sides rewritten."""
    for at in range(2, len(jpeg) - 9):
        if jpeg[at] == 0xFF and jpeg[at + 1] in (0xC0, 0xC2):
            return jpeg[:at + 5] + struct.pack(">HH", height, width) + jpeg[at + 9:]
    raise ValueError("no frame header")


def icon(images, entries_per_image=1):
    """An icon whose entries point at the images, `entries_per_image` entries at each."""
    count = len(images) * entries_per_image
    directory = struct.pack("<HHH", 0, 1, count)
    offset = 6 + 16 * count
    for image in images:
        for _ in range(entries_per_image):
            directory += struct.pack("<BBBBHHII", 0, 0, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    return directory + b"".join(images)


def dib(side, bit_count=32, compression=0, rows=None):
    """A bare bitmap: its rows (or a grey of 32-bit pixels) and, for 32 bits, its mask."""
    header = struct.pack("<IiiHHIIiiII", 40, side, 2 * side, 1, bit_count, compression, 0, 0, 0,
                         0, 0)
    if bit_count == 8:
        header += b"".join(struct.pack("<I", 0x010101 * i) for i in range(256))
    if rows is None:
        rows = b"\x80\x80\x80\x00" * side * side + b"\0" * ((side + 31) // 32 * 4 * side)
    return header + rows


def main():
    write("gif_frames", "huge_frame.gif", gif(20000, 20000, [(20000, 20000, 0, ramp(300))]))
    write("gif_frames", "huge_interlaced.gif",
          gif(20000, 20000, [(20000, 20000, 0x40, ramp(300))]))
    write("gif_frames", "small_then_huge.gif",
          gif(8, 8, [(8, 8, 0, ramp(64)), (20000, 20000, 0, ramp(100))]))
    write("gif_frames", "whole.gif", gif(8, 8, [(8, 8, 0, ramp(64))]))

    for name in ("jpeg_progressive.jpg", "jpegtran_progressive.jpg"):
        whole = fixture(name)
        write("jpeg_progressive", name, whole)
        write("jpeg_progressive", "claim_20000_" + name, with_sides(whole, 20000, 20000))
        write("jpeg_progressive", "claim_2000_" + name, with_sides(whole, 2000, 2000))

    with_png = fixture("icon_png256.ico")
    png = with_png[with_png.index(b"\x89PNG"):]
    write("icon_directory", "png_64_entries.ico", icon([png], 64))
    write("icon_directory", "three_sizes.ico", icon([dib(8), dib(16), dib(4)]))
    endless_runs = b"\xff\x01" * 64 + b"\x00\x02\xff\x00" * 8 + b"\x00\x00\x02\x02\x00\x01"
    write("icon_directory", "rle8_endless_line.ico",
          icon([dib(4, 8, 1, endless_runs)], 2))


if __name__ == "__main__":
    main()
