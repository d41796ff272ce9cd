"""scripts/include_graph.py: the folders of src/ include each other without a cycle, and the
script finds a cycle where there is one, names its folders and fails."""

import os
import subprocess
import sys
import tempfile
import unittest

SOURCE = os.environ.get("QEL_SOURCE_DIR",
                        os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
SCRIPT = os.path.join(SOURCE, "scripts", "include_graph.py")


def graph_of(src):
    return subprocess.run([sys.executable, SCRIPT, src], capture_output=True, text=True)


def make_tree(root, files):
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as f:
            f.write(text)


class IncludeGraph(unittest.TestCase):
    def test_src_has_no_cycle(self):
        r = graph_of(os.path.join(SOURCE, "src"))
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("pdf/objects -> util", r.stdout)
        layers = r.stdout.split("lowest layer first:\n")[1].split()
        self.assertEqual(layers[0], "platform")
        self.assertEqual(layers[-1], "plugin")

    def test_layers_and_cycles(self):
        rows = [
            # files, exit code, what the output must hold
            ({"a/A.h": "", "b/B.cpp": '#include "a/A.h"\n', "c/C.cpp": '#include "b/B.h"\n',
              "b/B.h": '#include "a/A.h"\n'},
             0, ["b -> a (2)", "c -> b (1)", "  a\n  b\n  c\n"]),
            # A header of the same folder by its bare name, and a system header: no edge.
            ({"a/A.h": '#include "A2.h"\n#include <vector>\n', "a/A2.h": ""}, 0, ["  a\n"]),
            # An include that names no file of the tree is not an edge.
            ({"a/A.h": '#include "zlib.h"\n', "b/B.h": '#include "a/A.h"\n'}, 0, ["  a\n  b\n"]),
            # Three folders in a loop, one folder beside it.
            ({"a/A.h": '#include "b/B.h"\n', "b/B.cpp": '#include "c/C.h"\n',
              "b/B.h": "", "c/C.h": '  #  include "a/A.h"\n', "d/D.h": '#include "a/A.h"\n'},
             1, ["include cycle between the folders a, b, c:", "  c -> a"]),
        ]
        for files, code, expected in rows:
            with tempfile.TemporaryDirectory() as root:
                make_tree(root, files)
                r = graph_of(root)
                self.assertEqual(r.returncode, code, (files, r.stdout, r.stderr))
                for text in expected:
                    self.assertIn(text, r.stdout + r.stderr, files)
                if code != 0:
                    self.assertNotIn("d", r.stderr.split(":\n")[1], files)


if __name__ == "__main__":
    unittest.main()
