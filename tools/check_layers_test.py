#!/usr/bin/env python3
"""The layer check on small source trees made for each case."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_layers  # noqa: E402


class LayerCheck(unittest.TestCase):
    def found(self, files):
        """The (file, header) pairs the check reports for a tree of files,
        each given as its path and the headers it includes."""
        with tempfile.TemporaryDirectory() as root:
            for rel, headers in files.items():
                path = os.path.join(root, rel)
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, "w", encoding="utf-8") as f:
                    f.write("".join(f'#include "{h}"\n' for h in headers))
            return sorted((rel, header) for rel, _, header, _ in check_layers.upward_includes(root))

    def test_cases(self):
        cases = [
            # (what, file, header, reported)
            ("a layer includes one below", "display/model/a.cpp", "graphics/gil/gil.h", False),
            ("a layer includes one above", "graphics/gil/a.cpp", "display/model/gnode.h", True),
            ("a test follows the layers too", "kernel/main/a_test.cpp", "display/model/gnode.h", True),
            ("display's folder includes its own", "display/update/a.cpp", "display/update/redraw.h", False),
            ("display's folder includes a lower one", "display/frames/a.cpp", "display/update/redraw.h", False),
            ("display's folder includes a higher one", "display/model/a.cpp", "display/update/redraw.h", True),
            ("a header does the same", "display/update/a.h", "display/frames/frames.h", True),
            ("a nested folder counts as its top folder", "display/classes/field/a.cpp",
             "display/start/prototype.h", True),
            ("a test may reach any folder of display", "display/model/a_test.cpp",
             "display/classes/dial.h", False),
            ("so may a fuzz target", "display/model/a_fuzz.cpp", "display/update/redraw.h", False),
            ("and a fixture", "display/raster/a_test_support.h", "display/classes/dial.h", False),
            ("the display's fixtures are for tests", "display/classes/a.cpp",
             "display/test_support/panel_test_support.h", True),
            ("tests include them", "display/model/a_test.cpp", "display/test_support/panel_test_support.h",
             False),
            ("a folder in no layer of display", "display/misc/a.cpp", "display/model/gnode.h", True),
            ("a layer above includes display's top", "actions/a.cpp", "display/start/prototype.h", False),
        ]
        for what, rel, header, reported in cases:
            with self.subTest(what):
                expected = [(rel, header)] if reported else []
                self.assertEqual(self.found({rel: [header]}), expected)

    def test_every_display_folder_of_the_tree_has_a_layer(self):
        root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "display")
        folders = {name for name in os.listdir(root) if os.path.isdir(os.path.join(root, name))}
        self.assertEqual(folders - set(check_layers.DISPLAY_LAYERS), {check_layers.DISPLAY_TEST_FOLDER})


if __name__ == "__main__":
    unittest.main()
