"""The client's icon (resource 5): the emblem on a round night-blue badge."""
import io
import math
import struct

from PIL import Image

import paint as p
import theme as t


def render(size):
    """One icon image of size x size, drawn for that size (not scaled down)."""
    img = Image.new("RGBA", (size, size), (0, 0, 0, 0))
    rim = max(1.0, size / 16.0)
    disc = p.ellipse_mask(size, size, (0.5, 0.5, size - 0.5, size - 0.5))
    p.fill(img, disc, p.gradient(size, size, [(0, t.GOLD_PALE), (0.5, t.GOLD), (1, t.GOLD_DEEP)]))
    inner = p.ellipse_mask(size, size, (0.5 + rim, 0.5 + rim, size - 0.5 - rim, size - 0.5 - rim))
    p.fill(img, inner, p.gradient(size, size, [(0, (60, 94, 160)), (0.6, t.NAVY), (1, t.NAVY_DEEP)]))
    if size >= 32:
        t.crest(img, size / 2.0, size * 0.19, size * 0.62 / 108.0, wings=False)
    else:
        # small sizes: the star alone, bold enough to read
        c = size / 2.0
        star = []
        for k in range(8):
            r = size * (0.36 if k % 2 == 0 else 0.11)
            a = math.pi / 4 * k - math.pi / 2
            star.append((c + math.cos(a) * r, c + math.sin(a) * r))
        p.fill(img, p.polygon_mask(size, size, star), p.gradient(size, size, [(0, t.GOLD_PALE), (1, t.GOLD)]))
    return img


def bmp_entry(img):
    """A 32-bit DIB icon entry (with an all-visible AND mask: the alpha decides)."""
    w, h = img.size
    header = struct.pack("<IiiHHIIiiII", 40, w, h * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    px = img.load()
    pixels = b"".join(bytes((px[x, y][2], px[x, y][1], px[x, y][0], px[x, y][3]))
                      for y in reversed(range(h)) for x in range(w))
    mask = bytes(((w + 31) // 32) * 4 * h)
    return header + pixels + mask


def png_entry(img):
    out = io.BytesIO()
    img.save(out, "PNG", optimize=True)
    return out.getvalue()


def write(path, sizes=(16, 24, 32, 48, 256)):
    images = [(s, png_entry(render(s)) if s >= 256 else bmp_entry(render(s))) for s in sizes]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for s, data in images:
        out += struct.pack("<BBBBHHII", s % 256, s % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    with open(path, "wb") as f:
        f.write(out + b"".join(d for _, d in images))
