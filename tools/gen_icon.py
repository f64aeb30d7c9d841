#!/usr/bin/env python3
"""Draws the program's icon, a small bus-like vehicle on a blue disc, as system/tarvo.png.

Plain Python (zlib only): shapes are sampled 4x4 per pixel for smooth edges. Run once; the
PNG is committed.
"""
import struct
import sys
import zlib

SIZE = 64
SUB = 4


def inside(x, y):
    """Colour (r, g, b) of the shape at point x, y in a 64-unit square, or None."""
    cx, cy = 32.0, 32.0
    # wheels (dark with a light hub)
    for wx in (19.0, 45.0):
        d2 = (x - wx) ** 2 + (y - 44.0) ** 2
        if d2 <= 2.2 ** 2:
            return (0xe9, 0xf0, 0xf7)
        if d2 <= 5.5 ** 2:
            return (0x1d, 0x2b, 0x38)
    # windows
    if 17.5 <= y <= 27.5:
        for x0, x1 in ((12.5, 22.5), (25.0, 35.0), (37.5, 47.5)):
            if x0 <= x <= x1:
                return (0xcf, 0xe6, 0xf7)
    # body: a box with a rounded front top corner
    if 9.0 <= x <= 55.0 and 14.0 <= y <= 44.0:
        if x > 49.0 and y < 20.0 and (x - 49.0) ** 2 + (y - 20.0) ** 2 > 6.0 ** 2:
            pass
        elif x < 13.0 and y < 18.0 and (x - 13.0) ** 2 + (y - 18.0) ** 2 > 4.0 ** 2:
            pass
        else:
            # a stripe along the side
            if 31.0 <= y <= 34.0:
                return (0xf2, 0xa9, 0x00)
            return (0xff, 0xff, 0xff)
    # disc
    if (x - cx) ** 2 + (y - cy) ** 2 <= 31.0 ** 2:
        return (0x2f, 0x5d, 0x8a)
    return None


def pixel(px, py):
    r = g = b = a = 0
    for sy in range(SUB):
        for sx in range(SUB):
            c = inside(px + (sx + 0.5) / SUB, py + (sy + 0.5) / SUB)
            if c:
                r += c[0]
                g += c[1]
                b += c[2]
                a += 1
    if a == 0:
        return (0, 0, 0, 0)
    return (r // a, g // a, b // a, a * 255 // (SUB * SUB))


def png(width, height, rows):
    def chunk(kind, data):
        c = struct.pack(">I", len(data)) + kind + data
        return c + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + bytes(v for p in row for v in p) for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


if __name__ == "__main__":
    out = sys.argv[1] if len(sys.argv) > 1 else "system/tarvo.png"
    rows = [[pixel(x, y) for x in range(SIZE)] for y in range(SIZE)]
    with open(out, "wb") as f:
        f.write(png(SIZE, SIZE, rows))
