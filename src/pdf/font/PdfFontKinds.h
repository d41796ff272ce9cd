// Where the font kinds plug into the factory: one maker per kind, each in its own file
// (PdfFontKind_T1F.cpp, PdfFontKind_TTF.cpp, PdfFontKind_TTFUni.cpp), constructing the kind
// from what the factory was asked for. A kind that is not part of the library answers null,
// the factory's "no font".
#pragma once

#include <memory>
#include <string>
#include <vector>

class PdfBaseFont;

// What a kind's constructor receives: the name as passed (a path may end in a style suffix;
// a collection face is ".ttc," and its index), the normalized encoding, the embedding flag
// as the factory settled it, and the font bytes (null: none).
struct PdfFontRequest {
    const std::string& name;
    const std::string& encoding;
    bool embedded;
    const std::vector<unsigned char>* fontBytes;
    const std::vector<unsigned char>* secondBytes;
};

struct PdfFontKinds {
    using Maker = std::unique_ptr<PdfBaseFont> (*)(const PdfFontRequest& request);

    // A Type 1 font from its AFM metrics (a standard font's from the standard-font folder).
    static std::unique_ptr<PdfBaseFont> makeType1(const PdfFontRequest& request);
    // A TrueType or OpenType font as a simple font, parsed in full.
    static std::unique_ptr<PdfBaseFont> makeTrueType(const PdfFontRequest& request);
    // A TrueType or OpenType font as a Type0/CID font ("Identity-H" or "Identity-V").
    static std::unique_ptr<PdfBaseFont> makeUnicodeTrueType(const PdfFontRequest& request);

    // The makers that the factory and the name readers call. Internal, for tests: replace
    // them by stand-ins; reset() restores the kinds' own.
    struct Makers {
        Maker type1 = &makeType1;
        Maker trueType = &makeTrueType;
        Maker unicodeTrueType = &makeUnicodeTrueType;
    };
    static Makers& makers();
    static void reset() { makers() = Makers(); }
};
