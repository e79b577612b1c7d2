#!/usr/bin/env python3
"""Draws every skin of the client and its icon.

    make_skins.py [OUTPUT_RES_DIR] [--only ID...] [--sheet FILE]

Writes OUTPUT_RES_DIR/skin/<id>.png for every id of the skin table and
OUTPUT_RES_DIR/qe.ico (default: src/res beside this tool). The drawing is
deterministic: the same sources give the same files.
"""
import argparse
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import icon  # noqa: E402
import pngio  # noqa: E402
from skins import SIZES, SKINS  # noqa: E402


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("out", nargs="?", default=os.path.join(HERE, "..", "..", "src", "res"))
    ap.add_argument("--only", type=int, nargs="*")
    args = ap.parse_args()
    skin_dir = os.path.join(args.out, "skin")
    os.makedirs(skin_dir, exist_ok=True)
    for rid, (mode, painter) in sorted(SKINS.items()):
        if args.only and rid not in args.only:
            continue
        img = painter()
        if img.size != SIZES[rid]:
            sys.exit(f"skin {rid}: drawn {img.size}, expected {SIZES[rid]}")
        pngio.save(img, mode, os.path.join(skin_dir, f"{rid}.png"))
        print(f"{rid}.png {img.size[0]}x{img.size[1]} {mode}")
    if not args.only:
        icon.write(os.path.join(args.out, "qe.ico"))
        print("qe.ico")


if __name__ == "__main__":
    main()
