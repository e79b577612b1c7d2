"""Every PNG skin of the client, drawn from code.

Each entry of SKINS maps a resource id to (mode, painter); the painter
returns the finished image, whose size and cell layout the windows rely on.
mode: "RGBA", "RGB" (opaque) or "P" (palette, written interlaced).
"""
import math

from PIL import ImageChops

import paint as p
import theme as t
from theme import GOLD, GOLD_DEEP, GOLD_PALE, INK, NAVY, NAVY_DEEP, NAVY_LIGHT, RED, WHITE

# ---------------------------------------------------------------- title bar


def caption_strip():
    """107: the game window's frame, a title band over a transparent body."""
    img = p.new("RGBA", (800, 500), (0, 0, 0, 0))
    p.paste(img, t.caption_band(800, 0, 30), (0, 0))
    p.hline(img, 0, 800, 0, (120, 150, 200, 140))
    p.hline(img, 0, 800, 1, (255, 255, 255, 22))
    return img


def sys_button(glyph, state):
    """25 x 25 cell of a title-bar button; opaque, it carries its piece of the title band."""
    img = p.new("RGBA", (25, 25))
    p.paste(img, t.caption_band(25, 7, 32), (0, 0))
    if state:
        kind = "red" if glyph == "close" else "navy"
        plate = t.pill(25, 25, (1, 1, 24, 24), 4, state, kind)
        if kind == "navy":
            lift = p.rrect_mask(25, 25, (2, 2, 23, 23), 3)
            p.fill(plate, lift, (110, 150, 220, 60 if state == 1 else 0))
        img.alpha_composite(plate)
    dy = 1 if state == 2 else 0
    colour = (235, 222, 186) if state == 0 else (255, 250, 235)
    if glyph == "min":
        p.fill(img, p.mask(25, 25, lambda d, s: d.rectangle((7 * s, (16 + dy) * s, 18 * s, (18 + dy) * s - 1),
                                                             fill=255)), colour)
    elif glyph == "max":
        outer = p.mask(25, 25, lambda d, s: d.rectangle((7 * s, (7 + dy) * s, 18 * s, (18 + dy) * s), fill=255))
        inner = p.mask(25, 25, lambda d, s: d.rectangle((8.5 * s, (9.5 + dy) * s, 16.5 * s, (16.5 + dy) * s),
                                                         fill=255))
        p.fill(img, p.ring(outer, inner), colour)
    elif glyph == "restore":
        def box(x, y, w):
            o = p.mask(25, 25, lambda d, s: d.rectangle((x * s, (y + dy) * s, (x + w) * s, (y + w + dy) * s),
                                                         fill=255))
            i = p.mask(25, 25, lambda d, s: d.rectangle(((x + 1.4) * s, (y + 2.4 + dy) * s, (x + w - 1.4) * s,
                                                         (y + w - 1.4 + dy) * s), fill=255))
            return o, i
        o1, i1 = box(9.5, 6.5, 8.5)
        o2, i2 = box(6.5, 9.5, 8.5)
        back = ImageChops.subtract(p.ring(o1, i1), o2)
        p.fill(img, back, colour)
        p.fill(img, p.ring(o2, i2), colour)
    else:
        t.close_cross(img, (7.5, 7.5 + dy, 17.5, 17.5 + dy), colour, 1.6)
    return img.convert("RGB")


def sys_strip(glyph):
    return p.strip([sys_button(glyph, s) for s in range(3)], vertical=False)


def title_text_button(caption, width, state, kind="navy", size=13, left=None):
    return t.text_button(width, 22, caption, state, size=size, kind=kind, left=left)


def cleaning_button(state):
    """102: the clear-cache button while cleaning runs; the spinner turns at (4, 4)."""
    img = t.pill(75, 22, (0, 0, 75, 22), 10, 0, "teal" if state == 0 else "gold")
    well = p.ellipse_mask(75, 22, (3, 3, 21, 21))
    p.fill(img, well, (0, 0, 0, 90) if state == 0 else (90, 50, 10, 70))
    look = t.TEXT_GOLD if state == 0 else t.TEXT_DARK
    shade = (0, 0, 0, 170) if state == 0 else (255, 250, 220, 150)
    p.text(img, "正在清理", 22, 5, 12, look, spacing=0.4, shadow=(0, 1, shade))
    return img


def spinner():
    """115: eight frames of a ring of dots, the bright head turning clockwise."""
    frames = []
    for f in range(8):
        img = p.new("RGBA", (16, 16), (0, 0, 0, 0))
        for i in range(8):
            age = (f - i) % 8
            a = math.pi / 4 * i - math.pi / 2
            x, y = 8 + math.cos(a) * 5.3, 8 + math.sin(a) * 5.3
            r = 2.2 - age * 0.12
            alpha = int(255 * (1.0 - age / 8.5) ** 1.5) if age < 8 else 0
            colour = p.mix(GOLD_PALE, GOLD_DEEP, age / 7.0)
            m = p.ellipse_mask(16, 16, (x - r, y - r, x + r, y + r))
            p.fill(img, m, (colour[0], colour[1], colour[2], alpha))
        frames.append(img)
    return p.strip(frames, vertical=False)


