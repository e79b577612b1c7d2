"""The client's look: one palette and the shared parts every skin is made of."""
import math

from PIL import Image, ImageChops

import paint as p

# Night-blue panels, gold trim, warm accents.
INK = (8, 12, 24)
NAVY_DEEP = (12, 19, 36)
NAVY = (24, 38, 68)
NAVY_LIGHT = (44, 68, 114)
STEEL = (86, 112, 158)
GOLD_PALE = (255, 238, 178)
GOLD = (232, 190, 96)
GOLD_DEEP = (176, 126, 46)
BRONZE = (112, 78, 30)
CREAM = (250, 244, 226)
RED = (214, 62, 50)
RED_DEEP = (150, 28, 24)
VIOLET = (104, 56, 156)
VIOLET_DEEP = (52, 22, 92)
WHITE = (255, 255, 255)

TEXT_GOLD = (GOLD_PALE, (236, 184, 82))  # gradient for captions on dark faces
TEXT_DARK = (70, 38, 8)


def caption_colour(y):
    """Colour of the game window's title band at row y (it continues below row 30 in the buttons)."""
    stops = [(0, (40, 60, 102)), (6, (30, 46, 80)), (30, (10, 15, 28))]
    if y >= 30:
        return (10, 15, 28)
    for (y0, c0), (y1, c1) in zip(stops, stops[1:]):
        if y <= y1:
            return p.mix(c0, c1, (y - y0) / float(y1 - y0))
    return stops[-1][1]


def band_rows(colour_at, w, y0, y1):
    """RGBA rows y0..y1 (units) of a band whose colour is a function of the window row.

    The rows are sampled at the centres of the scaled pixel rows counted from
    the window's top, so that pieces of the band cut for different images meet.
    """
    top = p.S(y0)
    n = p.S(y1 - y0)
    img = Image.new("RGBA", (1, n))
    for i in range(n):
        img.putpixel((0, i), p.rgba(colour_at((top + i + 0.5) / p.K - 0.5)))
    return img.resize((p.S(w), n), Image.NEAREST)


def caption_band(w, y0, y1):
    """RGBA rows y0..y1 of the title band."""
    return band_rows(caption_colour, w, y0, y1)


def tab_colour(y):
    """Colour of the main face's link bar at window row y (the link buttons continue it)."""
    t = min(1.0, max(0.0, (y - 152) / 48.0))
    return p.mix((36, 56, 96), (16, 26, 48), math.sqrt(t))


def tab_band(w, y0, y1):
    return band_rows(tab_colour, w, y0, y1)


