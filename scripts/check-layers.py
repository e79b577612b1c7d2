#!/usr/bin/env python3
"""Fails when a folder of src/ includes a header of a folder above it.

The layer order comes from src/layers.txt. Quoted includes are matched to
files by name, the way the build's include paths find them; names that no
folder of src/ holds (system and generated headers) are not counted.
"""
import os
import re
import sys

SOURCE_ENDINGS = ('.h', '.hpp', '.c', '.cpp', '.rc')
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def read_layers(path):
    """Folder -> layer number (0 at the bottom)."""
    layers = {}
    with open(path, encoding='utf-8') as f:
        number = 0
        for line in f:
            line = line.split('#', 1)[0].split()
            if not line:
                continue
            for folder in line:
                if folder in layers:
                    raise ValueError(f'{path}: {folder} is listed twice')
                layers[folder] = number
            number += 1
    return layers


def source_files(root, folder):
    for here, _, names in os.walk(os.path.join(root, folder)):
        for name in sorted(names):
            if name.endswith(SOURCE_ENDINGS):
                yield os.path.join(here, name)


def check(root, layers_path):
    """The list of problems found, empty when the folders form layers."""
    layers = read_layers(layers_path)
    folders = sorted(d for d in os.listdir(root) if os.path.isdir(os.path.join(root, d)))
    problems = [f'{d}/ is not placed in {os.path.basename(layers_path)}' for d in folders if d not in layers]
    problems += [f'{d} is listed in {os.path.basename(layers_path)} but is no folder of {root}'
                 for d in layers if d not in folders]
    owners = {}  # file name -> folders holding one of that name
    for d in folders:
        for path in source_files(root, d):
            owners.setdefault(os.path.basename(path), set()).add(d)
    for d in folders:
        if d not in layers:
            continue
        for path in source_files(root, d):
            with open(path, encoding='utf-8', errors='replace') as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    header = os.path.basename(m.group(1))
                    holders = owners.get(header, set())
                    if d in holders:
                        continue  # a folder's own header wins
                    for target in sorted(holders):
                        if target in layers and layers[target] >= layers[d]:
                            where = 'above' if layers[target] > layers[d] else 'beside'
                            rel = os.path.relpath(path, root).replace(os.sep, '/')
                            problems.append(f'{rel}:{number}: includes {header} of {target}/, a folder {where} {d}/')
    return problems


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    root = argv[1] if len(argv) > 1 else os.path.join(here, '..', 'src')
    layers_path = argv[2] if len(argv) > 2 else os.path.join(root, 'layers.txt')
    problems = check(root, layers_path)
    for p in problems:
        print(p)
    if problems:
        print(f'{len(problems)} include(s) against the layer order in {layers_path}')
        return 1
    print('layers: every include goes down')
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
