"""Scans and checks for the conversion tests.

make_scans(folder) renders a small PostScript document of our own with Ghostscript into real
scanner output: bilevel TIFF pages (CCITT Group 4), colour and gray JPEG pages, plus files that
must be refused (a GIF, a text file, a JPEG whose data is broken after its signature).
lua_str(text) is a Lua 5.1 string literal of any text or bytes. The check helpers run qpdf and
poppler on a produced file. ConversionTest is the base of the conversion tests: the scans are
made once per class, each test writes into a fresh folder.
"""

import os
import re
import subprocess
import tempfile

import pdfa_validate
import qelhost

A4 = (595.0, 842.0)
ICC = "/usr/share/color/icc/"

# Pages with text and gray areas, like a scanned letter; %d is filled with the page number.
PAGE = """
/Helvetica findfont 40 scalefont setfont
72 720 moveto (Scan page %d) show
/Helvetica findfont 14 scalefont setfont
72 680 moveto (Dear customer, this page stands for a scanned sheet.) show
newpath 72 300 moveto 300 0 rlineto 0 250 rlineto -300 0 rlineto closepath
0.%d setgray fill
1 0 0 setrgbcolor 400 100 moveto 120 0 rlineto 0 120 rlineto closepath fill
showpage
"""

# A 1 x 1 GIF: a real image of a format the module does not take.
GIF = (b"GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff!\xf9\x04\x01\x00\x00"
       b"\x00\x00,\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02D\x01\x00;")


def _clean_env():
    env = dict(os.environ)
    env.pop("LD_PRELOAD", None)
    return env


def _gs(device, dpi, first, last, source, out):
    subprocess.run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=" + device,
                    "-r%d" % dpi, "-sPAPERSIZE=a4", "-dFIXEDMEDIA", "-dFirstPage=%d" % first,
                    "-dLastPage=%d" % last, "-sOutputFile=" + out, source],
                   check=True, env=_clean_env(), timeout=120, capture_output=True)


def make_scans(folder, pages=4):
    """Renders the scans into folder; returns a dict of name -> path:
    tif1..tifN (bilevel Group 4, 100 dpi), jpg (colour, 50 dpi), gray (gray JPEG, 50 dpi),
    gif, text, broken (FF D8 then garbage)."""
    os.makedirs(folder, exist_ok=True)
    ps = os.path.join(folder, "letter.ps")
    with open(ps, "w") as f:
        f.write("%!PS\n")
        for n in range(1, pages + 1):
            f.write(PAGE % (n, n))
    _gs("tiffg4", 100, 1, pages, ps, os.path.join(folder, "tif%d.tif"))
    _gs("jpeg", 50, 1, 1, ps, os.path.join(folder, "jpg.jpg"))
    _gs("jpeggray", 50, 2, 2, ps, os.path.join(folder, "gray.jpg"))
    files = {"tif%d" % n: os.path.join(folder, "tif%d.tif" % n) for n in range(1, pages + 1)}
    files["jpg"] = os.path.join(folder, "jpg.jpg")
    files["gray"] = os.path.join(folder, "gray.jpg")
    for name, data in (("gif", GIF), ("text", b"just some text, no image\n"),
                       ("broken", b"\xff\xd8" + b"\x00garbage" * 50)):
        files[name] = os.path.join(folder, name)
        with open(files[name], "wb") as f:
            f.write(data)
    return files


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def lua_str(value):
    """A Lua 5.1 string literal holding exactly the text (UTF-8) or bytes."""
    data = value.encode("utf-8") if isinstance(value, str) else value
    out = []
    for b in data:
        ch = chr(b)
        if ch in '"\\':
            out.append("\\" + ch)
        elif 32 <= b < 127:
            out.append(ch)
        else:
            out.append("\\%d" % b)
    return '"' + "".join(out) + '"'


def lua_list(values):
    return "{" + ", ".join(v if isinstance(v, LuaCode) else lua_str(v) for v in values) + "}"


class LuaCode(str):
    """A value written into a Lua list as code, not as a string."""


PLAIN_SECURE = lua_list(["secure", "", "", "", "", "", "", ""])
PLAIN_PDFA = lua_list(["pdfa", ""])


def qpdf_check(path, password=None):
    """(ok, output) of qpdf --check."""
    args = ["qpdf", "--check"]
    if password is not None:
        args.append("--password=" + password)
    r = subprocess.run(args + [path], capture_output=True, text=True, env=_clean_env(),
                       timeout=60)
    return r.returncode == 0, r.stdout + r.stderr


def page_sizes(path, password=None):
    """The size of every page in points, as (width, height) pairs of numbers."""
    args = ["pdfinfo", "-f", "1", "-l", "100000"]
    if password is not None:
        args += ["-upw", password]
    r = subprocess.run(args + [path], capture_output=True, text=True, env=_clean_env(),
                       check=True, timeout=60)
    return [(float(w), float(h)) for w, h in
            re.findall(r"^Page +\d+ size: +([\d.]+) x ([\d.]+) pts", r.stdout, re.M)]


def image_encodings(path, password=None):
    """pdfimages' encoding of every image, in page order ("ccitt", "jpeg", ...)."""
    args = ["pdfimages", "-list"]
    if password is not None:
        args += ["-upw", password]
    r = subprocess.run(args + [path], capture_output=True, text=True, env=_clean_env(),
                       check=True, timeout=60)
    return [line.split()[8] for line in r.stdout.splitlines()[2:] if line.strip()]


def info_fields(path):
    return pdfa_validate.info_fields(path)


class ConversionTest(qelhost.HostTestCase):
    @classmethod
    def setUpClass(cls):
        cls._scans_dir = tempfile.TemporaryDirectory(prefix="qelscans")
        cls.scan = make_scans(cls._scans_dir.name)

    @classmethod
    def tearDownClass(cls):
        cls._scans_dir.cleanup()

    def setUp(self):
        tmp = tempfile.TemporaryDirectory(prefix="qelout")
        self.addCleanup(tmp.cleanup)
        self.dir = tmp.name

    def out(self, name):
        return os.path.join(self.dir, name)

    def results(self, run):
        """The results the script wrote, one per line after the registration line."""
        return run.stdout.splitlines()[1:]

    def assertGoodPdf(self, path, pages, size=A4, password=None):
        ok, output = qpdf_check(path, password)
        self.assertTrue(ok, output)
        self.assertEqual(page_sizes(path, password), [size] * pages)
