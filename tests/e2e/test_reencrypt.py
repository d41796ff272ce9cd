"""The encryption of existing PDF files (bench/reencrypt_driver, the facade's
encryptExistingFile), checked with the real tools.

Real files: Debian's documentation PDFs rewritten with classic cross-reference tables by qpdf,
the output of ps2pdf, img2pdf and pdftocairo, and hand-made files (a two-level page tree with
indirect lengths, incremental updates, hybrid files with an uncompressed /XRefStm, one of them
with the numbers it hides there marked free in its table, many pages under one large inherited
/Resources, a trailer holding the document information itself). Each is re-encrypted with every
method, and the new file must pass qpdf --check with the user and the owner password, name the
method, and have the same pages, page boxes, document information and text (pdftotext) as the
source, rendering the same in poppler (pdftoppm, first and last page).

Refused files: damaged ones, files with object streams or compressed cross-reference streams,
and encrypted ones stop with their message text and a non-zero exit, and leave no file behind;
an existing file of the new file's name stays as it was. So does a write that fails as on a
full disk.
"""

import concurrent.futures
import gzip
import hashlib
import os
import re
import resource
import shutil
import signal
import subprocess
import tempfile
import unittest

import handmade_pdf
import pdf_security
import qelhost

DRIVER = os.path.join(qelhost.BUILD_DIR, "bench", "reencrypt_driver")
USER, OWNER = "us3r pw", "0wner"
# Method of the driver -> what pdfinfo says of the new file.
METHODS = {"rc4": "RC4", "aes128": "AES", "aes256": "AES-256"}


def run(args, timeout=600):
    return subprocess.run(args, capture_output=True, timeout=timeout)


def out(result):
    return (result.stdout + result.stderr).decode("utf-8", "replace")


def uses_object_streams(path):
    r = run(["qpdf", "--show-xref", path])
    return r.returncode != 0 or b"compressed" in r.stdout or b"/XRef" in open(path, "rb").read()


def classic(path, folder):
    """The file itself, or, when it keeps objects in object streams, its rewrite by qpdf with
    classic tables."""
    if not uses_object_streams(path):
        return path
    rewritten = os.path.join(folder, "classic_" + os.path.basename(path))
    r = run(["qpdf", "--object-streams=disable", "--compress-streams=y", path, rewritten])
    if r.returncode not in (0, 3):
        raise RuntimeError(out(r))
    return rewritten


def documentation_pdfs():
    found = []
    for folder, _, files in os.walk("/usr/share/doc"):
        for name in sorted(files):
            if name.endswith(".pdf") or name.endswith(".pdf.gz"):
                found.append(os.path.join(folder, name))
    return sorted(found)


def make_corpus(folder):
    """{name: path} of the real and hand-made files to re-encrypt."""
    corpus = {}
    for source in documentation_pdfs():
        name = os.path.basename(source).replace(".gz", "")
        raw = os.path.join(folder, "raw_" + name)
        opener = gzip.open if source.endswith(".gz") else open
        with opener(source, "rb") as f, open(raw, "wb") as g:
            g.write(f.read())
        path = os.path.join(folder, "doc_" + name)
        r = run(["qpdf", "--object-streams=disable", "--compress-streams=y", raw, path])
        if r.returncode not in (0, 3):
            raise RuntimeError(out(r))
        corpus[name] = path
    if len(corpus) < 3:
        raise RuntimeError("fewer than three PDFs under /usr/share/doc: scripts/setup-deps.sh "
                           "installs the packages that ship them")

    ps = os.path.join(folder, "letter.ps")
    with open(ps, "w") as f:
        f.write("%!PS\n/Helvetica findfont 20 scalefont setfont\n"
                "72 700 moveto (A letter made by ps2pdf) show showpage\n"
                "[/CropBox [20 20 500 700] /PAGE pdfmark\n"
                "72 600 moveto (Its second page, cropped) show showpage\n")
    r = run(["ps2pdf", ps, os.path.join(folder, "ps2pdf.pdf")])
    if r.returncode != 0:
        raise RuntimeError(out(r))
    corpus["ps2pdf"] = classic(os.path.join(folder, "ps2pdf.pdf"), folder)

    jpegs = [pdf_security.make_jpeg(os.path.join(folder, "scan%d.jpg" % i), seed=i, dpi=100)
             for i in range(2)]
    r = run(["img2pdf", "-o", os.path.join(folder, "img2pdf.pdf")] + jpegs)
    if r.returncode != 0:
        raise RuntimeError(out(r))
    corpus["img2pdf"] = classic(os.path.join(folder, "img2pdf.pdf"), folder)

    smallest = min((p for n, p in corpus.items() if n.endswith(".pdf")), key=os.path.getsize)
    r = run(["pdftocairo", "-pdf", smallest, os.path.join(folder, "pdftocairo.pdf")])
    if r.returncode != 0:
        raise RuntimeError(out(r))
    corpus["pdftocairo"] = classic(os.path.join(folder, "pdftocairo.pdf"), folder)

    for name, data in [("two_level_tree", handmade_pdf.two_level_tree()),
                       ("incremental_update", handmade_pdf.incremental_update()),
                       ("hybrid", handmade_pdf.hybrid()),
                       ("hybrid_hidden_free", handmade_pdf.hybrid(hidden_free=True)),
                       ("shared_resources", handmade_pdf.shared_resources()),
                       ("direct_info", handmade_pdf.direct_info())]:
        path = os.path.join(folder, name + ".pdf")
        with open(path, "wb") as f:
            f.write(data)
        corpus[name] = path
    return corpus