def logo():
    """108: the emblem at the left of the game window's title band."""
    img = p.new("RGBA", (48, 29), (0, 0, 0, 0))
    for side in (-1, 1):
        for i, (reach, drop) in enumerate([(23, 5), (19, 9.5), (15, 13)]):
            f = [(24 + side * 6, 7 + i * 2.6), (24 + side * reach, drop), (24 + side * (reach - 4), drop + 3.5),
                 (24 + side * 6, 10 + i * 3)]
            m = p.polygon_mask(48, 29, f)
            p.fill(img, m, p.gradient(48, 29, [(0, GOLD_PALE), (0.6, GOLD), (1, GOLD_DEEP)]))
            p.fill(img, p.ring(m, p.polygon_mask(48, 29, [(x, y + 0.7) for x, y in f])), (90, 60, 20, 200))
    t.crest(img, 24, 0.5, 0.26, wings=False)
    return img


def trial_button(frame):
    """128: frames of the trial-account button; a light sweeps across the caption."""
    caption = "试玩账号" if frame < 5 else "点击激活"
    img = t.pill(136, 22, (0, 0, 136, 22), 10, 0, "red")
    # a small star badge on the left
    star = []
    for i in range(10):
        r = 6.2 if i % 2 == 0 else 2.6
        a = math.pi / 5 * i - math.pi / 2
        star.append((14 + math.cos(a) * r, 11.4 + math.sin(a) * r))
    pulse = 0.5 + 0.5 * math.cos(frame / 9.0 * 2 * math.pi)
    sm = p.polygon_mask(136, 22, star)
    p.fill(img, p.glow(sm, 2), (255, 230, 140, int(90 + 120 * pulse)))
    p.fill(img, sm, p.gradient(136, 22, [(0, GOLD_PALE), (1, GOLD)]))
    p.text(img, caption, 76, 11.5, 13, (WHITE, (255, 226, 170)), spacing=1.2,
           shadow=(0, 1, (90, 10, 0, 200)), centre=True)
    # the light sweep, masked to the button
    x = -30 + frame * 24
    band = p.polygon_mask(136, 22, [(x, 22), (x + 12, 0), (x + 26, 0), (x + 14, 22)])
    body = p.rrect_mask(136, 22, (1, 1, 135, 21), 9)
    p.fill(img, ImageChops.multiply(band, body), (255, 255, 255, 70))
    return img


def vip_button(hover):
    """151 (hover) and 152 (normal): the VIP customer-service button."""
    img = t.pill(75, 22, (0, 0, 75, 22), 10, 0, "gold" if hover else "violet")
    if hover:
        p.text(img, "VIP客服", 37.5, 11.5, 13, t.TEXT_DARK, spacing=0.5,
               shadow=(0, 1, (255, 250, 220, 150)), centre=True)
    else:
        p.text(img, "VIP客服", 37.5, 11.5, 13, t.TEXT_GOLD, spacing=0.5,
               shadow=(0, 1, (0, 0, 0, 170)), centre=True)
    return img


# ---------------------------------------------------------------- main window


FACE_W, FACE_H = 1132, 722
PANEL = (216, 96, 986, 652)
CONTENT = (274, 205, 928, 619)
CREST_X = 589  # the middle of the gap between the two link pairs
LINKS = [(322, "官方网站", "home"), (432, "客服中心", "service"), (636, "充值中心", "pay"), (757, "游戏论坛", "forum")]
CLOSE_AT = (942, 123)
MIN_AT = (904, 110)


