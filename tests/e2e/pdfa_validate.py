"""PDF/A-1b checks for the end-to-end tests, with real tools only.

preflight(path) runs the PDFBox preflight validator (Debian's libpdfbox2-java);
metadata_packet(path) is the XMP packet as poppler's `pdfinfo -meta` shows it;
is_well_formed(xml) asks xmllint; qpdf_objects(path) are the objects of qpdf's JSON;
output_intent_profile(path) is the decompressed /DestOutputProfile of the first output
intent, found through them;
info_fields(path) are pdfinfo's fields. PdfAAssertions.assertPdfA1b combines them.

Run as a script, it validates the files it is given: python3 pdfa_validate.py a.pdf ...
"""

import json
import os
import subprocess
import sys
import tempfile

JAVA_DIR = "/usr/share/java"
JARS = ("preflight", "pdfbox2", "fontbox2", "xmpbox", "commons-logging", "javax.activation",
        "jaxb-api")
VALIDATOR = "org.apache.pdfbox.preflight.Validator_A1b"


def _clean_env():
    # A sanitizer runtime preloaded for the module must not reach the JVM or the tools.
    env = dict(os.environ)
    env.pop("LD_PRELOAD", None)
    return env


def preflight(path):
    """(valid, output) of the PDFBox preflight PDF/A-1b validator."""
    classpath = ":".join(os.path.join(JAVA_DIR, jar + ".jar") for jar in JARS)
    r = subprocess.run(["java", "-cp", classpath, VALIDATOR, path], capture_output=True,
                       text=True, errors="replace", env=_clean_env(), timeout=300)
    output = r.stdout + r.stderr
    return r.returncode == 0 and "is a valid PDF/A-1b file" in output, output


def metadata_packet(path):
    """The document's XMP packet, as text, from `pdfinfo -meta`."""
    r = subprocess.run(["pdfinfo", "-meta", path], capture_output=True, env=_clean_env(),
                       check=True, timeout=60)
    return r.stdout.decode("utf-8")


def is_well_formed(xml_text):
    """Whether xmllint parses the text (given as str, written as UTF-8) without error."""
    with tempfile.NamedTemporaryFile("wb", suffix=".xml", delete=False) as f:
        f.write(xml_text.encode("utf-8"))
        name = f.name
    try:
        r = subprocess.run(["xmllint", "--noout", name], capture_output=True, env=_clean_env(),
                           timeout=60)
        return r.returncode == 0
    finally:
        os.unlink(name)


def qpdf_objects(path, *options):
    """The objects of qpdf's JSON (version 2) by "obj:N 0 R" key, and "trailer"; options
    such as a password or stream data go to qpdf before the path."""
    r = subprocess.run(["qpdf", "--json=2", "--json-key=qpdf", *options, path],
                       capture_output=True, env=_clean_env(), timeout=60)
    if r.returncode not in (0, 3):  # 3: warnings only
        raise AssertionError("qpdf --json failed:\n" + r.stderr.decode("utf-8", "replace"))
    return json.loads(_json_numbers(r.stdout.decode("utf-8")))["qpdf"][1]


def _json_numbers(text):
    """qpdf copies PDF number text into its JSON, so a real such as "1." arrives without
    digits after the point, which JSON does not allow; those get a 0, outside strings."""
    out = []
    in_string = escaped = False
    for i, ch in enumerate(text):
        out.append(ch)
        if in_string:
            if escaped:
                escaped = False
            elif ch == "\\":
                escaped = True
            elif ch == '"':
                in_string = False
        elif ch == '"':
            in_string = True
        elif ch == "." and (i + 1 == len(text) or not text[i + 1].isdigit()):
            out.append("0")
    return "".join(out)


def output_intent_profile(path):
    """The decompressed data of the first output intent's /DestOutputProfile, or None."""
    objects = qpdf_objects(path)

    def resolve(value):
        if isinstance(value, str) and value.endswith(" R"):
            entry = objects.get("obj:" + value, {})
            return entry.get("value", entry.get("stream", {}).get("dict"))
        return value

    root = resolve(objects["trailer"]["value"].get("/Root"))
    intents = resolve(root.get("/OutputIntents")) if root else None
    if not intents:
        return None
    profile = resolve(intents[0]).get("/DestOutputProfile")
    if not isinstance(profile, str) or not profile.endswith(" R"):
        return None
    number = profile.split()[0]
    r = subprocess.run(["qpdf", "--show-object=" + number, "--filtered-stream-data", path],
                       capture_output=True, env=_clean_env(), check=True, timeout=60)
    return r.stdout


def info_fields(path):
    """pdfinfo's "Key: value" fields, in UTF-8, dates as ISO-8601."""
    r = subprocess.run(["pdfinfo", "-enc", "UTF-8", "-isodates", path], capture_output=True,
                       env=_clean_env(), check=True, timeout=60)
    fields = {}
    for line in r.stdout.decode("utf-8").splitlines():
        key, sep, value = line.partition(":")
        if sep:
            fields[key] = value.strip()
    return fields


class PdfAAssertions:
    """Mix-in of PDF/A checks for unittest.TestCase classes."""

    def assertPdfA1b(self, path, profile_path=None):
        """The file passes preflight, its packet is well-formed XML that poppler shows, and,
        when a profile path is given, its output intent holds that profile's bytes."""
        valid, output = preflight(path)
        self.assertTrue(valid, "PDF/A-1b preflight failed for %s:\n%s" % (path, output))
        packet = metadata_packet(path)
        self.assertIn("<?xpacket begin=", packet)
        self.assertIn('<?xpacket end="w"?>', packet)
        self.assertTrue(is_well_formed(packet), "XMP packet is not well-formed:\n" + packet)
        if profile_path is not None:
            with open(profile_path, "rb") as f:
                expected = f.read()
            actual = output_intent_profile(path)
            self.assertTrue(actual == expected,
                            "output intent profile (%s bytes) differs from %s (%d bytes)" %
                            (None if actual is None else len(actual), profile_path,
                             len(expected)))
        return packet


if __name__ == "__main__":
    status = 0
    for pdf in sys.argv[1:]:
        ok, text = preflight(pdf)
        print(text.rstrip())
        status |= 0 if ok else 1
    sys.exit(status)
