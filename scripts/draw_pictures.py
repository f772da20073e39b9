#!/usr/bin/env python3
"""Draws Tollaven's own pictures (program icon, fallback file icons, the go button, the window
tests' toolbar strip) as PNG files. The pictures are committed; run this again after changing a
drawing.

    python3 scripts/draw_pictures.py

Only the standard library is used, so the drawings come out the same on every machine.
"""

import os
import struct
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

MAGENTA = (255, 0, 255, 255)
CLEAR = (0, 0, 0, 0)


class Canvas:
    def __init__(self, width, height, background=CLEAR):
        self.width = width
        self.height = height
        self.pixels = [[background] * width for _ in range(height)]

    def put(self, x, y, colour):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.pixels[y][x] = colour

    def rect(self, left, top, right, bottom, colour):
        """Fills [left, right) x [top, bottom)."""
        for y in range(top, bottom):
            for x in range(left, right):
                self.put(x, y, colour)

    def frame(self, left, top, right, bottom, colour):
        self.rect(left, top, right, top + 1, colour)
        self.rect(left, bottom - 1, right, bottom, colour)
        self.rect(left, top, left + 1, bottom, colour)
        self.rect(right - 1, top, right, bottom, colour)

    def polygon(self, points, colour):
        """Fills the pixels whose centres lie inside the polygon (even-odd rule)."""
        for y in range(self.height):
            cy = y + 0.5
            for x in range(self.width):
                cx = x + 0.5
                inside = False
                j = len(points) - 1
                for i, (xi, yi) in enumerate(points):
                    xj, yj = points[j]
                    if (yi > cy) != (yj > cy):
                        cross = xi + (cy - yi) * (xj - xi) / (yj - yi)
                        if cx < cross:
                            inside = not inside
                    j = i
                if inside:
                    self.put(x, y, colour)

    def disc(self, cx, cy, radius, colour):
        for y in range(self.height):
            for x in range(self.width):
                if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= radius * radius:
                    self.put(x, y, colour)

    def blit(self, other, left, top):
        for y in range(other.height):
            for x in range(other.width):
                self.put(left + x, top + y, other.pixels[y][x])

    def save(self, path):
        raw = b"".join(
            b"\x00" + b"".join(bytes(p) for p in row) for row in self.pixels)

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 6, 0, 0, 0)
        png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
               chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as out:
            out.write(png)


def program_icon():
    """A blue disc (the network) with a white arrow pointing down into a tray."""
    c = Canvas(32, 32)
    c.disc(16, 14, 13, (30, 90, 180, 255))
    c.disc(16, 14, 11, (60, 130, 220, 255))
    c.polygon([(12, 4), (20, 4), (20, 13), (25, 13), (16, 22), (7, 13), (12, 13)],
              (255, 255, 255, 255))
    c.rect(5, 25, 27, 30, (40, 40, 40, 255))
    c.rect(7, 25, 25, 27, (200, 200, 200, 255))
    return c


def page(band):
    """A sheet with a folded corner and a coloured band that tells the kind apart."""
    c = Canvas(32, 32)
    outline = (70, 70, 70, 255)
    c.polygon([(5, 1), (21, 1), (27, 7), (27, 31), (5, 31)], outline)
    c.polygon([(6, 2), (20, 2), (26, 8), (26, 30), (6, 30)], (250, 250, 250, 255))
    c.polygon([(20, 2), (26, 8), (20, 8)], (200, 200, 200, 255))
    if band is not None:
        c.rect(6, 19, 26, 27, band)
    return c


def text_page():
    c = page(None)
    for y in (11, 14, 17, 20, 23, 26):
        c.rect(9, y, 23, y + 1, (90, 90, 90, 255))
    return c


def folder(open_folder):
    c = Canvas(32, 32)
    c.polygon([(2, 6), (12, 6), (14, 9), (29, 9), (29, 27), (2, 27)], (150, 110, 30, 255))
    c.rect(3, 10, 28, 26, (235, 190, 80, 255))
    if open_folder:
        c.polygon([(6, 14), (31, 14), (27, 27), (2, 27)], (150, 110, 30, 255))
        c.polygon([(7, 15), (29, 15), (26, 26), (4, 26)], (250, 215, 120, 255))
    return c


def mail():
    c = Canvas(32, 32)
    c.rect(2, 7, 30, 25, (70, 70, 70, 255))
    c.rect(3, 8, 29, 24, (250, 250, 250, 255))
    c.polygon([(3, 8), (29, 8), (16, 18)], (180, 200, 230, 255))
    return c


def toolbar_strip():
    """Three 16 x 16 buttons on magenta, the colour the toolbar loader makes transparent."""
    c = Canvas(48, 16, MAGENTA)
    c.rect(2, 2, 14, 14, (200, 30, 30, 255))      # red square
    c.disc(24, 8, 6, (30, 160, 30, 255))         # green disc
    c.polygon([(34, 14), (40, 2), (46, 14)], (30, 30, 200, 255))  # blue triangle
    return c


def go_button():
    """The address bar's go button: a white arrow on a green disc, on magenta."""
    c = Canvas(16, 16, MAGENTA)
    c.disc(8, 8, 7, (20, 120, 40, 255))
    c.disc(8, 8, 6, (40, 170, 70, 255))
    c.polygon([(3, 6), (8, 6), (8, 3), (13, 8), (8, 13), (8, 10), (3, 10)], (255, 255, 255, 255))
    return c


def sort_arrow(up):
    """The header's sort arrow: a grey triangle, point up for ascending, on magenta."""
    c = Canvas(9, 6, MAGENTA)
    shade = (110, 110, 110, 255)
    if up:
        c.polygon([(0, 6), (4.5, 0), (9, 6)], shade)
    else:
        c.polygon([(0, 0), (9, 0), (4.5, 6)], shade)
    return c


def main():
    res = os.path.join(ROOT, "res")
    program_icon().save(os.path.join(res, "icon", "143_program.png"))
    go_button().save(os.path.join(res, "bitmap", "249_go.png"))
    sort_arrow(True).save(os.path.join(res, "bitmap", "182_sort_up.png"))
    sort_arrow(False).save(os.path.join(res, "bitmap", "183_sort_down.png"))
    icons = {
        "3000_file": page(None),
        "3001_text": text_page(),
        "3002_html": page((230, 120, 30, 255)),
        "3003_image": page((40, 150, 60, 255)),
        "3004_audio": page((150, 60, 170, 255)),
        "3005_video": page((200, 40, 60, 255)),
        "3006_archive": page((120, 90, 50, 255)),
        "3007_script": page((40, 110, 200, 255)),
        "3008_mail": mail(),
        "3009_folder": folder(False),
        "3010_open_folder": folder(True),
    }
    for name, canvas in icons.items():
        canvas.save(os.path.join(res, "icon", name + ".png"))
    toolbar_strip().save(
        os.path.join(ROOT, "tests", "platform", "window", "res", "bitmap", "901_toolbar.png"))


if __name__ == "__main__":
    main()