def link_icon(img, kind, cx, cy, colour, accent):
    w, h = p.size96(img)
    if kind == "home":
        roof = p.polygon_mask(w, h, [(cx - 9, cy - 0.5), (cx, cy - 9), (cx + 9, cy - 0.5), (cx + 6.5, cy - 0.5),
                                     (cx, cy - 6), (cx - 6.5, cy - 0.5)])
        p.fill(img, roof, colour)
        body = p.mask(w, h, lambda d, s: d.rectangle(((cx - 6) * s, (cy - 1) * s, (cx + 6) * s, (cy + 8) * s),
                                                      fill=255))
        door = p.mask(w, h, lambda d, s: d.rectangle(((cx - 2) * s, (cy + 2.5) * s, (cx + 2) * s, (cy + 8) * s),
                                                      fill=255))
        p.fill(img, ImageChops.subtract(body, door), colour)
    elif kind == "pay":
        coin = p.ellipse_mask(w, h, (cx - 8.5, cy - 8.5, cx + 8.5, cy + 8.5))
        hole = p.ellipse_mask(w, h, (cx - 6.5, cy - 6.5, cx + 6.5, cy + 6.5))
        p.fill(img, p.ring(coin, hole), colour)
        diamond = p.polygon_mask(w, h, [(cx, cy - 4.5), (cx + 4, cy), (cx, cy + 4.5), (cx - 4, cy)])
        p.fill(img, diamond, accent)
    elif kind == "service":
        band = p.mask(w, h, lambda d, s: d.arc(((cx - 8) * s, (cy - 8) * s, (cx + 8) * s, (cy + 8) * s), 180, 360,
                                               fill=255, width=int(2 * s)))
        p.fill(img, band, colour)
        for side in (-1, 1):
            cup = p.mask(w, h, lambda d, s, side=side: d.rounded_rectangle(
                ((cx + side * 8 - 3) * s, (cy - 1) * s, (cx + side * 8 + 3) * s, (cy + 7) * s), radius=2 * s,
                fill=255))
            p.fill(img, cup, colour)
        mic = p.mask(w, h, lambda d, s: d.arc(((cx - 8) * s, (cy - 4) * s, (cx + 6) * s, (cy + 10) * s), 20, 110,
                                              fill=255, width=int(1.6 * s)))
        p.fill(img, mic, accent)
    else:
        b1 = p.rrect_mask(w, h, (cx - 9, cy - 8, cx + 4, cy + 2), 3)
        t1 = p.polygon_mask(w, h, [(cx - 6, cy + 1), (cx - 7, cy + 6), (cx - 2, cy + 1)])
        p.fill(img, ImageChops.lighter(b1, t1), colour)
        b2 = p.rrect_mask(w, h, (cx - 2, cy - 3, cx + 9, cy + 6), 3)
        t2 = p.polygon_mask(w, h, [(cx + 2, cy + 5), (cx + 7, cy + 9.5), (cx + 6, cy + 5)])
        p.fill(img, p.glow(ImageChops.lighter(b2, t2), 1), (0, 0, 0, 160))
        p.fill(img, ImageChops.lighter(b2, t2), accent)


def link_button(caption, kind, state):
    """110 x 40 cell of a link button; opaque, it continues the link bar of the face behind it."""
    img = p.new("RGBA", (110, 40))
    p.paste(img, t.tab_band(110, 156, 196), (0, 0))
    if state:
        plate = p.rrect_mask(110, 40, (3, 3, 107, 37), 6)
        p.fill(img, p.glow(plate, 3), (255, 210, 110, 90))
        p.fill(img, plate, p.gradient(110, 40, [(0, (72, 104, 164)), (0.55, (44, 70, 122)), (1, (30, 48, 88))]))
        p.fill(img, p.ring(plate, p.rrect_mask(110, 40, (4, 4, 106, 36), 5)), (255, 214, 120, 230))
        p.fill(img, p.rrect_mask(110, 40, (5, 4, 105, 18), 4), (255, 255, 255, 30))
        icon, accent, look = GOLD_PALE, (255, 120, 90), (WHITE, GOLD_PALE)
        shade = (20, 10, 0, 200)
    else:
        icon, accent, look = GOLD, (220, 90, 70), t.TEXT_GOLD
        shade = (0, 0, 0, 190)
    link_icon(img, kind, 18, 20, icon, accent)
    p.text(img, caption, 67.5, 20.5, 16, look, spacing=0.8, shadow=(0, 1, shade), centre=True)
    return img.convert("RGB")


def round_button(kind, state):
    """29 x 29 cell of the main window's round minimise and close buttons."""
    img = p.new("RGBA", (29, 29), (0, 0, 0, 0))
    ring = p.ellipse_mask(29, 29, (0.5, 0.5, 28.5, 28.5))
    ball = p.ellipse_mask(29, 29, (2, 2, 27, 27))
    rim = [(0, GOLD_PALE), (0.5, GOLD), (1, GOLD_DEEP)]
    if state == 1:
        rim = [(0, WHITE), (0.5, GOLD_PALE), (1, GOLD)]
    p.fill(img, ring, p.gradient(29, 29, rim))
    if kind == "close":
        stops = {0: [(0, (70, 44, 56)), (1, (28, 16, 26))], 1: [(0, (240, 110, 80)), (1, (170, 30, 24))],
                 2: [(0, (150, 30, 24)), (1, (100, 20, 16))]}[state]
    else:
        stops = {0: [(0, NAVY_LIGHT), (1, NAVY_DEEP)], 1: [(0, (96, 140, 212)), (1, (36, 62, 118))],
                 2: [(0, (20, 32, 60)), (1, (30, 48, 86))]}[state]
    p.fill(img, ball, p.gradient(29, 29, stops))
    shine = p.ellipse_mask(29, 29, (6, 3.5, 23, 13))
    p.fill(img, shine, (255, 255, 255, 40 if state != 2 else 12))
    dy = 1 if state == 2 else 0
    colour = GOLD_PALE if state == 0 else WHITE
    if kind == "close":
        t.close_cross(img, (10, 10 + dy, 19, 19 + dy), colour, 2.0)
    else:
        p.fill(img, p.rrect_mask(29, 29, (9, 14 + dy, 20, 16.4 + dy), 1), colour)
    return img


