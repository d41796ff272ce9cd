"""Hand-made PDF files for the reader's tests and fuzz seeds: objects framed by hand with
exact offsets, classic cross-reference sections, incremental updates (a new section with
/Prev), hybrid files (a classic section whose /XRefStm names a cross-reference stream), and
the damaged and refused forms of them, and a trailer that holds the document information
itself.

Pdf collects the file; add() frames an object, section() writes a classic section for the
objects framed since the last one (or the entries given), xref_stream() frames a
cross-reference stream. The builders at the end make the fixtures the tests share; their
pages show text in Helvetica, so pdftotext has something to compare.
"""

import struct
import zlib


class Pdf:
    def __init__(self, version="1.4"):
        self.data = bytearray(b"%PDF-" + version.encode() + b"\n%\xe2\xe3\xcf\xd3\n")
        self.offsets = {}  # object number -> (offset, generation)
        self.pending = []  # numbers framed since the last section
        self.last_xref = None

    def add(self, number, body, generation=0):
        if isinstance(body, str):
            body = body.encode("latin-1")
        self.offsets[number] = (len(self.data), generation)
        self.pending.append(number)
        self.data += b"%d %d obj\n" % (number, generation) + body + b"\nendobj\n"
        return number

    @staticmethod
    def stream(dictionary, data, length=None):
        """A stream body; length is the /Length text (a number, or "n 0 R")."""
        if isinstance(data, str):
            data = data.encode("latin-1")
        if length is None:
            length = str(len(data))
        return (b"<<" + dictionary.encode("latin-1") + b" /Length " + length.encode() +
                b">>\nstream\n" + data + b"\nendstream")

    def section(self, trailer, entries=None, free=(), free_head=True):
        """A classic section listing entries (number -> (offset, generation)), by default the
        objects framed since the last section, and the numbers in free. The trailer text gets
        /Prev of the section before. Returns the section's offset."""
        if entries is None:
            entries = {n: self.offsets[n] for n in self.pending}
        rows = {n: b"%010d %05d n \n" % entries[n] for n in entries}
        for n in free:
            rows[n] = b"0000000000 00001 f \n"
        if free_head:
            rows[0] = b"0000000000 65535 f \n"
        offset = len(self.data)
        self.data += b"xref\n"
        numbers = sorted(rows)
        i = 0
        while i < len(numbers):
            j = i
            while j + 1 < len(numbers) and numbers[j + 1] == numbers[j] + 1:
                j += 1
            self.data += b"%d %d\n" % (numbers[i], j - i + 1)
            for n in numbers[i:j + 1]:
                self.data += rows[n]
            i = j + 1
        if self.last_xref is not None and "/Prev" not in trailer:
            trailer = trailer.replace("<<", "<< /Prev %d" % self.last_xref, 1)
        self.data += b"trailer\n" + trailer.encode("latin-1") + b"\nstartxref\n%d\n%%%%EOF\n" % offset
        self.last_xref = offset
        self.pending = []
        return offset

    def xref_stream(self, number, entries, size, compress=False, widths=(1, 4, 2)):
        """Frames a cross-reference stream object listing entries (number -> (type, field2,
        field3)); returns its offset. Not added to the pending objects: the hybrid section
        that names it need not list it."""
        rows = b""
        numbers = sorted(entries)
        index = []
        i = 0
        while i < len(numbers):
            j = i
            while j + 1 < len(numbers) and numbers[j + 1] == numbers[j] + 1:
                j += 1
            index += [numbers[i], j - i + 1]
            for n in numbers[i:j + 1]:
                for value, width in zip(entries[n], widths):
                    rows += value.to_bytes(width, "big")
            i = j + 1
        data = zlib.compress(rows) if compress else rows
        dictionary = "/Type /XRef /Size %d /W [%s] /Index [%s]%s" % (
            size, " ".join(map(str, widths)), " ".join(map(str, index)),
            " /Filter /FlateDecode" if compress else "")
        offset = len(self.data)
        self.data += b"%d 0 obj\n" % number + self.stream(dictionary, data) + b"\nendobj\n"
        return offset

    def bytes(self):
        return bytes(self.data)


def content(text, y=700):
    return "BT /F1 24 Tf 72 %d Td (%s) Tj ET" % (y, text)


FONT = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"