def pdfinfo_field(path, field, password=None):
    args = ["pdfinfo"] + (["-upw", password] if password else []) + [path]
    for line in out(run(args)).splitlines():
        if line.startswith(field + ":"):
            return line.split(":", 1)[1].strip()
    return None


def document_info(path, password=None):
    """pdfinfo's fields of the document information, in UTF-8."""
    args = ["pdfinfo", "-enc", "UTF-8"] + (["-upw", password] if password else []) + [path]
    keys = ("Title", "Subject", "Keywords", "Author", "Creator", "Producer", "CreationDate",
            "ModDate")
    return [line for line in out(run(args)).splitlines() if line.split(":", 1)[0] in keys]


def boxes(path, pages, password=None):
    args = ["pdfinfo", "-box", "-f", "1", "-l", str(pages)]
    args += (["-upw", password] if password else []) + [path]
    return [line for line in out(run(args)).splitlines() if "Box:" in line or "Rot:" in line]


def text(path, password=None):
    args = ["pdftotext"] + (["-upw", password] if password else []) + [path, "-"]
    r = run(args)
    return r.returncode, r.stdout


def rendering(path, page, password=None):
    args = ["pdftoppm", "-r", "20", "-f", str(page), "-l", str(page)]
    args += (["-upw", password] if password else []) + [path]
    r = run(args)
    return r.returncode, hashlib.sha256(r.stdout).hexdigest()


def folder_files(folder):
    return sorted(os.listdir(folder))


class ReencryptTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="qel_reencrypt_")
        cls.corpus = make_corpus(os.path.join(cls.tmp))
        # What the sources give, once.
        cls.expected = {}
        for name, path in cls.corpus.items():
            pages = int(pdfinfo_field(path, "Pages"))
            cls.expected[name] = (pages, boxes(path, pages), text(path),
                                  [rendering(path, p) for p in sorted({1, pages})],
                                  document_info(path))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def reencrypt(self, name, method):
        """Re-encrypts a copy in a folder of its own; returns the problems found."""
        folder = os.path.join(self.tmp, "%s_%s" % (method, name))
        os.makedirs(folder)
        source = os.path.join(folder, "in.pdf")
        shutil.copyfile(self.corpus[name], source)
        r = run([DRIVER, "--method", method, "--user", USER, "--owner", OWNER, source])
        made = os.path.join(folder, "inEncrypted.pdf")
        if r.returncode != 0:
            return ["driver failed: " + out(r)]
        problems = []
        if r.stdout.decode().strip() != made:
            problems.append("printed %r" % r.stdout)
        if folder_files(folder) != ["in.pdf", "inEncrypted.pdf"]:
            problems.append("files left: %s" % folder_files(folder))
        for password in (USER, OWNER):
            check = run(["qpdf", "--check", "--password=" + password, made])
            if check.returncode != 0:
                problems.append("qpdf --check with %r: %s" % (password, out(check)[-800:]))
        encrypted = pdfinfo_field(made, "Encrypted", USER) or ""
        if "algorithm:" + METHODS[method] + ")" not in encrypted.replace(" ", ""):
            problems.append("pdfinfo says %r" % encrypted)
        if run(["qpdf", "--check", "--password=wrong", made]).returncode == 0:
            problems.append("a wrong password opens it")
        pages, page_boxes, page_text, renders, info = self.expected[name]
        if pdfinfo_field(made, "Pages", USER) != str(pages):
            problems.append("pages: %s, not %d" % (pdfinfo_field(made, "Pages", USER), pages))
        # Strings of every object, and those of the trailer, which are never encrypted.
        if document_info(made, USER) != info:
            problems.append("document information differs: %s" % document_info(made, USER))
        if boxes(made, pages, USER) != page_boxes:
            problems.append("page boxes differ")
        if text(made, USER) != page_text:
            problems.append("text differs")
        if [rendering(made, p, USER) for p in sorted({1, pages})] != renders:
            problems.append("renders differently")
        return problems

    def test_real_and_handmade_files_with_every_method(self):
        jobs = [(name, method) for name in self.corpus for method in METHODS]
        with concurrent.futures.ThreadPoolExecutor(max_workers=6) as pool:
            results = dict(zip(jobs, pool.map(lambda job: self.reencrypt(*job), jobs)))
        for (name, method), problems in sorted(results.items()):
            with self.subTest(file=name, method=method):
                self.assertEqual(problems, [])

    def test_large_inherited_resources_stay_shared(self):
        # Copied into each of its 120 pages, the root's /Resources would make the new file
        # several times the source's size; shared, the pages name one object.
        folder = os.path.join(self.tmp, "shared")
        os.makedirs(folder)
        source = os.path.join(folder, "in.pdf")
        shutil.copyfile(self.corpus["shared_resources"], source)
        r = run([DRIVER, "--user", USER, source])
        self.assertEqual(r.returncode, 0, out(r))
        made = os.path.join(folder, "inEncrypted.pdf")
        self.assertLess(os.path.getsize(made), 1.5 * os.path.getsize(source))
        named = set()
        for page in (10, 128, 248):  # the first, a middle and the last page
            shown = run(["qpdf", "--password=" + USER, "--show-object=%d" % page, made])
            self.assertEqual(shown.returncode, 0, out(shown))
            named.add(re.search(rb"/Resources (\d+ 0 R)", shown.stdout).group(1))
        self.assertEqual(len(named), 1, named)

    def test_full_disk_leaves_nothing(self):
        # A file size limit makes writes fail as a full disk does (EFBIG, the signal ignored).
        folder = os.path.join(self.tmp, "full")
        os.makedirs(folder)
        source = os.path.join(folder, "in.pdf")
        shutil.copyfile(self.corpus["img2pdf"], source)
        limit = os.path.getsize(source) // 2
        made = os.path.join(folder, "inEncrypted.pdf")

        def limited():
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))

        for earlier in (False, True):
            with self.subTest(earlier=earlier):
                if earlier:
                    with open(made, "wb") as f:
                        f.write(b"an earlier file")
                r = subprocess.run([DRIVER, source], capture_output=True, timeout=600,
                                   preexec_fn=limited, restore_signals=False)
                self.assertEqual(r.returncode, 1, out(r))
                self.assertEqual(out(r), "OrvalisPdfEngine::encryptExistingFile ::: the new file "
                                         "cannot be written\n")
                self.assertEqual(folder_files(folder),
                                 ["in.pdf", "inEncrypted.pdf"] if earlier else ["in.pdf"])
                if earlier:
                    with open(made, "rb") as f:
                        self.assertEqual(f.read(), b"an earlier file")

    def test_refused_files_leave_nothing(self):
        rows = [(name, data, prefix) for name, data, prefix in handmade_pdf.damaged()]
        rows += [
            ("hybrid_object_streams", handmade_pdf.hybrid(stream_entries_type=2),
             "OrvalisPdfEngine::encryptExistingFile ::: the file keeps objects in object streams"),
            ("hybrid_object_streams_hidden_free",
             handmade_pdf.hybrid(stream_entries_type=2, hidden_free=True),
             "OrvalisPdfEngine::encryptExistingFile ::: the file keeps objects in object streams"),
            ("hybrid_compressed", handmade_pdf.hybrid(compress=True),
             "PdfEngine::readXrefStream ::: compressed cross-reference streams are not supported"),
        ]
        plain = self.corpus["two_level_tree"]
        for name, args in [("object_streams", ["--object-streams=generate"]),
                           ("qpdf_encrypted", ["--object-streams=disable", "--encrypt", "u", "o",
                                               "256", "--"])]:
            made = os.path.join(self.tmp, name + ".pdf")
            r = run(["qpdf"] + args + [plain, made])
            self.assertIn(r.returncode, (0, 3), out(r))
            with open(made, "rb") as f:
                rows.append((name, f.read(), {
                    "object_streams": "PdfEngine::readXrefSection ::: xref subsection is expected",
                    "qpdf_encrypted": "OrvalisPdfEngine::encryptExistingFile ::: the file is "
                                      "encrypted already"}[name]))
        ours = os.path.join(self.tmp, "ours")
        os.makedirs(ours)
        shutil.copyfile(plain, os.path.join(ours, "in.pdf"))
        r = run([DRIVER, os.path.join(ours, "in.pdf")])
        self.assertEqual(r.returncode, 0, out(r))
        with open(os.path.join(ours, "inEncrypted.pdf"), "rb") as f:
            rows.append(("ours_encrypted", f.read(),
                         "OrvalisPdfEngine::encryptExistingFile ::: the file is encrypted already"))

        for name, data, prefix in rows:
            with self.subTest(file=name):
                folder = os.path.join(self.tmp, "refused_" + name)
                os.makedirs(folder)
                source = os.path.join(folder, "in.pdf")
                with open(source, "wb") as f:
                    f.write(data)
                # Half of the rows find a file of the new name already there.
                made = os.path.join(folder, "inEncrypted.pdf")
                keep = len(name) % 2 == 0
                if keep:
                    with open(made, "wb") as f:
                        f.write(b"an earlier file")
                r = run([DRIVER, "--method", "aes128", source])
                self.assertNotEqual(r.returncode, 0)
                self.assertTrue(out(r).startswith(prefix), out(r))
                self.assertEqual(r.stdout, b"")
                if keep:
                    with open(made, "rb") as f:
                        self.assertEqual(f.read(), b"an earlier file")
                self.assertEqual(folder_files(folder), ["in.pdf"] + (["inEncrypted.pdf"] if keep else []))
                with open(source, "rb") as f:
                    self.assertEqual(f.read(), data)

    def test_passwords_in_the_ansi_code_page(self):
        # RC4 and AES-128 take the passwords in Windows-1252, as the standard's PDFDocEncoding
        # has them for these letters: qpdf and poppler open the file with the bytes of that code
        # page. A password with a character the code page lacks is refused: its "?" would be a
        # password nobody gave. AES-256 takes it as UTF-8.
        rows = [("rc4", "s\u00e9cret", "\u00c6gir", True),
                ("aes128", "\u5bc6\u7801", "owner", False),
                ("rc4", "user", "w\u0142a\u015bciciel", False),
                ("aes256", "\u5bc6\u7801", "w\u0142a\u015bciciel", True)]
        for i, (method, user, owner, accepted) in enumerate(rows):
            with self.subTest(method=method, user=user, owner=owner):
                folder = os.path.join(self.tmp, "ansi%d" % i)
                os.makedirs(folder)
                source = os.path.join(folder, "in.pdf")
                shutil.copyfile(self.corpus["two_level_tree"], source)
                r = run([DRIVER, "--method", method, "--user", user, "--owner", owner, source])
                made = os.path.join(folder, "inEncrypted.pdf")
                if not accepted:
                    self.assertEqual(r.returncode, 1, out(r))
                    self.assertEqual(out(r), "OrvalisPdfEngine::encryptExistingFile ::: a "
                                             "password has a character that the ANSI code page "
                                             "lacks\n")
                    self.assertEqual(folder_files(folder), ["in.pdf"])
                    continue
                self.assertEqual(r.returncode, 0, out(r))
                encoding = "utf-8" if method == "aes256" else "cp1252"
                for password, role in ((user, "user"), (owner, "owner")):
                    shown = run(["qpdf", "--show-encryption", "--password=" + password, made])
                    self.assertIn("Supplied password is %s password" % role, out(shown))
                    flag = "-upw" if role == "user" else "-opw"
                    info = run(["pdfinfo", flag, password.encode(encoding), made])
                    self.assertEqual(info.returncode, 0, out(info))
                    self.assertIn("Pages:           5", out(info))

    def test_driver_arguments(self):
        for args in ([], ["--method", "des", "x.pdf"], ["--user"], ["a.pdf", "b.pdf"]):
            with self.subTest(args=args):
                r = run([DRIVER] + args)
                self.assertEqual(r.returncode, 2)
                self.assertIn("usage", out(r))


if __name__ == "__main__":
    unittest.main()