def lattice(w, h, step, colour):
    """A faint diamond lattice."""
    def d(dr, s):
        for k in range(-h, w + h, step):
            dr.line([(k * s, 0), ((k + h) * s, h * s)], fill=255, width=s)
            dr.line([(k * s, 0), ((k - h) * s, h * s)], fill=255, width=s)
    m = p.mask(w, h, d, ss=2)
    layer = p.new("RGBA", (w, h), (0, 0, 0, 0))
    p.fill(layer, m, colour)
    return layer


def diamond(canvas, cx, cy, r, colour):
    w, h = p.size96(canvas)
    p.fill(canvas, p.polygon_mask(w, h, [(cx, cy - r), (cx + r, cy), (cx, cy + r), (cx - r, cy)]), colour)


def main_face():
    """109: the main window's face; its alpha is the window's shape."""
    w, h = FACE_W, FACE_H
    x0, y0, x1, y1 = PANEL
    img = p.new("RGBA", (w, h), (0, 0, 0, 0))
    panel = p.rrect_mask(w, h, PANEL, 22)
    # No soft outer shadow: where the system shows layered windows without
    # blending (Wine on a plain X server) it would be a solid black halo.
    # A thin dark rim gives the panel its edge instead.
    p.fill(img, p.rrect_mask(w, h, (x0 - 1, y0 - 1, x1 + 1, y1 + 1), 23), (6, 8, 14, 255))
    body = p.new("RGBA", (w, h), (0, 0, 0, 0))
    p.paste(body, p.gradient(x1 - x0, y1 - y0, [(0, (34, 52, 90)), (0.22, (20, 32, 60)), (1, (10, 16, 32))]),
            (x0, y0))
    p.fill(img, panel, body)
    # lattice over the header, fading downwards
    lat = lattice(x1 - x0, 60, 18, (255, 220, 150, 16))
    fade = p.gradient(x1 - x0, 60, [(0, (0, 0, 0, 255)), (1, (0, 0, 0, 0))]).getchannel("A")
    lat.putalpha(ImageChops.multiply(lat.getchannel("A"), fade))
    holder = p.new("RGBA", (w, h), (0, 0, 0, 0))
    p.paste(holder, lat, (x0, y0))
    holder.putalpha(ImageChops.multiply(holder.getchannel("A"), panel))
    img.alpha_composite(holder)
    # link bar
    bar = p.new("RGBA", (w, h), (0, 0, 0, 0))
    p.paste(bar, t.tab_band(x1 - x0 - 8, 152, 200), (x0 + 4, 152))
    img.alpha_composite(bar)
    p.hline(img, x0 + 4, x1 - 4, 151, (0, 0, 0, 160))
    p.hline(img, x0 + 4, x1 - 4, 152, (200, 160, 80, 200))
    p.hline(img, x0 + 4, x1 - 4, 153, (255, 255, 255, 26))
    for lx in (322, 432, 542, 636, 746, 757, 867):
        p.vline(img, lx, 158, 194, (0, 0, 0, 120))
    p.vline(img, 432, 160, 192, (200, 160, 80, 120))
    # content frame: a recessed, gold-lined well around the page area
    cx0, cy0, cx1, cy1 = CONTENT
    well = p.rrect_mask(w, h, (cx0 - 8, cy0 - 6, cx1 + 8, cy1 + 8), 6)
    p.fill(img, well, (4, 6, 12, 255))
    p.fill(img, p.ring(well, p.rrect_mask(w, h, (cx0 - 7, cy0 - 5, cx1 + 7, cy1 + 7), 5)), (200, 160, 80, 210))
    p.fill(img, p.ring(p.rrect_mask(w, h, (cx0 - 3, cy0 - 2, cx1 + 3, cy1 + 3), 3),
                       p.rrect_mask(w, h, (cx0 - 1, cy0 - 1, cx1 + 1, cy1 + 1), 1)), (90, 70, 40, 200))
    page = p.new("RGBA", (w, h), (0, 0, 0, 0))
    p.paste(page, p.gradient(cx1 - cx0, cy1 - cy0, [(0, (22, 32, 54)), (1, (12, 18, 32))]), (cx0, cy0))
    p.fill(img, p.mask(w, h, lambda d, s: d.rectangle((cx0 * s, cy0 * s, cx1 * s - 1, cy1 * s - 1), fill=255)),
           page)
    # a faint emblem in the page area until the portal page shows
    mark = p.new("RGBA", (w, h), (0, 0, 0, 0))
    t.crest(mark, (cx0 + cx1) / 2.0, (cy0 + cy1) / 2.0 - 80, 1.5, wings=False)
    mark.putalpha(mark.getchannel("A").point(lambda v: v * 22 // 255))
    img.alpha_composite(mark)
    # footer ornament
    fy = 637
    p.hline(img, x0 + 60, (x0 + x1) // 2 - 16, fy, (200, 160, 80, 150))
    p.hline(img, (x0 + x1) // 2 + 16, x1 - 60, fy, (200, 160, 80, 150))
    diamond(img, (x0 + x1) / 2.0, fy + 0.5, 5, GOLD)
    diamond(img, (x0 + x1) / 2.0 - 22, fy + 0.5, 2.5, GOLD_DEEP)
    diamond(img, (x0 + x1) / 2.0 + 22, fy + 0.5, 2.5, GOLD_DEEP)
    # side rails
    for sx in (x0 + 22, x1 - 23):
        p.vline(img, sx, 230, 600, (200, 160, 80, 60))
        diamond(img, sx + 0.5, 226, 3, GOLD_DEEP)
        diamond(img, sx + 0.5, 604, 3, GOLD_DEEP)
    # gold border of the panel
    border = p.ring(panel, p.rrect_mask(w, h, (x0 + 3, y0 + 3, x1 - 3, y1 - 3), 19))
    p.fill(img, border, p.gradient(w, h, [(0, GOLD_PALE), (0.3, GOLD), (1, GOLD_DEEP)]))
    p.fill(img, p.ring(p.rrect_mask(w, h, (x0 + 3, y0 + 3, x1 - 3, y1 - 3), 19),
                       p.rrect_mask(w, h, (x0 + 5, y0 + 5, x1 - 5, y1 - 5), 17)), (0, 0, 0, 150))
    p.fill(img, p.ring(p.rrect_mask(w, h, (x0 + 7, y0 + 7, x1 - 7, y1 - 7), 15),
                       p.rrect_mask(w, h, (x0 + 8, y0 + 8, x1 - 8, y1 - 8), 14)), (230, 190, 100, 90))
    # sockets under the round title buttons
    for (bx, by) in (CLOSE_AT, MIN_AT):
        c = (bx + 14.5, by + 14.5)
        sock = p.ellipse_mask(w, h, (c[0] - 18, c[1] - 18, c[0] + 18, c[1] + 18))
        p.fill(img, p.glow(sock, 2), (0, 0, 0, 160))
        p.fill(img, sock, p.gradient(w, h, [(0, (6, 10, 20)), (1, (40, 60, 100))]))
        p.fill(img, p.ring(sock, p.ellipse_mask(w, h, (c[0] - 17, c[1] - 17, c[0] + 17, c[1] + 17))),
               (200, 160, 80, 200))
    # a jewel in the gap of the link bar, hanging from the crest's point
    p.vline(img, CREST_X, 160, 172, (200, 160, 80, 180))
    diamond(img, CREST_X + 0.5, 179, 7, (200, 160, 80))
    diamond(img, CREST_X + 0.5, 179, 5, (196, 40, 40))
    diamond(img, CREST_X - 1, 177, 1.6, (255, 200, 190, 200))
    p.vline(img, CREST_X, 186, 194, (200, 160, 80, 180))
    # the crest over the top edge
    t.crest(img, CREST_X, 22, 1.25, wings=True, clip=panel)
    return img


# ---------------------------------------------------------------- dialogs


def small_close(size, state, on_light=False):
    """Close-button cell of size x size: a cross, red plate on hover."""
    img = p.new("RGBA", (size, size), (0, 0, 0, 0))
    if state:
        plate = p.rrect_mask(size, size, (0, 0, size, size), 2)
        p.fill(img, plate, RED if state == 1 else t.RED_DEEP)
    colour = WHITE if state else ((60, 40, 20) if on_light else (220, 226, 236))
    m = 2.6 if size <= 11 else size * 0.3
    t.close_cross(img, (m, m, size - m, size - m), colour, 1.25)
    return img


def option_box(ticked):
    """12 x 12 cell for the settings dialog's radio buttons and check box."""
    img = p.new("RGBA", (12, 12), (0, 0, 0, 0))
    outer = p.rrect_mask(12, 12, (0, 0, 12, 12), 2.5)
    inner = p.rrect_mask(12, 12, (1, 1, 11, 11), 1.8)
    if ticked:
        p.fill(img, outer, (30, 50, 90))
        p.fill(img, inner, p.gradient(12, 12, [(0, (70, 104, 166)), (1, (30, 50, 92))]))
        tick = p.mask(12, 12, lambda d, s: d.line([(2.6 * s, 6.2 * s), (5 * s, 8.6 * s), (9.6 * s, 3.4 * s)],
                                                   fill=255, width=int(1.7 * s), joint="curve"))
        p.fill(img, tick, WHITE)
    else:
        p.fill(img, outer, (150, 164, 186))
        p.fill(img, inner, p.gradient(12, 12, [(0, (236, 240, 246)), (1, WHITE)]))
    return img


def dialog_button(w, h, caption, state, primary):
    """OK is a navy button with a gold caption, Cancel a light one; both turn gold under the mouse."""
    kind = "gold" if state else ("navy" if primary else "light")
    img = t.pill(w, h, (0, 0, w, h), 4, 2 if state == 2 else 0, kind)
    if state == 0 and primary:
        p.text(img, caption, w / 2.0, h / 2.0 + 0.5, 13, t.TEXT_GOLD, spacing=2.0,
               shadow=(0, 1, (0, 0, 0, 170)), centre=True)
    else:
        colour = t.TEXT_DARK if state else (46, 56, 74)
        p.text(img, caption, w / 2.0, h / 2.0 + 0.5, 13, colour, spacing=2.0, centre=True)
    return img


def dialog_caption(img, w, height):
    """The dark caption band shared by the dialogs, with the emblem at the left."""
    p.paste(img, p.gradient(w, height, [(0, (46, 70, 118)), (0.5, (28, 44, 80)), (1, (16, 26, 50))]), (0, 0))
    p.hline(img, 0, w, height - 1, GOLD_DEEP)
    p.hline(img, 0, w, 0, (110, 140, 196))
    t.crest(img, 17, 6.5, 0.19, wings=False)


def settings_frame():
    """141: frame of the settings dialog, cut into caption, side and bottom slices."""
    w, h = 340, 188
    img = p.new("RGBA", (w, h), (250, 250, 250, 255))
    dialog_caption(img, w, 33)
    # the 2-pixel border down the sides and along the bottom
    for x in (0, 1, w - 2, w - 1):
        p.vline(img, x, 33, h, (28, 44, 80))
    for y in (h - 2, h - 1):
        p.hline(img, 0, w, y, (28, 44, 80))
    return img.convert("RGB")


def boss_face():
    """130: face of the boss-key dialog; field at (134, 72)-(225, 94), OK at (239, 73)."""
    w, h = 355, 169
    img = p.new("RGBA", (w, h), NAVY_DEEP + (255,))
    p.paste(img, p.gradient(w, h, [(0, (26, 40, 72)), (1, (10, 16, 30))]), (0, 0))
    dialog_caption(img, w, 30)
    p.text(img, "老板键设置", 32, 8, 14, t.TEXT_GOLD, spacing=0.6, shadow=(0, 1, (0, 0, 0, 180)))
    # the inner panel
    panel = p.rrect_mask(w, h, (12, 44, 343, 157), 8)
    p.fill(img, panel, (255, 255, 255, 10))
    p.fill(img, p.ring(panel, p.rrect_mask(w, h, (13, 45, 342, 156), 7)), (200, 160, 80, 110))
    # the key-cap icon before the prompt
    cap = p.rrect_mask(w, h, (22, 72, 44, 94), 4)
    p.fill(img, cap, p.gradient(w, h, [(0, GOLD_PALE), (1, GOLD_DEEP)]))
    p.fill(img, p.rrect_mask(w, h, (25, 74, 41, 89), 3), p.gradient(w, h, [(0, (255, 246, 214)), (1, GOLD)]))
    p.text(img, "老", 27, 75, 12, (90, 50, 10))
    # the well around the hot-key field
    well = p.rrect_mask(w, h, (130, 68, 229, 98), 4)
    p.fill(img, well, (0, 0, 0, 140))
    p.fill(img, p.ring(well, p.rrect_mask(w, h, (131, 69, 228, 97), 3)), (200, 160, 80, 200))
    # a seat for the close button in the corner
    seat = p.rrect_mask(w, h, (340, -6, w + 6, 15), 5)
    p.fill(img, seat, (8, 12, 24, 255))
    p.fill(img, p.ring(seat, p.rrect_mask(w, h, (341, -6, w + 6, 14), 4)), (200, 160, 80, 160))
    # footer line
    p.hline(img, 30, w - 30, 128, (200, 160, 80, 70))
    diamond(img, w / 2.0, 128.5, 3, GOLD_DEEP)
    return img.convert("RGB")


# ---------------------------------------------------------------- VIP window


def vip_caption():
    """154: the VIP window's caption, light so that its black title reads well."""
    w, h = 818, 47
    img = p.new("RGBA", (w, h))
    p.paste(img, p.gradient(w, h, [(0, (255, 252, 240)), (0.55, (246, 232, 196)), (1, (226, 200, 140))]))
    p.hline(img, 0, w, 0, (255, 255, 255))
    p.hline(img, 0, w, h - 2, (196, 150, 70))
    p.hline(img, 0, w, h - 1, (150, 104, 40))
    # a quiet pattern towards the right
    lat = lattice(300, h, 14, (190, 150, 80, 26))
    fade = p.gradient(300, h, [(0, (0, 0, 0, 0)), (1, (0, 0, 0, 255))], vertical=False).getchannel("A")
    lat.putalpha(ImageChops.multiply(lat.getchannel("A"), fade))
    p.composite(img, lat, (w - 300, 0))
    return img


def vip_close(state):
    img = p.new("RGBA", (40, 20), (0, 0, 0, 0))
    if state:
        plate = p.rrect_mask(40, 20, (2, 0, 40, 20), 4)
        p.fill(img, plate, p.gradient(40, 20, [(0, (236, 96, 76)), (1, (180, 36, 30))] if state == 1 else
                                      [(0, (150, 30, 24)), (1, (120, 24, 20))]))
    colour = WHITE if state else (80, 52, 20)
    dy = 1 if state == 2 else 0
    t.close_cross(img, (16, 5 + dy, 26, 15 + dy), colour, 1.6)
    return img


def vip_icon():
    """156: a chat bubble under a crown; it is drawn squeezed to 22 x 26."""
    w, h = 39, 47
    img = p.new("RGBA", (w, h), (0, 0, 0, 0))
    bubble = p.rrect_mask(w, h, (2, 14, 37, 40), 9)
    tail = p.polygon_mask(w, h, [(8, 36), (6, 46), (17, 38)])
    shape = ImageChops.lighter(bubble, tail)
    p.fill(img, p.glow(shape, 1.5), (0, 0, 0, 90))
    p.fill(img, shape, p.gradient(w, h, [(0, (150, 96, 206)), (1, t.VIOLET_DEEP)]))
    for cx in (11, 19.5, 28):
        p.fill(img, p.ellipse_mask(w, h, (cx - 2.6, 24.4, cx + 2.6, 29.6)), GOLD_PALE)
    crown = p.polygon_mask(w, h, [(7, 13), (9, 3), (14.5, 8.5), (19.5, 1), (24.5, 8.5), (30, 3), (32, 13)])
    p.fill(img, crown, p.gradient(w, h, [(0, GOLD_PALE), (0.3, GOLD), (0.35, GOLD_DEEP)]))
    return img


# ---------------------------------------------------------------- kept, not drawn by any window


def fullscreen_button(state):
    img = t.pill(87, 23, (0, 0, 87, 23), 10, 0, "gold" if state else "navy")
    colour = t.TEXT_DARK if state else GOLD_PALE
    # four corner brackets: the usual sign for "fill the screen"
    for sx, sy in ((-1, -1), (1, -1), (-1, 1), (1, 1)):
        cx, cy = 43.5 + sx * 7, 11.5 + sy * 5
        p.line(img, (cx, cy), (cx - sx * 4, cy), colour, 1.5)
        p.line(img, (cx, cy), (cx, cy - sy * 3.5), colour, 1.5)
    return img


def plain_panel(w, h):
    img = p.new("RGBA", (w, h), (0, 0, 0, 0))
    body = p.rrect_mask(w, h, (0, 0, w, h), 10)
    p.fill(img, body, p.gradient(w, h, [(0, (34, 52, 90)), (0.2, (20, 32, 60)), (1, (10, 16, 32))]))
    p.fill(img, p.ring(body, p.rrect_mask(w, h, (2, 2, w - 2, h - 2), 8)),
           p.gradient(w, h, [(0, GOLD_PALE), (1, GOLD_DEEP)]))
    p.fill(img, p.ring(p.rrect_mask(w, h, (5, 5, w - 5, h - 5), 6), p.rrect_mask(w, h, (6, 6, w - 6, h - 6), 5)),
           (230, 190, 100, 70))
    return img


def round_arrow(state):
    img = p.new("RGBA", (20, 20), (0, 0, 0, 0))
    p.fill(img, p.ellipse_mask(20, 20, (0.5, 0.5, 19.5, 19.5)), GOLD if state else GOLD_DEEP)
    p.fill(img, p.ellipse_mask(20, 20, (1.8, 1.8, 18.2, 18.2)),
           p.gradient(20, 20, [(0, NAVY_LIGHT), (1, NAVY_DEEP)] if not state else [(0, (96, 140, 212)), (1, NAVY)]))
    p.fill(img, p.polygon_mask(20, 20, [(8, 5.5), (13.5, 10), (8, 14.5)]), GOLD_PALE if state else GOLD)
    return img


def page_dot(on):
    img = p.new("RGBA", (10, 10), (0, 0, 0, 0))
    p.fill(img, p.ellipse_mask(10, 10, (1, 1, 9, 9)), GOLD if on else (120, 130, 150, 200))
    if not on:
        p.fill(img, p.ellipse_mask(10, 10, (2.3, 2.3, 7.7, 7.7)), (30, 40, 60, 220))
    return img


def v(cells):
    return p.strip(cells, vertical=True)


def h(cells):
    return p.strip(cells, vertical=False)


SKINS = {
    101: ("RGBA", lambda: v([title_text_button("清除缓存", 75, s) for s in (0, 1)])),
    102: ("RGBA", lambda: v([cleaning_button(s) for s in (0, 1)])),
    103: ("RGB", lambda: sys_strip("close")),
    104: ("RGBA", lambda: v([round_button("close", s) for s in range(3)])),
    105: ("RGBA", lambda: v([fullscreen_button(s) for s in (0, 1)])),
    106: ("RGBA", lambda: v([title_text_button("老板键", 65, s) for s in (0, 1)])),
    107: ("RGBA", caption_strip),
    108: ("RGBA", logo),
    109: ("RGBA", main_face),
    110: ("RGB", lambda: sys_strip("max")),
    111: ("RGB", lambda: sys_strip("min")),
    112: ("RGBA", lambda: v([round_button("min", s) for s in range(3)])),
    113: ("RGBA", lambda: v([title_text_button("选服", 65, s) for s in (0, 1)])),
    114: ("RGB", lambda: sys_strip("restore")),
    115: ("RGBA", spinner),
    121: ("RGB", lambda: v([link_button("游戏论坛", "forum", s) for s in (0, 1)])),
    122: ("RGB", lambda: v([link_button("充值中心", "pay", s) for s in (0, 1)])),
    123: ("RGB", lambda: v([link_button("客服中心", "service", s) for s in (0, 1)])),
    124: ("RGB", lambda: v([link_button("官方网站", "home", s) for s in (0, 1)])),
    127: ("RGBA", lambda: v([small_close(11, s) for s in range(3)])),
    128: ("RGBA", lambda: v([trial_button(f) for f in range(9)])),
    129: ("P", lambda: v([dialog_button(60, 21, "确定", s, True) for s in (0, 1)])),
    130: ("RGB", boss_face),
    137: ("RGBA", lambda: v([dialog_button(70, 24, "取消", s, False) for s in (0, 1)])),
    138: ("RGBA", lambda: h([option_box(False), option_box(True)])),
    139: ("RGBA", lambda: v([small_close(10, s) for s in range(3)])),
    141: ("RGB", settings_frame),
    145: ("RGBA", lambda: plain_panel(628, 437)),
    146: ("RGBA", lambda: v([round_arrow(s) for s in (0, 1)])),
    148: ("RGBA", lambda: plain_panel(280, 102)),
    149: ("RGBA", lambda: h([page_dot(False), page_dot(True)])),
    150: ("RGBA", lambda: v([t.pill(77, 27, (0, 0, 77, 27), 12, 0, k) for k in ("navy", "gold")])),
    151: ("RGBA", lambda: vip_button(True)),
    152: ("RGBA", lambda: vip_button(False)),
    154: ("RGBA", vip_caption),
    155: ("RGBA", lambda: v([vip_close(s) for s in range(3)])),
    156: ("RGBA", vip_icon),
    160: ("RGBA", lambda: v([title_text_button("扫码支付", 75, s) for s in (0, 1)])),
}

# Size of every image at 96 DPI, as the windows expect it.
SIZES = {
    101: (75, 44), 102: (75, 44), 103: (75, 25), 104: (29, 87), 105: (87, 46), 106: (65, 44), 107: (800, 500),
    108: (48, 29), 109: (1132, 722), 110: (75, 25), 111: (75, 25), 112: (29, 87), 113: (65, 44), 114: (75, 25),
    115: (128, 16), 121: (110, 80), 122: (110, 80), 123: (110, 80), 124: (110, 80), 127: (11, 33), 128: (136, 198),
    129: (60, 42), 130: (355, 169), 137: (70, 48), 138: (24, 12), 139: (10, 30), 141: (340, 188), 145: (628, 437),
    146: (20, 40), 148: (280, 102), 149: (20, 10), 150: (77, 54), 151: (75, 22), 152: (75, 22), 154: (818, 47),
    155: (40, 60), 156: (39, 47), 160: (75, 44),
}

# State strips: (cells, "v" stacked or "h" side by side). At another scale a
# strip is scaled per cell: n cells of the scaled cell size.
CELLS = {
    101: (2, "v"), 102: (2, "v"), 103: (3, "h"), 104: (3, "v"), 105: (2, "v"), 106: (2, "v"), 110: (3, "h"),
    111: (3, "h"), 112: (3, "v"), 113: (2, "v"), 114: (3, "h"), 115: (8, "h"), 121: (2, "v"), 122: (2, "v"),
    123: (2, "v"), 124: (2, "v"), 127: (3, "v"), 128: (9, "v"), 129: (2, "v"), 137: (2, "v"), 138: (2, "h"),
    139: (3, "v"), 146: (2, "v"), 149: (2, "h"), 150: (2, "v"), 155: (3, "v"), 160: (2, "v"),
}


def scaled_size(rid):
    """The pixel size of skin rid at the current scale (paint.set_scale)."""
    w, h = SIZES[rid]
    n, way = CELLS.get(rid, (1, "v"))
    if way == "v":
        return p.S(w), n * p.S(h // n)
    return n * p.S(w // n), p.S(h)
