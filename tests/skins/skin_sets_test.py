"""The art sets the client carries: every skin at 1x, 1.5x and 2x, at the size
the windows expect, listed in the resources, and the larger sets drawn at
their scale rather than resampled from 1x.

Runs with Debian's interpreter (python3-pil), like the generator.
"""
import math
import os
import re
import unittest

from PIL import Image, ImageChops, ImageFilter, ImageStat

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..')
RES = os.path.join(ROOT, 'src', 'res')

# (folder under skin/, scale, name of the resource-id base; None: the 1x ids)
SETS = [('', 1.0, None), ('150', 1.5, 'IDP_SET_150'), ('200', 2.0, 'IDP_SET_200')]

# Skins whose cells carry a caption of stroke glyphs, with the part of the
# cell (96-DPI units) the caption fills, where it does not fill the cell.
CAPTIONED = {'IDP_GAME_CLEAR_CACHE': None, 'IDP_GAME_CLEARING': (20, 2, 75, 20), 'IDP_GAME_BOSS_KEY': None,
             'IDP_GAME_SERVER_SELECT': None, 'IDP_LINK_FORUM': None, 'IDP_LINK_PAY': None, 'IDP_LINK_SERVICE': None,
             'IDP_LINK_HOME': None, 'IDP_GAME_TRIAL': None, 'IDP_DIALOG_OK': None, 'IDP_DIALOG_CANCEL': None,
             'IDP_BOSS_FACE': (28, 4, 112, 26), 'IDP_VIP_HOVER': None, 'IDP_VIP_NORMAL': None, 'IDP_GAME_PAY': None}


def read(*parts):
    with open(os.path.join(*parts), encoding='utf-8') as f:
        return f.read()


def skin_ids():
    return {name: int(value) for name, value in re.findall(r'#define\s+(IDP_\w+)\s+(\d+)', read(RES, 'skin_ids.h'))}


def skin_table():
    """The windows' table: name -> (width, height, cells, vertical) at 96 DPI."""
    rows = re.findall(r'\{(IDP_\w+),\s*(\d+),\s*(\d+),\s*(\d+),\s*([VH])\b', read(ROOT, 'src', 'ui', 'SkinTable.cpp'))
    return {name: (int(w), int(h), int(n), way == 'V') for name, w, h, n, way in rows}


def scaled(v, k):
    return int(math.floor(v * k + 0.5))