def two_level_tree():
    """Catalog 1, pages root 2 with two inner nodes (3, 4) that pass /MediaBox, /Resources
    and /Rotate down; five pages whose content streams have their /Length as an indirect
    object framed after the stream; one page with its own /MediaBox and /CropBox."""
    p = Pdf()
    p.add(1, "<< /Type /Catalog /Pages 2 0 R >>")
    p.add(2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 5 /Resources << /Font << /F1 5 0 R >> >> >>")
    p.add(3, "<< /Type /Pages /Parent 2 0 R /Kids [10 0 R 11 0 R] /Count 2 "
             "/MediaBox [0 0 400 300] >>")
    p.add(4, "<< /Type /Pages /Parent 2 0 R /Kids [12 0 R 13 0 R 14 0 R] /Count 3 "
             "/MediaBox [0 0 300 400] /Rotate 90 >>")
    p.add(5, FONT)
    number = 20
    for i, page in enumerate(range(10, 15)):
        extra = " /MediaBox [0 0 500 500] /CropBox [10 10 490 490]" if page == 13 else ""
        p.add(page, "<< /Type /Page /Parent %d 0 R /Contents %d 0 R%s >>"
              % (3 if page < 12 else 4, number, extra))
        data = content("Tree page %d" % (i + 1), 100)
        p.add(number, Pdf.stream("", data, "%d 0 R" % (number + 1)))
        p.add(number + 1, str(len(data)))
        number += 2
    p.add(40, "<< /Title (Two levels) /Producer (handmade) >>")
    p.section("<< /Size 41 /Root 1 0 R /Info 40 0 R >>")
    return p.bytes()


def shared_resources(pages=120, fonts=60):
    """Catalog 1, pages root 2 whose /Resources names one font under many names and whose
    /MediaBox all pages take; the pages' contents use two of the names. The resources are
    too large to be copied into every page."""
    p = Pdf()
    kids = " ".join("%d 0 R" % (10 + 2 * i) for i in range(pages))
    names = " ".join("/F%d 3 0 R" % (k + 1) for k in range(fonts))
    p.add(1, "<< /Type /Catalog /Pages 2 0 R >>")
    p.add(2, "<< /Type /Pages /Kids [%s] /Count %d /MediaBox [0 0 500 400] "
             "/Resources << /Font << %s >> /ProcSet [/PDF /Text] >> >>" % (kids, pages, names))
    p.add(3, FONT)
    for i in range(pages):
        p.add(10 + 2 * i, "<< /Type /Page /Parent 2 0 R /Contents %d 0 R >>" % (11 + 2 * i))
        text = content("Shared page %d" % (i + 1), 300).replace("/F1", "/F%d" % (i % 2 * 7 + 1))
        p.add(11 + 2 * i, Pdf.stream("", text))
    p.section("<< /Size %d /Root 1 0 R >>" % (10 + 2 * pages))
    return p.bytes()


def _base(pages=2, text="Base page", bodies=None):
    """Catalog 1, pages 2, font 3, then a page and its content per page from 10 on; bodies
    replaces the bodies of the numbers it names."""
    bodies = bodies or {}
    p = Pdf()
    kids = " ".join("%d 0 R" % (10 + 2 * i) for i in range(pages))
    own = {1: "<< /Type /Catalog /Pages 2 0 R >>",
           2: "<< /Type /Pages /Kids [%s] /Count %d /MediaBox [0 0 612 792] >>" % (kids, pages),
           3: FONT}
    for i in range(pages):
        own[10 + 2 * i] = ("<< /Type /Page /Parent 2 0 R /Contents %d 0 R "
                           "/Resources << /Font << /F1 3 0 R >> >> >>" % (11 + 2 * i))
        own[11 + 2 * i] = Pdf.stream("", content("%s %d" % (text, i + 1)))
    for number, body in own.items():
        p.add(number, bodies.get(number, body))
    return p


def incremental_update():
    """A document updated twice: the first update replaces the first page's content and adds
    a third page; the second frees the second page's content (13) and frames a new one under
    the number 13 again, generation 1."""
    p = _base(2)
    p.section("<< /Size 14 /Root 1 0 R >>")
    p.add(11, Pdf.stream("", content("Updated first page")))
    p.add(14, "<< /Type /Page /Parent 2 0 R /Contents 15 0 R "
              "/Resources << /Font << /F1 3 0 R >> >> >>")
    p.add(15, Pdf.stream("", content("Page added by the update")))
    p.add(2, "<< /Type /Pages /Kids [10 0 R 12 0 R 14 0 R] /Count 3 /MediaBox [0 0 612 792] >>")
    p.section("<< /Size 16 /Root 1 0 R >>", free_head=False)
    p.add(12, "<< /Type /Page /Parent 2 0 R /Contents 13 1 R "
              "/Resources << /Font << /F1 3 0 R >> >> >>")
    p.add(13, Pdf.stream("", content("Second page, second update")), generation=1)
    p.section("<< /Size 16 /Root 1 0 R >>", free_head=False)
    return p.bytes()


def hybrid(stream_entries_type=1, compress=False, hidden_free=False):
    """A hybrid file: the classic section lists the first page; a third page and its content
    are listed only in the uncompressed cross-reference stream that /XRefStm names. With
    stream_entries_type 2, the stream says they lie in an object stream instead (which the
    rewrite must refuse). With hidden_free, the table marks those two numbers free, as hybrid
    writers hide them from readers that know no streams; readers take the stream's entries."""
    p = _base(2, "Classic page")
    p.add(14, "<< /Type /Page /Parent 2 0 R /Contents 15 0 R "
              "/Resources << /Font << /F1 3 0 R >> >> >>")
    p.add(15, Pdf.stream("", content("Page listed in the XRefStm")))
    p.add(2, "<< /Type /Pages /Kids [10 0 R 12 0 R 14 0 R] /Count 3 /MediaBox [0 0 612 792] >>")
    hidden = {n: p.offsets[n] for n in (14, 15)}
    listed = {n: p.offsets[n] for n in p.offsets if n not in hidden}
    if stream_entries_type == 1:
        entries = {n: (1, off, gen) for n, (off, gen) in hidden.items()}
    else:
        entries = {14: (2, 30, 0), 15: (2, 30, 1)}
    entries[20] = (1, len(p.data), 0)
    stream_offset = p.xref_stream(20, entries, 21, compress=compress)
    p.section("<< /Size 21 /Root 1 0 R /XRefStm %d >>" % stream_offset, entries=listed,
              free=tuple(hidden) if hidden_free else ())
    return p.bytes()


def single(pages=1, text="Plain page", bodies=None, trailer="<< /Size %d /Root 1 0 R >>"):
    p = _base(pages, text, bodies)
    p.section(trailer % (10 + 2 * pages) if "%d" in trailer else trailer)
    return p.bytes()


def direct_info():
    """Two pages whose trailer holds the document information itself, not a reference to it:
    its strings, literal and hexadecimal (UTF-16), belong to no object."""
    return single(2, text="Direct info page",
                  trailer="<< /Size %d /Root 1 0 R /Info << /Title (Direct \\(title\\)) "
                          "/Author <FEFF00C9006C00E8006E0065> /Producer (handmade) >> >>")


def replace_once(data, old, new):
    assert data.count(old) >= 1, old
    return data.replace(old, new, 1)


def damaged():
    """(name, bytes, message prefix) of files the reader must refuse."""
    good = single(2)
    xref = good.rindex(b"\nxref\n") + 1
    kids = "<< /Type /Pages /Kids [%s] /Count 2 >>"
    cases = [
        ("no_startxref", good[:good.rindex(b"startxref")], "PdfEngine::readDocument"),
        ("cut_in_half", good[:len(good) // 2], "PdfEngine::readDocument"),
        ("startxref_past_end", replace_once(good, b"startxref\n%d" % xref, b"startxref\n99999999"),
         "PdfEngine::readXref"),
        ("startxref_into_object", replace_once(good, b"startxref\n%d" % xref, b"startxref\n15"),
         "PdfEngine::readXrefSection"),
        ("bad_entry_keyword", replace_once(good, b" 00000 n \n", b" 00000 x \n"),
         "PdfEngine::readXrefSection"),
        ("huge_subsection", replace_once(good, b"xref\n0 ", b"xref\n0 9999999"),
         "PdfEngine::readXrefSection"),
        ("prev_outside", single(2, trailer="<< /Size 14 /Root 1 0 R /Prev 999999 >>"),
         "PdfEngine::readXref"),
        ("object_number_mismatch", replace_once(good, b"\n11 0 obj", b"\n19 0 obj"),
         "PdfEngine::readDocObj"),
        ("stream_length_wrong",
         single(2, bodies={11: Pdf.stream("", content("Plain page 1"), "12")}),
         "PdfEngine::applyStreamLength"),
        ("stream_length_past_end",
         single(2, bodies={11: Pdf.stream("", content("Plain page 1"), "99999")}),
         "PdfEngine::applyStreamLength"),
        ("stream_length_not_number",
         single(2, bodies={11: Pdf.stream("", content("Plain page 1"), "/Big")}),
         "PdfEngine::applyStreamLength"),
        ("no_root", replace_once(good, b"/Root 1 0 R", b"/Rout 1 0 R"), "PdfEngine::readCatalog"),
        ("root_not_reference", single(2, trailer="<< /Size 14 /Root << /Pages 2 0 R >> >>"),
         "PdfEngine::readCatalog"),
        ("no_size", replace_once(good, b"/Size ", b"/Seize "), "PdfEngine::readXref"),
        ("kids_cycle", single(2, bodies={2: kids % "2 0 R 10 0 R"}), "PdfPageSet::iteratePages"),
        ("kid_direct", single(2, bodies={2: kids % "10 0 R << /Type /Page >>"}),
         "PdfPageSet::iteratePages"),
        ("kid_missing", single(2, bodies={2: kids % "10 0 R 30 0 R"}), "PdfPageSet::iteratePages"),
        ("kids_not_array", single(2, bodies={2: "<< /Type /Pages /Kids 10 /Count 2 >>"}),
         "PdfPageSet::iteratePages"),
        ("broken_value", single(2, bodies={3: "<< /Type /Font ] >>"}), "PdfEngine::readDictionary"),
        # The third page's content, listed last, would be missing from the new file.
        ("xref_stream_length_short",
         replace_once(hybrid(), b"/Index [14 2 20 1] /Length 21>>",
                      b"/Index [14 2 20 1] /Length 10>>"),
         "PdfEngine::readXrefSection"),
        ("deep_nesting", single(2, bodies={3: "<< /Deep " + "[" * 600 + "]" * 600 + " >>"}),
         "PdfEngine::readArray"),
    ]
    return cases
