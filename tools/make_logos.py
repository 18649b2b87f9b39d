#!/usr/bin/env python3
"""Draws the two logo images compiled into the program (qn.png, the studio mark, and
ruvol.png, the maker mark) with nothing but the standard library.

Usage: make_logos.py OUTPUT_DIR
"""
import math
import struct
import sys
import zlib
from pathlib import Path


def write_png(path, width, height, pixels):
    """pixels: list of rows, each a list of (r, g, b, a) tuples."""
    raw = bytearray()
    for row in pixels:
        raw.append(0)
        for r, g, b, a in row:
            raw += bytes((r, g, b, a))

    def chunk(tag, data):
        return (struct.pack(">I", len(data)) + tag + data
                + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF))

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += chunk(b"IEND", b"")
    Path(path).write_bytes(png)


def coverage(inside, x, y, samples=4):
    """Anti-aliased coverage of a pixel by the shape given as a point predicate."""
    hits = 0
    for sy in range(samples):
        for sx in range(samples):
            if inside(x + (sx + 0.5) / samples, y + (sy + 0.5) / samples):
                hits += 1
    return hits / (samples * samples)


def render(width, height, shapes):
    rows = []
    for y in range(height):
        row = []
        for x in range(width):
            r = g = b = a = 0.0
            for inside, colour in shapes:
                c = coverage(inside, x, y)
                if c > 0:
                    # "over" compositing of a straight colour with coverage c
                    cr, cg, cb = colour
                    na = c + a * (1 - c)
                    r = (cr * c + r * a * (1 - c)) / na
                    g = (cg * c + g * a * (1 - c)) / na
                    b = (cb * c + b * a * (1 - c)) / na
                    a = na
            row.append((int(r + 0.5), int(g + 0.5), int(b + 0.5), int(a * 255 + 0.5)))
        rows.append(row)
    return rows


def qn_logo():
    """A quarter note inside a ring beside a short staff: the studio mark, a wide strip
    (the header shows it 196 units wide beside its buttons, so its height stays small)."""
    width, height = 392, 80
    cx, cy = 40, 40
    ring = lambda x, y: 30 <= math.hypot(x - cx, y - cy) <= 36
    head = lambda x, y: ((x - 35) * math.cos(0.45) + (y - 52) * math.sin(0.45)) ** 2 / 9.5 ** 2 \
        + (-(x - 35) * math.sin(0.45) + (y - 52) * math.cos(0.45)) ** 2 / 6.5 ** 2 <= 1
    stem = lambda x, y: 41.5 <= x <= 44.5 and 20 <= y <= 51
    flag = lambda x, y: 44.5 <= x <= 54 and 20 <= y <= 20 + (x - 44.5) * 1.4 and y <= 31
    staff = lambda x, y: 92 <= x <= 380 and any(abs(y - line) <= 1.0 for line in (24, 32, 40, 48, 56))
    notes = lambda x, y: any(((x - nx) / 6.5) ** 2 + ((y - ny) / 4.5) ** 2 <= 1
                             for nx, ny in ((140, 48), (196, 40), (252, 32), (308, 40)))
    teal = (64, 214, 196)
    white = (240, 244, 248)
    grey = (96, 104, 116)
    return width, height, render(width, height, [(staff, grey), (notes, teal), (ring, teal),
                                                 (head, white), (stem, white), (flag, teal)])


def ruvol_logo():
    """Five level bars rising and falling: the maker mark."""
    width, height = 320, 128
    heights = [40, 76, 104, 76, 40]
    shapes = []
    for i, h in enumerate(heights):
        x0 = 40 + i * 52
        top = (height - h) / 2

        def bar(x, y, x0=x0, top=top, h=h):
            return x0 <= x <= x0 + 36 and top <= y <= top + h

        shapes.append((bar, (255, 138, 76) if i == 2 else (236, 236, 240)))
    return width, height, render(width, height, shapes)


def main():
    out = Path(sys.argv[1] if len(sys.argv) > 1 else ".")
    out.mkdir(parents=True, exist_ok=True)
    for name, make in (("qn.png", qn_logo), ("ruvol.png", ruvol_logo)):
        w, h, pixels = make()
        write_png(out / name, w, h, pixels)


if __name__ == "__main__":
    main()
