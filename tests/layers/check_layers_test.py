"""The layer check on small trees: what it must refuse and what it must pass."""
import os
import runpy
import tempfile
import types
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
# The checker is a script with a dash in its name: loaded by path, not imported.
check_layers = types.SimpleNamespace(
    **runpy.run_path(os.path.join(HERE, '..', '..', 'scripts', 'check-layers.py'), run_name='check_layers'))

LAYERS = 'base\nlib1 lib2\ntop\n'


def make_tree(root, files, layers=LAYERS):
    for folder in ('base', 'lib1', 'lib2', 'top'):
        os.makedirs(os.path.join(root, folder), exist_ok=True)
    with open(os.path.join(root, 'layers.txt'), 'w') as f:
        f.write(layers)
    for path, text in files.items():
        os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
        with open(os.path.join(root, path), 'w') as f:
            f.write(text)


HEADERS = {'base/Base.h': '', 'lib1/One.h': '', 'lib2/Two.h': '', 'top/Top.h': ''}


class LayerCheck(unittest.TestCase):
    def problems(self, files, layers=LAYERS):
        with tempfile.TemporaryDirectory() as root:
            make_tree(root, {**HEADERS, **files}, layers)
            return check_layers.check(root, os.path.join(root, 'layers.txt'))

    def test_cases(self):
        cases = [
            # (what, files, expected problem fragments; empty: passes)
            ('downward includes pass', {'top/Top.cpp': '#include "One.h"\n#include "Base.h"\n#include <windows.h>\n',
                                        'lib1/One.cpp': '#include "../base/Base.h"\n'}, []),
            ('upward include fails', {'base/Base.cpp': '#include "Top.h"\n'}, ['base/Base.cpp:1', 'Top.h of top/', 'above']),
            ('include two layers up fails', {'base/Base.cpp': '\n  #  include "One.h"\n'}, ['base/Base.cpp:2', 'above']),
            ('peers may not include each other', {'lib1/One.cpp': '#include "Two.h"\n'}, ['Two.h of lib2/', 'beside']),
            ('an upward include in a header fails', {'lib2/Two.h': '#include "Top.h"\n'}, ['lib2/Two.h:1']),
            ('unknown headers are not counted', {'base/Base.cpp': '#include "Deployment.h"\n'}, []),
            ('a folder\'s own header wins over one of the same name above',
             {'base/Same.h': '', 'top/Same.h': '', 'base/Base.cpp': '#include "Same.h"\n'}, []),
            ('commented-out includes are not counted', {'base/Base.cpp': '// #include "Top.h"\n'}, []),
        ]
        for what, files, expected in cases:
            with self.subTest(what):
                found = self.problems(files)
                if not expected:
                    self.assertEqual(found, [])
                else:
                    self.assertEqual(len(found), 1, found)
                    for fragment in expected:
                        self.assertIn(fragment, found[0])

    def test_every_folder_is_placed(self):
        found = self.problems({}, layers='base\nlib1 lib2\n')
        self.assertEqual(found, ['top/ is not placed in layers.txt'])

    def test_a_listed_folder_must_exist(self):
        found = self.problems({}, layers=LAYERS + 'gone\n')
        self.assertEqual(len(found), 1)
        self.assertIn('gone is listed', found[0])

    def test_a_folder_listed_twice_is_refused(self):
        with self.assertRaises(ValueError):
            self.problems({}, layers=LAYERS + 'base\n')

    def test_exit_status(self):
        with tempfile.TemporaryDirectory() as root:
            make_tree(root, {**HEADERS, 'base/Base.cpp': '#include "Top.h"\n'})
            self.assertEqual(check_layers.main(['check', root]), 1)
            os.remove(os.path.join(root, 'base', 'Base.cpp'))
            self.assertEqual(check_layers.main(['check', root]), 0)


if __name__ == '__main__':
    unittest.main()