def cell_size(info, k=1.0):
    w, h, n, vertical = info
    return (scaled(w, k), scaled(h // n, k)) if vertical else (scaled(w // n, k), scaled(h, k))


def cells(img, info, k=1.0, box=None):
    """The state cells of a strip drawn for scale k, each as an image; only
    `box` (96-DPI units) of each when given."""
    w, h, n, vertical = info
    img = img.convert('RGBA')
    cw, ch = (img.width, img.height // n) if vertical else (img.width // n, img.height)
    out = []
    for i in range(n):
        x, y = (0, i * ch) if vertical else (i * cw, 0)
        part = (0, 0, cw, ch) if box is None else tuple(scaled(v, k) for v in box)
        out.append(img.crop((x + part[0], y + part[1], x + part[2], y + part[3])))
    return out


def grey(img):
    """Luminance of the image over mid grey, so that edges against transparency count."""
    img = img.convert('RGBA')
    back = Image.new('RGBA', img.size, (128, 128, 128, 255))
    back.alpha_composite(img)
    return back.convert('L')


def mean_difference(a, b):
    return ImageStat.Stat(ImageChops.difference(a, b)).mean[0]


def edge_energy(img):
    """Sum of squared steps between neighbouring pixels: a crisp edge gives
    its whole contrast squared, the same edge spread over two pixels half."""
    w, h = img.size
    dx = ImageChops.difference(img.crop((1, 0, w, h)), img.crop((0, 0, w - 1, h)))
    dy = ImageChops.difference(img.crop((0, 1, w, h)), img.crop((0, 0, w, h - 1)))
    return sum(count * v * v for d in (dx, dy) for v, count in enumerate(d.histogram()))


SMOOTH_FILTERS = (Image.BILINEAR, Image.BICUBIC, Image.LANCZOS, Image.HAMMING)


def resampling_problems(one, big):
    """What shows that the cell `big` (drawn for a larger scale) is not the 1x cell
    `one` drawn again at that scale; empty when it is."""
    one_l, big_l = grey(one), grey(big)
    problems = []
    # Seen at 1x size (softened, as hinting moves strokes by a pixel) it is the same picture.
    soft = ImageFilter.GaussianBlur(1)
    apart = mean_difference(big_l.resize(one.size, Image.BOX).filter(soft), one_l.filter(soft))
    if apart > 12:
        problems.append(f'unlike the 1x cell (mean difference {apart:.1f})')
    # Its edges are crisper than those of any smooth resampling of the 1x
    # cell, which spreads every edge over about k pixels. (Drawn cells measure
    # 1.2 to 2 times the crispest of these.)
    resampled = max(edge_energy(one_l.resize(big.size, how)) for how in SMOOTH_FILTERS)
    crisp = edge_energy(big_l) / max(1, resampled)
    if crisp < 1.1:
        problems.append(f'edges no crisper than a resampled copy ({crisp:.2f} times)')
    # Not the 1x pixels repeated.
    blocky = mean_difference(big_l, one_l.resize(big.size, Image.NEAREST))
    if blocky < 2:
        problems.append(f'a pixel-repeated copy of 1x (mean difference {blocky:.1f})')
    return problems


class SkinSets(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.ids = skin_ids()
        cls.table = skin_table()

    def path(self, folder, rid):
        return os.path.join(RES, 'skin', folder, f'{rid}.png')

    def test_tables_are_read(self):
        self.assertGreater(len(self.table), 30)
        self.assertEqual(set(self.table) - set(self.ids), set())
        self.assertEqual((self.ids['IDP_SET_150'], self.ids['IDP_SET_200']), (15000, 20000))

    def test_every_skin_exists_at_its_scaled_size(self):
        for folder, k, _ in SETS:
            for name, info in self.table.items():
                rid = self.ids[name]
                with self.subTest(set=folder or '1x', skin=rid):
                    with Image.open(self.path(folder, rid)) as img:
                        cw, ch = cell_size(info, k)
                        n, vertical = info[2], info[3]
                        self.assertEqual(img.size, (cw, n * ch) if vertical else (n * cw, ch))

    def test_resources_list_every_set(self):
        script = read(RES, 'skins.rc') + read(RES, 'skins_scaled.rc')
        self.assertIn('#include "skins_scaled.rc"', read(RES, 'skins.rc'))
        entries = {}
        for key, path in re.findall(r'^\s*(IDP_\w+(?:\s*\+\s*\d+)?)\s+PNG\s+"([^"]+)"', script, re.M):
            base, _, offset = key.partition('+')
            entries[self.ids[base.strip()] + (int(offset) if offset else 0)] = path
        for folder, _, base in SETS:
            for name in self.table:
                rid = self.ids[name]
                with self.subTest(set=folder or '1x', skin=rid):
                    at = rid + (self.ids[base] if base else 0)
                    self.assertEqual(entries.get(at), '/'.join(p for p in ('skin', folder, f'{rid}.png') if p))

    def test_larger_sets_are_drawn_at_their_scale(self):
        for folder, k, base in SETS[1:]:
            for name, box in CAPTIONED.items():
                info, rid = self.table[name], self.ids[name]
                with Image.open(self.path('', rid)) as one, Image.open(self.path(folder, rid)) as big:
                    for i, (a, b) in enumerate(zip(cells(one, info, 1.0, box), cells(big, info, k, box))):
                        with self.subTest(set=folder, skin=rid, cell=i):
                            self.assertEqual(resampling_problems(a, b), [])

    def test_resampled_copies_are_caught(self):
        # The check itself: 1x cells scaled up by the usual filters must fail it,
        # and a cell of another state must not pass as the same picture.
        info, rid = self.table['IDP_GAME_CLEAR_CACHE'], self.ids['IDP_GAME_CLEAR_CACHE']
        with Image.open(self.path('', rid)) as one, Image.open(self.path('200', rid)) as big:
            normal, hover = cells(one, info)
            big_hover = cells(big, info, 2.0)[1]
        for k in (1.5, 2.0):
            size = (scaled(normal.width, k), scaled(normal.height, k))
            for name, how in (('nearest', Image.NEAREST), ('bilinear', Image.BILINEAR), ('bicubic', Image.BICUBIC),
                              ('lanczos', Image.LANCZOS)):
                with self.subTest(k=k, filter=name):
                    self.assertNotEqual(resampling_problems(normal, normal.resize(size, how)), [])
        self.assertTrue(any('unlike' in p for p in resampling_problems(normal, big_hover)))


if __name__ == '__main__':
    unittest.main()
