#!/usr/bin/env python3
"""Draws every skin of the client at 1x, 1.5x and 2x, and its icon.

    make_skins.py [OUTPUT_RES_DIR] [--only ID...] [--scale 1|150|200 ...]

Writes OUTPUT_RES_DIR/skin/<id>.png (1x), skin/150/<id>.png and
skin/200/<id>.png for every id of the skin table, the resource script
skins_scaled.rc that lists the two larger sets, and OUTPUT_RES_DIR/qe.ico
(default: src/res beside this tool). Every set is drawn by the same
painters at its own scale. The drawing is deterministic: the same sources
give the same files.
"""
import argparse
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import icon  # noqa: E402
import paint  # noqa: E402
import pngio  # noqa: E402
import skins  # noqa: E402

# Art sets: folder under skin/ ("" for 1x), scale, resource-id base name.
SETS = [("", 1.0, None), ("150", 1.5, "IDP_SET_150"), ("200", 2.0, "IDP_SET_200")]


def draw_set(skin_dir, folder, k, only):
    out_dir = os.path.join(skin_dir, folder) if folder else skin_dir
    os.makedirs(out_dir, exist_ok=True)
    paint.set_scale(k)
    for rid, (mode, painter) in sorted(skins.SKINS.items()):
        if only and rid not in only:
            continue
        img = painter()
        expected = skins.scaled_size(rid)
        if img.size != expected:
            sys.exit(f"skin {rid} at {k}x: drawn {img.size}, expected {expected}")
        pngio.save(img, mode, os.path.join(out_dir, f"{rid}.png"))
        print(f"{os.path.join(folder, str(rid))}.png {img.size[0]}x{img.size[1]} {mode}")


def write_scaled_rc(path):
    lines = ["// The 1.5x and 2x skins, written by tools/skin/make_skins.py (do not edit).",
             "// Each is at its set's base plus the 1x id; included by skins.rc.", ""]
    for folder, _, base in SETS:
        if base is None:
            continue
        for rid in sorted(skins.SKINS):
            lines.append(f'{base} + {rid} PNG "skin/{folder}/{rid}.png"')
        lines.append("")
    with open(path, "w", newline="\n") as f:
        f.write("\n".join(lines))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("out", nargs="?", default=os.path.join(HERE, "..", "..", "src", "res"))
    ap.add_argument("--only", type=int, nargs="*")
    ap.add_argument("--scale", nargs="*", choices=["1", "150", "200"])
    args = ap.parse_args()
    skin_dir = os.path.join(args.out, "skin")
    os.makedirs(skin_dir, exist_ok=True)
    started = time.monotonic()
    for folder, k, _ in SETS:
        if args.scale and (folder or "1") not in args.scale:
            continue
        draw_set(skin_dir, folder, k, args.only)
    paint.set_scale(1.0)
    if not args.only and not args.scale:
        write_scaled_rc(os.path.join(args.out, "skins_scaled.rc"))
        print("skins_scaled.rc")
        icon.write(os.path.join(args.out, "qe.ico"))
        print("qe.ico")
    print(f"drawn in {time.monotonic() - started:.1f} s")


if __name__ == "__main__":
    main()
