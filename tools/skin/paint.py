"""Drawing primitives: oversampled shape masks, gradients, compositing, text.

Painters work in 96-DPI units. A scale factor (set_scale) makes every
primitive draw at 1.5x or 2x: canvases and masks take the scaled size,
shapes are rasterised at it, text is set at the scaled size and one-pixel
lines become round(k)-pixel lines. Nothing is drawn at 1x and resampled.
"""
import math

from PIL import Image, ImageChops, ImageDraw, ImageFilter

import strokefont

SS = 4  # oversampling of shape masks

K = 1.0  # pixels per 96-DPI unit


def set_scale(k):
    global K
    K = float(k)


def S(v):
    """A 96-DPI length in pixels: v * k rounded half away from zero."""
    n = math.floor(abs(v) * K + 0.5)
    return int(n if v >= 0 else -n)


def size96(img):
    """The 96-DPI size a canvas was made for (exact: |S(v) - v*k| <= 0.5)."""
    return int(round(img.size[0] / K)), int(round(img.size[1] / K))


def new(mode, size, colour=0):
    """A canvas of `size` 96-DPI units."""
    return Image.new(mode, (S(size[0]), S(size[1])), colour)


def paste(canvas, img, at=(0, 0)):
    """Pastes img (pixels) with its top-left at the 96-DPI point `at`."""
    canvas.paste(img, (S(at[0]), S(at[1])))


def composite(canvas, img, at=(0, 0)):
    canvas.alpha_composite(img, dest=(S(at[0]), S(at[1])))


def mask(w, h, draw, ss=SS):
    """An 'L' mask of w x h units; `draw(d, s)` draws white shapes with coordinates times s.

    The shapes are rasterised ss times finer than the scaled size and averaged
    down to it; the scaled cell is filled edge to edge.
    """
    s = ss * K
    if s == int(s):
        s = int(s)
    big = Image.new("L", (int(math.ceil(w * s - 1e-9)), int(math.ceil(h * s - 1e-9))), 0)
    draw(ImageDraw.Draw(big), s)
    return big.resize((S(w), S(h)), Image.BOX)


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
    """RGBA image of w x h units filled with a linear gradient; stops are (t, colour) with t in 0..1."""
    return ramp(S(w), S(h), stops, vertical)


def ramp(w, h, stops, vertical=True):
    """A linear gradient of w x h pixels."""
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


def fill(canvas, m, paint, at=(0, 0)):
    """Composites `paint` (a colour or an RGBA image the size of m) through mask m onto canvas."""
    if isinstance(paint, tuple):
        layer = Image.new("RGBA", m.size, rgba(paint))
    else:
        layer = paint.copy()
    a = layer.getchannel("A")
    layer.putalpha(ImageChops.multiply(a, m))
    canvas.alpha_composite(layer, dest=(S(at[0]), S(at[1])))


def glow(m, radius, strength=1.0):
    """A soft copy of mask m, blurred by `radius` units."""
    g = m.filter(ImageFilter.GaussianBlur(radius * K))
    if strength != 1.0:
        g = g.point(lambda v: min(255, int(v * strength)))
    return g


def shifted(m, dx, dy):
    out = Image.new("L", m.size, 0)
    out.paste(m, (S(dx), S(dy)))
    return out


def line(canvas, p0, p1, colour, width=1.0):
    w, h = size96(canvas)

    def d(dr, s):
        dr.line([(p0[0] * s, p0[1] * s), (p1[0] * s, p1[1] * s)], fill=255, width=max(1, int(round(width * s))))
    fill(canvas, mask(w, h, d), colour)


def _band(canvas, x0, y0, x1, y1, colour):
    """Composites a pixel rectangle [x0, x1) x [y0, y1) of colour."""
    if x1 <= x0 or y1 <= y0:
        return
    layer = Image.new("RGBA", canvas.size, (0, 0, 0, 0))
    ImageDraw.Draw(layer).rectangle((x0, y0, x1 - 1, y1 - 1), fill=rgba(colour))
    canvas.alpha_composite(layer)


def hline(canvas, x0, x1, y, colour):
    """A crisp one-unit horizontal line, round(k) pixels thick (colours may be translucent)."""
    _band(canvas, S(x0), S(y), S(x1), S(y) + S(1), colour)


def vline(canvas, x, y0, y1, colour):
    _band(canvas, S(x), S(y0), S(x) + S(1), S(y1), colour)


def text(canvas, s, x, y, size, paint, weight=0.09, spacing=0.0, shadow=None, halo=None, centre=False):
    """Draws stroke text with its em box's top-left at (x, y), or centred on (x, y).

    paint: colour, or (top colour, bottom colour) for a vertical gradient.
    shadow: (dx, dy, colour) drawn below the text; halo: (radius, colour) soft glow.
    """
    size, spacing, x, y = size * K, spacing * K, x * K, y * K  # set at the scaled size, in pixels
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
        g.paste(ramp(canvas.size[0], int(math.ceil(size)), [(0, top), (1, bottom)]), (0, int(round(y))))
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
