// Test helper: the /Encrypt dictionary of the standard security handler for given inputs,
// written to standard output as the document writer writes it, so that the end-to-end tests
// can compare it with other tools.
//
//   qel_security_probe keys FLAGS IDHEX USERHEX OWNERHEX P
//       revisions 3 and 4: /O from the two passwords, then the file key and /U from the
//       identifier, the user password, that /O and P (taken unchanged).
//   qel_security_probe r5 FLAGS RANDOMHEX USERHEX OWNERHEX P
//       revision 5: the passwords set with the random bytes given, in the order the
//       handler draws them.
//   qel_security_probe doc FLAGS USER OWNER P OUT.pdf [--workers N] [--pdfa PROFILE.icc] IMAGE ...
//       an encrypted document written by the engine as a conversion writes it: one A4 page
//       per TIFF or JPEG image through the page builders (an IMAGE of --blank gives a blank
//       page with an empty content stream), the document information, the end. USER and OWNER are
//       the password texts; P holds the permission bits (print 0x4, modify 0x8, copy 0x10, annotate
//       0x20, fill in 0x100, extract 0x200, assemble 0x400, print in high quality 0x800). With
//       --pdfa the document also gets the PDF/A output intent and metadata. --workers sets the
//       writer's threads for large encrypted streams (0: the writer encrypts every stream).
#include "pdf/document/PdfEngine.h"
#include "pdf/objects/PdfArr.h"
#include "pdf/objects/PdfFrame.h"
#include "pdf/objects/PdfNames.h"
#include "pdf/objects/PdfNumber.h"
#include "pdf/objects/PdfStream.h"
#include "security/PdfSecurityHandler.h"
#include "util/StringUtil.h"

#include "PdfaDocument.h"
#include "ScriptedRandom.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

bool parseHex(const char* text, Bytes& out) {
    const size_t n = std::strlen(text);
    if (n % 2 != 0)
        return false;
    out.clear();
    for (size_t i = 0; i < n; i += 2) {
        unsigned value = 0;
        auto r = std::from_chars(text + i, text + i + 2, value, 16);
        if (r.ec != std::errc() || r.ptr != text + i + 2)
            return false;
        out.push_back(static_cast<unsigned char>(value));
    }
    return true;
}

bool parseInt(const char* text, int32_t& out) {
    const char* end = text + std::strlen(text);
    auto r = std::from_chars(text, end, out);
    return r.ec == std::errc() && r.ptr == end;
}

int usage() {
    std::fputs("usage: qel_security_probe keys|r5 FLAGS HEX USERHEX OWNERHEX P\n"
               "       qel_security_probe doc FLAGS USER OWNER P OUT [--workers N] [--pdfa ICC] "
               "IMAGE ...\n",
               stderr);
    return 2;
}

// A blank A4 page whose content stream is empty: the empty stream of an AES document is
// its vector and one padding block.
void addBlankPage(PdfEngine& e) {
    auto page = std::make_unique<PdfFrame>(PdfNames::Page);
    page->set(PdfNames::Contents, e.addObject(std::make_unique<PdfStream>(std::string())));
    page->set(PdfNames::MediaBox, std::make_unique<PdfArr>(std::vector<int32_t>{0, 0, 595, 842}));
    page->set(PdfNames::Resources, std::make_unique<PdfFrame>());
    e.appendPage(std::move(page));
}

int writeDocument(int argc, char** argv) {
    int32_t flags = 0, P = 0;
    if (argc < 8 || !parseInt(argv[2], flags) || !parseInt(argv[5], P))
        return usage();
    const std::string user = argv[3], owner = argv[4];
    int first = 7;
    std::string profile;
    int32_t workers = -1;
    while (first + 1 < argc && argv[first][0] == '-' && argv[first][1] == '-' &&
           std::strcmp(argv[first], "--blank") != 0) {
        if (std::strcmp(argv[first], "--pdfa") == 0)
            profile = argv[first + 1];
        else if (std::strcmp(argv[first], "--workers") != 0 || !parseInt(argv[first + 1], workers))
            return usage();
        first += 2;
    }
    PdfEngine e;
    if (workers >= 0)
        e.setEncryptionWorkers(workers);
    e.newDocument();
    std::string failure;
    if (!e.beginDocument(utf8ToWide(argv[6])))
        failure = "beginDocument failed";
    else if (!profile.empty() && (e.setConformanceA(), e.setOutputIntent(utf8ToWide(profile))))
        failure = "setOutputIntent failed";
    if (failure.empty()) {
        e.setPermissions(P & 0x4, P & 0x800, P & 0x8, P & 0x400, P & 0x10, P & 0x200, false,
                         P & 0x20, P & 0x100, false);
        // Revision 5 prepares the texts itself; the older ones take the bytes as they are.
        try {
            e.setEncryption(flags, Bytes(user.begin(), user.end()),
                            Bytes(owner.begin(), owner.end()), user, owner);
        } catch (const char* message) {
            failure = message;
        }
    }
    for (int i = first; failure.empty() && i < argc; ++i) {
        if (std::strcmp(argv[i], "--blank") == 0) {
            addBlankPage(e);
            if (!e.flushObjects())
                failure = "flushObjects failed";
            continue;
        }
        try {
            if (e.addImagePage(utf8ToWide(argv[i]), 0, 0) != 1)
                failure = "addImagePage failed";
        } catch (const char* message) {
            failure = message;
        }
    }
    if (failure.empty()) {
        pdfa::addInfo(e, "A (parenthesised) author\\", "", "scan, \u00e9t\u00e9");
        if (!e.endDocument())
            failure = "endDocument failed";
    }
    e.releaseObjects();
    if (!failure.empty()) {
        std::fprintf(stderr, "%s\n", failure.c_str());
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "doc") == 0) {
        try {
            return writeDocument(argc, argv);
        } catch (const char* message) {
            std::fprintf(stderr, "%s\n", message);
            return 1;
        }
    }
    if (argc != 7)
        return usage();
    const std::string mode = argv[1];
    int32_t flags = 0, P = 0;
    Bytes hex, user, owner;
    if (!parseInt(argv[2], flags) || !parseHex(argv[3], hex) || !parseHex(argv[4], user) ||
        !parseHex(argv[5], owner) || !parseInt(argv[6], P))
        return usage();
    try {
        PdfSecurityHandler h;
        if (!h.init(flags)) {
            std::fputs("init failed\n", stderr);
            return 1;
        }
        if (mode == "keys") {
            const Bytes O = h.computeOwnerValue(h.padPassword(user), h.padPassword(owner));
            h.setupByUserPassword(hex, user, O, P);
        } else if (mode == "r5") {
            h.replaceRandom(std::make_unique<ScriptedRandom>(hex));
            h.setPasswords(user, owner, P);
        } else {
            return usage();
        }
        std::string text;
        h.buildEncryptDictionary()->write(&text, nullptr);
        std::fwrite(text.data(), 1, text.size(), stdout);
        return 0;
    } catch (const char* message) {
        std::fprintf(stderr, "%s\n", message);
        return 1;
    }
}