def pill(w, h, box, radius, state, kind="navy"):
    """A small push button face (no caption) on a transparent cell."""
    x0, y0, x1, y1 = box
    img = p.new("RGBA", (w, h), (0, 0, 0, 0))
    outer = p.rrect_mask(w, h, box, radius)
    inner = p.rrect_mask(w, h, (x0 + 1, y0 + 1, x1 - 1, y1 - 1), max(0, radius - 1))
    bh = y1 - y0
    faces = {
        "navy": [(0, (52, 78, 128)), (0.5, (30, 48, 86)), (1, (18, 28, 52))],
        "teal": [(0, (30, 102, 110)), (0.5, (18, 70, 80)), (1, (10, 44, 52))],
        "red": [(0, (236, 108, 70)), (0.5, (196, 56, 36)), (1, (138, 26, 18))],
        "violet": [(0, (140, 84, 196)), (0.5, (98, 52, 150)), (1, (58, 24, 100))],
        "gold": [(0, (255, 236, 160)), (0.5, (240, 196, 98)), (1, (196, 138, 48))],
        "light": [(0, (255, 255, 255)), (1, (222, 230, 240))],
    }
    border = {"navy": GOLD_DEEP, "teal": (96, 170, 160), "red": (255, 196, 120), "violet": GOLD,
              "gold": (255, 246, 206), "light": (150, 164, 186)}[kind]
    stops = faces[kind]
    if state == 2:
        stops = [(t, p.mix(c, INK, 0.25)) for t, c in stops]
    face = p.new("RGBA", (w, h), (0, 0, 0, 0))
    p.paste(face, p.gradient(x1 - x0, bh, stops), (x0, y0))
    p.fill(img, outer, p.rgba(border, 235))
    p.fill(img, inner, face)
    # glassy top highlight
    hi = p.rrect_mask(w, h, (x0 + 2, y0 + 1, x1 - 2, y0 + bh // 2), max(0, radius - 2))
    p.fill(img, hi, (255, 255, 255, 34 if kind != "light" else 90))
    return img


def text_button(w, h, caption, state, size=13, kind="navy", left=None, spacing=0.6):
    """A title-bar push button cell with a caption; hover turns it gold."""
    look = kind if state == 0 else "gold"
    img = pill(w, h, (0, 0, w, h), h / 2.0 - 1, state, look)
    cx = w / 2.0 if left is None else left + p.strokefont.text_width(caption, size, spacing) / 2.0
    cy = h / 2.0 + 0.5
    if state == 0:
        p.text(img, caption, cx, cy, size, TEXT_GOLD, spacing=spacing, shadow=(0, 1, (0, 0, 0, 170)), centre=True)
    else:
        p.text(img, caption, cx, cy, size, TEXT_DARK, spacing=spacing, shadow=(0, 1, (255, 250, 220, 150)),
               centre=True)
    return img


def close_cross(img, box, colour, width=1.4):
    x0, y0, x1, y1 = box
    p.line(img, (x0, y0), (x1, y1), colour, width)
    p.line(img, (x1, y0), (x0, y1), colour, width)


def crest(canvas, cx, top, scale, wings=True, clip=None):
    """The game's emblem: a gold-rimmed shield with a star, optionally winged.

    clip: a mask that bounds its shadows (over a transparent background a
    soft shadow would only show as a dark halo where alpha is not blended).
    """
    w, h = p.size96(canvas)

    def shade(m):
        return m if clip is None else ImageChops.multiply(m, clip)

    def pts(poly):
        return [(cx + x * scale, top + y * scale) for x, y in poly]

    if wings:
        for side in (-1, 1):
            feathers = []
            for i, (reach, drop) in enumerate([(150, 20), (128, 36), (104, 50), (80, 62)]):
                feathers.append([(side * 34, 30 + i * 10), (side * reach, drop), (side * (reach - 26), drop + 14),
                                 (side * 34, 44 + i * 12)])
            for f in feathers:
                m = p.polygon_mask(w, h, pts(f))
                p.fill(canvas, shade(p.glow(m, 3 * scale)), (0, 0, 0, 90))
                p.fill(canvas, m, p.gradient(w, h, [(0, GOLD_PALE), (0.5, GOLD), (1, GOLD_DEEP)]))
                edge = p.ring(m, p.polygon_mask(w, h, pts([(x * 0.98, y + 1.5) for x, y in f])))
                p.fill(canvas, edge, (90, 60, 20, 180))
    shield = [(0, 0), (40, 16), (40, 70), (0, 108), (-40, 70), (-40, 16)]
    inner = [(0, 8), (32, 21), (32, 66), (0, 98), (-32, 66), (-32, 21)]
    outer_m = p.polygon_mask(w, h, pts(shield))
    inner_m = p.polygon_mask(w, h, pts(inner))
    p.fill(canvas, shade(p.glow(outer_m, 6 * scale)), (0, 0, 0, 140))
    # the rows the shield covers, in pixels
    y0 = int(top * p.K)
    y1 = int((top + 108 * scale) * p.K) + 1
    gold = Image.new("RGBA", canvas.size, (0, 0, 0, 0))
    gold.paste(p.ramp(canvas.size[0], y1 - y0, [(0, GOLD_PALE), (0.45, GOLD), (1, BRONZE)]), (0, y0))
    p.fill(canvas, outer_m, gold)
    blue = Image.new("RGBA", canvas.size, (0, 0, 0, 0))
    blue.paste(p.ramp(canvas.size[0], y1 - y0, [(0, (60, 94, 160)), (0.6, (22, 38, 76)), (1, (10, 18, 38))]),
               (0, y0))
    p.fill(canvas, inner_m, blue)
    # the star
    star = []
    for i in range(8):
        r = 26 if i % 2 == 0 else 7
        a = math.pi / 4 * i - math.pi / 2
        star.append((math.cos(a) * r, 50 + math.sin(a) * r * 1.15))
    sm = p.polygon_mask(w, h, pts(star))
    p.fill(canvas, p.glow(sm, 4 * scale), (255, 220, 120, 200))
    p.fill(canvas, sm, gold)
    gem = p.ellipse_mask(w, h, (cx - 5 * scale, top + 45 * scale, cx + 5 * scale, top + 55 * scale))
    p.fill(canvas, gem, (196, 40, 40))
    p.fill(canvas, p.ellipse_mask(w, h, (cx - 3 * scale, top + 46 * scale, cx + 0.5 * scale, top + 49.5 * scale)),
           (255, 200, 190, 200))
