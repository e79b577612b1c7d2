"""Writes PNG files with exactly the colour type a skin needs.

Pillow writes the plain RGBA and RGB files. It cannot write interlaced
files, so palette images (with per-entry alpha) are written here, in
Adam7 order.
"""
import struct
import zlib

from PIL import Image

ADAM7 = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]


def _chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def palette_image(rgba):
    """Quantises an RGBA image to at most 256 entries that keep their alpha."""
    q = rgba.quantize(256, method=Image.Quantize.FASTOCTREE, dither=Image.Dither.NONE)
    entries = q.getpalette("RGBA") or []
    count = max(q.getdata()) + 1
    return q, [tuple(entries[i * 4:i * 4 + 4]) for i in range(count)]


def write_palette_interlaced(rgba, path):
    q, entries = palette_image(rgba)
    w, h = q.size
    px = q.load()
    raw = bytearray()
    for (x0, y0, dx, dy) in ADAM7:
        xs = range(x0, w, dx)
        if not xs:
            continue
        for y in range(y0, h, dy):
            raw.append(0)  # filter: none
            raw.extend(px[x, y] for x in xs)
    ihdr = struct.pack(">IIBBBBB", w, h, 8, 3, 0, 0, 1)
    plte = b"".join(bytes(e[:3]) for e in entries)
    trns = bytes(e[3] for e in entries)
    data = (b"\x89PNG\r\n\x1a\n" + _chunk(b"IHDR", ihdr) + _chunk(b"PLTE", plte) + _chunk(b"tRNS", trns)
            + _chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + _chunk(b"IEND", b""))
    with open(path, "wb") as f:
        f.write(data)


def save(img, mode, path):
    if mode == "P":
        write_palette_interlaced(img.convert("RGBA"), path)
    else:
        img.convert(mode).save(path, "PNG", optimize=True)
