"""Drawing primitives: oversampled shape masks, gradients, compositing, text."""
import math

from PIL import Image, ImageChops, ImageDraw, ImageFilter

import strokefont

SS = 4  # oversampling of shape masks


def mask(w, h, draw, ss=SS):
    """An 'L' mask of w x h; `draw(d, s)` draws white shapes with coordinates times s."""
    big = Image.new("L", (w * ss, h * ss), 0)
    draw(ImageDraw.Draw(big), ss)
    return big.resize((w, h), Image.BOX)


def rrect_mask(w, h, box, radius, ss=SS):
    x0, y0, x1, y1 = box

    def d(dr, s):
        dr.rounded_rectangle((x0 * s, y0 * s, x1 * s - 1, y1 * s - 1), radius=radius * s, fill=255)
    return mask(w, h, d, ss)


def ellipse_mask(w, h, box, ss=SS):
    x0, y0, x1, y1 = box
    return mask(w, h, lambda dr, s: dr.ellipse((x0 * s, y0 * s, x1 * s - 1, y1 * s - 1), fill=255), ss)


def polygon_mask(w, h, points, ss=SS):
    return mask(w, h, lambda dr, s: dr.polygon([(x * s, y * s) for x, y in points], fill=255), ss)


def ring(outer, inner):
    """The part of mask `outer` that is not in `inner`."""
    return ImageChops.subtract(outer, inner)


def mix(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(len(a)))


def rgba(c, alpha=255):
    return c if len(c) == 4 else (c[0], c[1], c[2], alpha)


def gradient(w, h, stops, vertical=True):
    """RGBA image filled with a linear gradient; stops are (t, colour) with t in 0..1."""
    n = h if vertical else w
    stops = [(t, rgba(c)) for t, c in stops]
    line = Image.new("RGBA", (1, n) if vertical else (n, 1))
    px = line.load()
    for i in range(n):
        t = (i + 0.5) / n
        for k in range(len(stops) - 1):
            t0, c0 = stops[k]
            t1, c1 = stops[k + 1]
            if t <= t1 or k == len(stops) - 2:
                f = 0.0 if t1 == t0 else min(1.0, max(0.0, (t - t0) / (t1 - t0)))
                c = mix(c0, c1, f)
                break
        px[(0, i) if vertical else (i, 0)] = c
    return line.resize((w, h), Image.NEAREST)


def radial(w, h, cx, cy, r, inner, outer):
    """RGBA image with a radial gradient from `inner` at (cx, cy) to `outer` at radius r."""
    img = Image.new("RGBA", (w, h))
    px = img.load()
    inner, outer = rgba(inner), rgba(outer)
    for y in range(h):
        for x in range(w):
            t = min(1.0, math.hypot(x + 0.5 - cx, y + 0.5 - cy) / r)
            px[x, y] = mix(inner, outer, t)
    return img


def fill(canvas, m, paint, at=(0, 0)):
    """Composites `paint` (a colour or an RGBA image the size of m) through mask m onto canvas."""
    if isinstance(paint, tuple):
        layer = Image.new("RGBA", m.size, rgba(paint))
    else:
        layer = paint.copy()
    a = layer.getchannel("A")
    layer.putalpha(ImageChops.multiply(a, m))
    canvas.alpha_composite(layer, dest=at)


def glow(m, radius, strength=1.0):
    g = m.filter(ImageFilter.GaussianBlur(radius))
    if strength != 1.0:
        g = g.point(lambda v: min(255, int(v * strength)))
    return g


def shifted(m, dx, dy):
    out = Image.new("L", m.size, 0)
    out.paste(m, (dx, dy))
    return out


def line(canvas, p0, p1, colour, width=1.0):
    w, h = canvas.size

    def d(dr, s):
        dr.line([(p0[0] * s, p0[1] * s), (p1[0] * s, p1[1] * s)], fill=255, width=max(1, int(round(width * s))))
    fill(canvas, mask(w, h, d), colour)


def hline(canvas, x0, x1, y, colour):
    """A crisp one-pixel horizontal line (colours may be translucent)."""
    layer = Image.new("RGBA", canvas.size, (0, 0, 0, 0))
    ImageDraw.Draw(layer).line([(x0, y), (x1 - 1, y)], fill=rgba(colour))
    canvas.alpha_composite(layer)


def vline(canvas, x, y0, y1, colour):
    layer = Image.new("RGBA", canvas.size, (0, 0, 0, 0))
    ImageDraw.Draw(layer).line([(x, y0), (x, y1 - 1)], fill=rgba(colour))
    canvas.alpha_composite(layer)


def text(canvas, s, x, y, size, paint, weight=0.09, spacing=0.0, shadow=None, halo=None, centre=False):
    """Draws stroke text with its em box's top-left at (x, y), or centred on (x, y).

    paint: colour, or (top colour, bottom colour) for a vertical gradient.
    shadow: (dx, dy, colour) drawn below the text; halo: (radius, colour) soft glow.
    """
    m, (px, py) = strokefont.text_mask(s, size, weight=weight, spacing=spacing)
    if centre:
        tw = strokefont.text_width(s, size, spacing)
        x = x - tw / 2.0
        y = y - size / 2.0
    ox, oy = int(round(x)) - px, int(round(y)) - py
    full = Image.new("L", canvas.size, 0)
    full.paste(m, (ox, oy))
    if halo:
        fill(canvas, glow(full, halo[0], 2.0), halo[1])
    if shadow:
        fill(canvas, shifted(full, shadow[0], shadow[1]), shadow[2])
    if isinstance(paint, tuple) and len(paint) == 2 and isinstance(paint[0], tuple):
        top, bottom = paint
        g = Image.new("RGBA", canvas.size, (0, 0, 0, 0))
        g.paste(gradient(canvas.size[0], int(math.ceil(size)), [(0, top), (1, bottom)]), (0, int(round(y))))
        fill(canvas, full, g)
    else:
        fill(canvas, full, paint)


def strip(cells, vertical=True):
    """Joins equal cells into one state strip."""
    w, h = cells[0].size
    out = Image.new(cells[0].mode, (w, h * len(cells)) if vertical else (w * len(cells), h))
    for i, c in enumerate(cells):
        out.paste(c, (0, i * h) if vertical else (i * w, 0))
    return out
