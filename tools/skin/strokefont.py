"""Renders text from the stroke glyphs of glyphs.py.

Glyph points are mapped to the target pixel grid first; points on
horizontal and vertical segments are then snapped so that those strokes
fall on whole pixels (a simple form of hinting that keeps small captions
crisp). The strokes are drawn with round joints at OVERSAMPLE times the
target size and the coverage is averaged down, which gives even
anti-aliasing.
"""
import math

from PIL import Image, ImageDraw

from glyphs import ADVANCE, GLYPHS

OVERSAMPLE = 8
GRID = 16.0


def _parse(glyph):
    """Strokes as lists of (x, y, curved) points in grid units."""
    strokes = []
    for text in glyph.split(";"):
        points = []
        curved = False
        for token in text.split():
            if token.startswith("~"):
                curved = True
                token = token[1:]
                if not token:
                    continue
            x, y = (float(v) for v in token.split(","))
            if points and curved and not points[-1][2] and (x, y) == points[-1][:2]:
                points[-1] = (x, y, True)  # the polyline's last point starts the curve
                continue
            points.append((x, y, curved))
        if points:
            strokes.append(points)
    return strokes


def _catmull_rom(points, steps=10):
    """A curve through every point of `points` (at least two)."""
    if len(points) < 3:
        return list(points)
    pts = [points[0]] + list(points) + [points[-1]]
    out = []
    for i in range(1, len(pts) - 2):
        p0, p1, p2, p3 = pts[i - 1], pts[i], pts[i + 1], pts[i + 2]
        for s in range(steps):
            t = s / steps
            t2, t3 = t * t, t * t * t
            out.append(tuple(
                0.5 * (2 * p1[k] + (-p0[k] + p2[k]) * t + (2 * p0[k] - 5 * p1[k] + 4 * p2[k] - p3[k]) * t2
                       + (-p0[k] + 3 * p1[k] - 3 * p2[k] + p3[k]) * t3) for k in range(2)))
    out.append(points[-1])
    return out


def _snap(v, width):
    """Centre of a stroke of `width` pixels placed on whole pixels."""
    w = max(1, round(width))
    return math.floor(v - w / 2.0 + 0.5) + w / 2.0


def advance(ch):
    return ADVANCE.get(ch, GRID)


def text_width(text, size, spacing=0.0):
    """Width in pixels of `text` at `size` pixels per em."""
    k = size / GRID
    total = sum(advance(ch) * k for ch in text)
    return total + spacing * max(0, len(text) - 1)


def _glyph_paths(ch, ox, oy, size, width, hint):
    k = size / GRID
    if ch not in GLYPHS:
        raise KeyError(f"no stroke glyph for {ch!r}")
    paths = []
    for stroke in _parse(GLYPHS[ch]):
        pts = [[ox + x * k, oy + y * k, c] for (x, y, c) in stroke]
        if hint:
            snap_x = [False] * len(pts)
            snap_y = [False] * len(pts)
            for i in range(len(pts) - 1):
                a, b = pts[i], pts[i + 1]
                if b[2] and a[2]:
                    continue  # inside a curve
                if abs(a[1] - b[1]) < 1e-6:
                    snap_y[i] = snap_y[i + 1] = True
                if abs(a[0] - b[0]) < 1e-6:
                    snap_x[i] = snap_x[i + 1] = True
            for i, p in enumerate(pts):
                if snap_x[i]:
                    p[0] = _snap(p[0], width)
                if snap_y[i]:
                    p[1] = _snap(p[1], width)
        # Polyline part, then the smoothed curve part.
        line = [(p[0], p[1]) for p in pts if not p[2]]
        curve = [(p[0], p[1]) for p in pts if p[2]]
        path = line + (_catmull_rom(curve) if curve else [])
        paths.append(path)
    return paths


def text_mask(text, size, weight=0.09, spacing=0.0, hint=True, pad=2):
    """An 'L' mask holding `text`, and the offset of the text origin in it.

    size: pixels per em; weight: stroke width as a fraction of the em
    (never thinner than one pixel); spacing: extra pixels between glyphs.
    """
    width = max(1.0, size * weight)
    w = int(math.ceil(text_width(text, size, spacing))) + 2 * pad
    h = int(math.ceil(size)) + 2 * pad
    s = OVERSAMPLE
    big = Image.new("L", (w * s, h * s), 0)
    d = ImageDraw.Draw(big)
    r = width * s / 2.0
    x = float(pad)
    for ch in text:
        for path in _glyph_paths(ch, x, float(pad), size, width, hint):
            scaled = [(px * s, py * s) for (px, py) in path]
            if len(scaled) > 1:
                d.line(scaled, fill=255, width=max(1, int(round(width * s))))
            for (px, py) in scaled:
                d.ellipse((px - r, py - r, px + r, py + r), fill=255)
        x += advance(ch) * size / GRID + spacing
    return big.resize((w, h), Image.BOX), (pad, pad)
