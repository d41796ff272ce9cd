"""Independent SASLprep (RFC 4013) over Python's stringprep tables and its Unicode 3.2
normalisation, for cross-checking the module's password preparation.

Reads lines of hex-encoded UTF-8 passwords; writes for each one line: "ERR" when the
text cannot be prepared, else the hex of the prepared UTF-8 cut to 127 bytes.
Unassigned code points are allowed (a stored-string query, as the module's call makes).
"""
import stringprep
import sys
import unicodedata

NFKC = unicodedata.ucd_3_2_0.normalize

PROHIBITED = (
    stringprep.in_table_c12, stringprep.in_table_c21_c22, stringprep.in_table_c3,
    stringprep.in_table_c4, stringprep.in_table_c5, stringprep.in_table_c6,
    stringprep.in_table_c7, stringprep.in_table_c8, stringprep.in_table_c9,
)


def saslprep(text):
    # U+200B is in both mapping tables; like libidn, the space mapping comes first.
    mapped = "".join(" " if stringprep.in_table_c12(c) else c
                     for c in text
                     if stringprep.in_table_c12(c) or not stringprep.in_table_b1(c))
    text = NFKC("NFKC", mapped)
    if any(test(c) for c in text for test in PROHIBITED):
        return None
    ral = [stringprep.in_table_d1(c) for c in text]
    if any(ral):
        if any(stringprep.in_table_d2(c) for c in text):
            return None
        if not (ral[0] and ral[-1]):
            return None
    return text


for line in sys.stdin:
    try:
        prepared = saslprep(bytes.fromhex(line.strip()).decode("utf-8"))
    except UnicodeDecodeError:
        prepared = None
    print("ERR" if prepared is None else prepared.encode("utf-8")[:127].hex())
