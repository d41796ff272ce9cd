"""The encodings and the glyph list, checked against independent references: the glyph list
is Python fontTools' copy of the Adobe Glyph List, read by the library from ./glyphlist.txt
at start-up, and the code-page conversions agree with Python's own codecs."""

import os
import subprocess
import tempfile
import unittest

from fontTools import agl

BUILD_DIR = os.environ["QEL_BUILD_DIR"]
PROBE = os.path.join(BUILD_DIR, "tests", "qel_encodings_probe")


def probe(requests, cwd=None):
    """One answer line per request line."""
    r = subprocess.run([PROBE], input="".join(q + "\n" for q in requests), cwd=cwd,
                       capture_output=True, text=True, check=True, timeout=120)
    assert r.stderr == "", r.stderr
    answers = r.stdout.split("\n")[:-1]
    assert len(answers) == len(requests)
    return answers


def units_hex(text):
    data = text.encode("utf-16-be")
    return data.hex()


def glyph_list_reference():
    """name -> first value of its line; value -> the last name that gives it (later lines win)."""
    names = {name: values[0] for name, values in agl.LEGACY_AGL2UV.items()}
    values = {}
    for name, value in names.items():
        values[value] = name
    return names, values


class GlyphListAtStartUp(unittest.TestCase):
    def check_full_list(self, newline):
        names, values = glyph_list_reference()
        with tempfile.TemporaryDirectory() as d:
            with open(os.path.join(d, "glyphlist.txt"), "w", newline=newline) as f:
                f.write(agl._aglText)
            ordered = sorted(names)
            got = probe(["name\t" + n for n in ordered] +
                        ["value\t%d" % v for v in sorted(values)], cwd=d)
        got_names = dict(zip(ordered, (int(a) for a in got[:len(ordered)])))
        got_values = dict(zip(sorted(values), got[len(ordered):]))
        self.assertEqual(got_names, names)
        self.assertEqual(got_values, values)
        # Spot checks of what the rules above mean for familiar glyphs.
        self.assertEqual(got_names["A"], 0x41)
        self.assertEqual(got_values[0x41], "A")
        self.assertEqual(got_names["dalethatafpatah"], 0x05D3)
        self.assertEqual(got_values[0x20], "spacehackarabic")

    def test_lf_line_ends(self):
        self.check_full_list("\n")

    def test_cr_lf_line_ends(self):
        self.check_full_list("\r\n")

    def test_no_file_gives_an_empty_list(self):
        with tempfile.TemporaryDirectory() as d:
            got = probe(["name\tA", "name\tspace", "value\t65", "value\t32"], cwd=d)
        self.assertEqual(got, ["0", "0", "", ""])

    def test_list_comes_from_the_current_directory(self):
        with tempfile.TemporaryDirectory() as d:
            os.mkdir(os.path.join(d, "sub"))
            with open(os.path.join(d, "sub", "glyphlist.txt"), "w") as f:
                f.write("# a list of its own\nmine;0041\n")
            self.assertEqual(probe(["name\tmine", "value\t65"], cwd=os.path.join(d, "sub")),
                             ["65", "mine"])
            self.assertEqual(probe(["name\tmine"], cwd=d), ["0"])


# Code page number -> Python codec of the same table.
SINGLE_BYTE = {
    1250: "cp1250", 1251: "cp1251", 1252: "cp1252", 1253: "cp1253", 1254: "cp1254",
    1255: "cp1255", 1256: "cp1256", 1257: "cp1257", 437: "cp437", 850: "cp850",
    866: "cp866", 10000: "mac_roman",
}

# Where glibc's table is of another vintage than Python's: code page -> {byte: glibc's value}.
GLIBC_TABLES = {10000: {0xC6: "\u0394", 0xF0: "\ue01e"}}


class CodePagesAgreeWithPython(unittest.TestCase):
    def test_single_byte_code_pages(self):
        for cp, codec in SINGLE_BYTE.items():
            with self.subTest(codec=codec):
                codes = list(range(1, 256))
                expected = [GLIBC_TABLES.get(cp, {}).get(c) or bytes([c]).decode(codec, "replace")
                            for c in codes]
                got = probe(["decode\t%d\t%02x" % (cp, c) for c in codes])
                self.assertEqual(got, [units_hex(t) for t in expected])
                # Every character of the table goes back to its code.
                chars = [t for t in expected if t != "\ufffd" and self.encodable(t, codec)]
                got = probe(["encode\t%d\t%s" % (cp, units_hex(t)) for t in chars])
                self.assertEqual(got, [t.encode(codec).hex() for t in chars])

    def test_whole_table_in_one_call(self):
        # The text of all bytes but NUL at once, through the ANSI code page ("UNICODE"
        # is not a number) and through the WinAnsi table.
        data = bytes(range(1, 256))
        expected = units_hex(data.decode("cp1252", "replace"))
        self.assertEqual(probe(["decode\tUNICODE\t" + data.hex(), "decode\t1252\t" + data.hex()]),
                         [expected, expected])

    def test_multi_byte_code_pages(self):
        text = "Grüße, 東京 – 서울 ¥"
        for cp, codec in {932: "cp932", 936: "gbk", 949: "cp949", 950: "cp950",
                          65001: "utf-8", 1200: "utf-16-le", 1201: "utf-16-be"}.items():
            with self.subTest(codec=codec):
                sample = "".join(c for c in text if self.encodable(c, codec))
                encoded = sample.encode(codec)
                got = probe(["decode\t%d\t%s" % (cp, encoded.hex()),
                             "encode\t%d\t%s" % (cp, units_hex(sample))])
                self.assertEqual(got[0], units_hex(sample))
                if len(encoded) <= 2 * len(sample):
                    self.assertEqual(got[1], encoded.hex())
                else:
                    self.assertEqual(got[1], "", "more than two bytes per character")

    @staticmethod
    def encodable(c, codec):
        """Python's codec encodes c and decodes it back to c."""
        try:
            return c.encode(codec).decode(codec) == c
        except UnicodeEncodeError:
            return False


if __name__ == "__main__":
    unittest.main()
