"""The password entries of the standard security handler against other implementations:
/O, /U and the file key of the RC4 and AES-128 revisions against qpdf's deterministic
encryption (static identifier), the revision 5 entries against qpdf's for the same key and
salts, and recomputed with Python's hashlib and openssl enc for injected random bytes."""

import hashlib
import os
import subprocess
import tempfile
import unittest

import pdf_security
import qelhost

PROBE = os.path.join(qelhost.BUILD_DIR, "tests", "qel_security_probe")


def probe(mode, flags, hex_arg, user, owner, p):
    env = dict(os.environ)
    env.pop("LD_PRELOAD", None)  # the tool is built with the sanitizers it needs
    r = subprocess.run([PROBE, mode, str(flags), hex_arg, user.hex(), owner.hex(), str(p)],
                       capture_output=True, env=env, timeout=60)
    if r.returncode != 0:
        raise AssertionError("probe failed: " + r.stderr.decode("utf-8", "replace"))
    return pdf_security.parse_value(r.stdout, 0)[0]


def openssl_aes(mode, key, data, iv=None, decrypt=False):
    args = ["openssl", "enc", "-aes-256-" + mode, "-nopad", "-K", key.hex()]
    if iv is not None:
        args += ["-iv", iv.hex()]
    if decrypt:
        args.append("-d")
    r = subprocess.run(args, input=data, capture_output=True, timeout=60)
    if r.returncode != 0:
        raise AssertionError("openssl failed: " + r.stderr.decode("utf-8", "replace"))
    return r.stdout


class QpdfDocument:
    """A document that qpdf encrypted, with its entries and its file key."""

    def __init__(self, tmp, name, user, owner, bits, options):
        self.path = os.path.join(tmp, name)
        general = [o for o in options if o.startswith("--password-mode")]
        options = [o for o in options if o not in general]
        args = ["qpdf", "--empty", "--static-id", "--allow-weak-crypto",
                "--object-streams=disable"] + general + \
               ["--encrypt", user, owner, str(bits)] + options + ["--", self.path]
        r = subprocess.run(args, capture_output=True, timeout=60)
        if r.returncode != 0:
            raise AssertionError("qpdf failed: %s: %s" % (args, r.stderr.decode()))
        with open(self.path, "rb") as f:
            self.encrypt, self.id = pdf_security.encrypt_dictionary(f.read())
        shown = subprocess.run(["qpdf", "--show-encryption", "--show-encryption-key",
                                "--password=" + owner, self.path],
                               capture_output=True, timeout=60).stdout.decode("latin-1")
        self.key = bytes.fromhex(shown.split("Encryption key = ")[1].split()[0])


class SecurityKeys(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory(prefix="qelkeys")
        self.addCleanup(self.tmp.cleanup)

    def test_rc4_and_aes128_entries_match_qpdf(self):
        long_pw = "x" * 32
        cases = [
            # our flags, user, owner, qpdf options
            (3, "user", "owner", ["--use-aes=n"]),
            (3, "", "owner", ["--use-aes=n", "--print=none", "--modify=none"]),
            (3, long_pw + "ignored", long_pw + "tail", ["--use-aes=n", "--extract=n"]),
            # The bytes of the texts, unchanged (qpdf would convert them otherwise).
            (4, "us\u00e9r", "\u00f6wner", ["--use-aes=y", "--annotate=n", "--form=n",
                                           "--password-mode=bytes"]),
            (4, "user", "user", ["--use-aes=y", "--assemble=n", "--accessibility=n"]),
            # Metadata in the clear: the revision 4 form, with RC4 or with AES.
            (3 | 8, "user", "owner", ["--use-aes=n", "--cleartext-metadata"]),
            (4 | 8, "user", "owner", ["--use-aes=y", "--cleartext-metadata"]),
        ]
        for i, (flags, user, owner, options) in enumerate(cases):
            with self.subTest(flags=flags, user=user, options=options):
                q = QpdfDocument(self.tmp.name, "q%d.pdf" % i, user, owner, 128, options)
                ours = probe("keys", flags, q.id.hex(), user.encode(), owner.encode(),
                             q.encrypt["/P"])
                self.assertEqual(ours["/R"], q.encrypt["/R"])
                self.assertEqual(ours["/O"], q.encrypt["/O"], "algorithm 3")
                # Algorithms 2 and 5: /U is the file key's encryption of the padding and the
                # identifier; its last 16 bytes are free.
                self.assertEqual(ours["/U"][:16], q.encrypt["/U"][:16])
                self.assertEqual(len(q.key), 16)

    def test_revision5_entries_match_qpdf(self):
        cases = [
            (5, "user", "owner", []),
            (5, "", "owner", ["--print=none"]),
            (5, "\u00fcser", "o" * 127, ["--modify=none", "--extract=n"]),
            (5 | 8, "user", "owner", ["--cleartext-metadata"]),
        ]
        for i, (flags, user, owner, options) in enumerate(cases):
            with self.subTest(flags=flags, user=user, options=options):
                q = QpdfDocument(self.tmp.name, "r5_%d.pdf" % i, user, owner, 256,
                                 ["--force-R5"] + options)
                e = q.encrypt
                self.assertEqual(e["/R"], 5)
                tail = openssl_aes("ecb", q.key, e["/Perms"], decrypt=True)[12:16]
                injected = q.key + e["/U"][32:48] + e["/O"][32:48] + tail
                ours = probe("r5", flags, injected.hex(), user.encode(), owner.encode(), e["/P"])
                for key in ("/U", "/UE", "/O", "/OE", "/Perms", "/P"):
                    self.assertEqual(ours[key], e[key], key)

    def test_revision5_entries_recomputed(self):
        for flags, user, owner in [(5, b"user pw", b"owner pw"), (5 | 8, b"", b"o"),
                                   (5, "p\u00e4ss".encode(), b""), (5, b"u" * 140, b"o" * 128)]:
            with self.subTest(flags=flags, user=user, owner=owner):
                owner_random = os.urandom(32) if not owner else b""
                key, uvs, uks, ovs, oks, tail = (os.urandom(n) for n in (32, 8, 8, 8, 8, 4))
                injected = owner_random + key + uvs + uks + ovs + oks + tail
                d = probe("r5", flags, injected.hex(), user, owner, 0x4 | 0x10)
                # Only the first 127 bytes of a password count.
                owner_used = (owner or owner_random)[:127]
                user = user[:127]
                U = hashlib.sha256(user + uvs).digest() + uvs + uks
                self.assertEqual(d["/U"], U)
                zero = bytes(16)
                self.assertEqual(d["/UE"], openssl_aes(
                    "cbc", hashlib.sha256(user + uks).digest(), key, zero))
                self.assertEqual(d["/O"], hashlib.sha256(owner_used + ovs + U).digest() +
                                 ovs + oks)
                self.assertEqual(d["/OE"], openssl_aes(
                    "cbc", hashlib.sha256(owner_used + oks + U).digest(), key, zero))
                perms = openssl_aes("ecb", key, d["/Perms"], decrypt=True)
                p = pdf_security.masked(0x4 | 0x10)
                self.assertEqual(perms, (p & 0xFFFFFFFF).to_bytes(4, "little") + b"\xff" * 4 +
                                 (b"F" if flags & 8 else b"T") + b"adb" + tail)
                self.assertEqual(d["/P"], p)
                if not owner:
                    # The empty text is not the owner password.
                    self.assertNotEqual(d["/O"][:32], hashlib.sha256(ovs + U).digest())


if __name__ == "__main__":
    unittest.main()
