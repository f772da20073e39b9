#!/usr/bin/env python3
"""Draws Tollaven's own pictures (program icon, fallback file icons, the go button, the main
window's toolbar strip, the window tests' toolbar strip) as PNG files. The pictures are committed; run this again after changing a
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


WHITE = (255, 255, 255, 255)
INK = (60, 60, 60, 255)
GREEN = (30, 150, 60, 255)
RED = (200, 40, 40, 255)
BLUE = (40, 100, 190, 255)


def down_arrow(c, cx, top, bottom, colour):
    """A thick arrow pointing down, centred on cx."""
    c.polygon([(cx - 2, top), (cx + 2, top), (cx + 2, bottom - 5), (cx + 5, bottom - 5),
               (cx, bottom), (cx - 5, bottom - 5), (cx - 2, bottom - 5)], colour)


def small_sheet(c, left, top, right, bottom):
    c.polygon([(left, top), (right - 4, top), (right, top + 4), (right, bottom), (left, bottom)],
              INK)
    c.polygon([(left + 1, top + 1), (right - 4, top + 1), (right - 1, top + 4),
               (right - 1, bottom - 1), (left + 1, bottom - 1)], WHITE)


def button_download_file():
    c = Canvas(20, 20, MAGENTA)
    small_sheet(c, 2, 1, 14, 18)
    down_arrow(c, 12, 6, 19, GREEN)
    return c


def button_download_page():
    c = Canvas(20, 20, MAGENTA)
    small_sheet(c, 2, 1, 14, 18)
    c.rect(4, 4, 11, 5, INK)
    c.rect(4, 7, 8, 11, (230, 150, 40, 255))   # a picture on the page
    c.rect(9, 8, 12, 9, INK)
    down_arrow(c, 14, 6, 19, GREEN)
    return c


def button_download_site():
    c = Canvas(20, 20, MAGENTA)
    c.disc(9, 9, 8, BLUE)                       # the globe
    c.disc(9, 9, 7, (110, 170, 235, 255))
    c.rect(2, 8, 17, 10, BLUE)
    c.rect(8, 2, 10, 17, BLUE)
    down_arrow(c, 14, 7, 19, GREEN)
    return c


def button_download():
    c = Canvas(20, 20, MAGENTA)
    down_arrow(c, 10, 2, 15, GREEN)
    c.rect(3, 16, 17, 18, INK)
    return c


def octagon(c, cx, cy, r, colour):
    k = r * 0.41
    c.polygon([(cx - k, cy - r), (cx + k, cy - r), (cx + r, cy - k), (cx + r, cy + k),
               (cx + k, cy + r), (cx - k, cy + r), (cx - r, cy + k), (cx - r, cy - k)], colour)


def button_stop():
    c = Canvas(20, 20, MAGENTA)
    octagon(c, 10, 10, 8, (150, 20, 20, 255))
    octagon(c, 10, 10, 7, RED)
    c.rect(6, 9, 14, 11, WHITE)
    return c


def button_stop_all():
    c = Canvas(20, 20, MAGENTA)
    octagon(c, 7, 7, 6, (150, 20, 20, 255))
    octagon(c, 7, 7, 5, RED)
    octagon(c, 13, 13, 6, (150, 20, 20, 255))
    octagon(c, 13, 13, 5, RED)
    c.rect(10, 12, 17, 14, WHITE)
    return c


def button_delete():
    c = Canvas(20, 20, MAGENTA)
    c.polygon([(3, 5), (5, 3), (10, 8), (15, 3), (17, 5), (12, 10), (17, 15), (15, 17),
               (10, 12), (5, 17), (3, 15), (8, 10)], RED)
    return c


def button_properties():
    c = Canvas(20, 20, MAGENTA)
    small_sheet(c, 3, 1, 17, 19)
    for y in (5, 8, 11, 14):
        c.rect(6, y, 14, y + 1, INK)
    c.rect(5, 5, 6, 6, BLUE)
    return c


def button_view_list():
    c = Canvas(20, 20, MAGENTA)
    for top in (2, 11):
        for left in (2, 11):
            c.rect(left, top, left + 7, top + 7, INK)
            c.rect(left + 1, top + 1, left + 6, top + 6, (110, 170, 235, 255))
    return c


def button_settings():
    """A gear: a toothed disc with a hole."""
    c = Canvas(20, 20, MAGENTA)
    steel = (110, 110, 120, 255)
    c.rect(8, 1, 12, 19, steel)
    c.rect(1, 8, 19, 12, steel)
    c.polygon([(3, 5), (5, 3), (17, 15), (15, 17)], steel)
    c.polygon([(15, 3), (17, 5), (5, 17), (3, 15)], steel)
    c.disc(10, 10, 6.5, steel)
    c.disc(10, 10, 2.5, MAGENTA)
    return c


def main_toolbar_strip():
    """The main window's buttons in the order of its toolbar, 20 x 20 each, on magenta."""
    buttons = [button_download_file(), button_download_page(), button_download_site(),
               button_download(), button_stop(), button_stop_all(), button_delete(),
               button_properties(), button_view_list(), button_settings()]
    c = Canvas(20 * len(buttons), 20, MAGENTA)
    for index, button in enumerate(buttons):
        c.blit(button, 20 * index, 0)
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
    main_toolbar_strip().save(os.path.join(res, "bitmap", "128_main_toolbar.png"))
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
