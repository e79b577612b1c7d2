#!/usr/bin/env python3
"""Draws the client's icon (resource 5) as a multi-size .ico from code."""
import math
import struct
import sys


def render(size):
    """Returns rows of (r, g, b, a) for a round gold-rimmed emblem."""
    rows = []
    c = (size - 1) / 2.0
    outer = size / 2.0 - 0.5
    for y in range(size):
        row = []
        for x in range(size):
            dx, dy = x - c, y - c
            d = math.hypot(dx, dy)
            if d > outer + 0.5:
                row.append((0, 0, 0, 0))
                continue
            edge = max(0.0, min(1.0, outer + 0.5 - d))
            if d > outer - max(1.5, size / 12):
                col = (226, 182, 74)  # rim
            else:
                t = (dy / outer + 1) / 2
                col = (int(40 + 30 * (1 - t)), int(70 + 60 * (1 - t)), int(140 + 80 * (1 - t)))
                # a diamond "gem" in the middle
                if abs(dx) + abs(dy) < outer * 0.55:
                    g = 1 - (abs(dx) + abs(dy)) / (outer * 0.55)
                    col = (int(200 + 55 * g), int(150 + 90 * g), int(60 + 60 * g))
            row.append((*col, int(255 * edge)))
        rows.append(row)
    return rows


def bmp_entry(size):
    rows = render(size)
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = b''.join(bytes((b, g, r, a)) for row in reversed(rows) for (r, g, b, a) in row)
    mask_row = ((size + 31) // 32) * 4
    mask = bytes(mask_row * size)
    return header + pixels + mask


def main(path):
    sizes = [16, 32, 48]
    images = [bmp_entry(s) for s in sizes]
    out = struct.pack('<HHH', 0, 1, len(sizes))
    offset = 6 + 16 * len(sizes)
    for s, img in zip(sizes, images):
        out += struct.pack('<BBBBHHII', s % 256, s % 256, 0, 0, 1, 32, len(img), offset)
        offset += len(img)
    with open(path, 'wb') as f:
        f.write(out + b''.join(images))


if __name__ == '__main__':
    main(sys.argv[1])
