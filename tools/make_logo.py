#!/usr/bin/env python3
"""Draws the maker's mark "quorvin-b.png" (90 x 240, 8-bit RGBA) with the standard library only.

The mark is a tall "Q": an upright oval ring, a cut gem in its middle and a tail that leaves the
ring at the lower right. It is drawn in pearl on a transparent ground, antialiased by 6 x 6
supersampling. Usage: make_logo.py [OUTPUT] (default: velto/assets/quorvin-b.png).
"""

import math
import os
import struct
import sys
import zlib

WIDTH, HEIGHT = 90, 240
PEARL = (0xEE, 0xEE, 0xF1)
SUBSAMPLES = 6

RING_CENTRE = (45.0, 104.0)
RING_RADII = (36.0, 92.0)
RING_THICKNESS = 11.0
GEM_HALF_SIZE = (11.0, 27.0)
TAIL = ((50.0, 162.0), (80.0, 230.0))
TAIL_RADIUS = 6.5


def inside_ellipse(x, y, cx, cy, rx, ry):
    dx, dy = (x - cx) / rx, (y - cy) / ry
    return dx * dx + dy * dy <= 1.0


def in_ring(x, y):
    cx, cy = RING_CENTRE
    rx, ry = RING_RADII
    half = RING_THICKNESS / 2
    return inside_ellipse(x, y, cx, cy, rx + half, ry + half) and not inside_ellipse(
        x, y, cx, cy, rx - half, ry - half)


def in_gem(x, y):
    cx, cy = RING_CENTRE
    a, b = GEM_HALF_SIZE
    return abs(x - cx) / a + abs(y - cy) / b <= 1.0


def in_tail(x, y):
    (x1, y1), (x2, y2) = TAIL
    vx, vy = x2 - x1, y2 - y1
    t = max(0.0, min(1.0, ((x - x1) * vx + (y - y1) * vy) / (vx * vx + vy * vy)))
    px, py = x1 + t * vx - x, y1 + t * vy - y
    return math.hypot(px, py) <= TAIL_RADIUS


def coverage(px, py):
    hits = 0
    for sy in range(SUBSAMPLES):
        y = py + (sy + 0.5) / SUBSAMPLES
        for sx in range(SUBSAMPLES):
            x = px + (sx + 0.5) / SUBSAMPLES
            if in_ring(x, y) or in_gem(x, y) or in_tail(x, y):
                hits += 1
    return hits / (SUBSAMPLES * SUBSAMPLES)


def render():
    rows = []
    for py in range(HEIGHT):
        row = bytearray([0])  # filter type: none
        for px in range(WIDTH):
            alpha = round(coverage(px, py) * 255)
            row += bytes(PEARL + (alpha,)) if alpha > 0 else bytes(4)
        rows.append(bytes(row))
    return b"".join(rows)


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def png(pixels):
    header = struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(pixels, 9)) + chunk(b"IEND", b""))


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "velto", "assets", "quorvin-b.png")
    with open(out, "wb") as f:
        f.write(png(render()))
    print(out)


if __name__ == "__main__":
    main()
