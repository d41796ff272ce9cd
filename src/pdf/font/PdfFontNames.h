// Fixed names of the font layer: the fourteen standard Type 1 fonts, the encoding names
// that fonts are made with, and the glyph name of an undefined code. Constant-initialised
// (no constructor runs), so every static of the module may use them while it is built.
#pragma once

#include <array>
#include <string_view>

struct PdfFontNames {
    static constexpr std::array<std::string_view, 14> standardFonts = {
        "Courier",          "Courier-Bold",   "Courier-Oblique",   "Courier-BoldOblique",
        "Helvetica",        "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique",
        "Symbol",           "Times-Roman",    "Times-Bold",        "Times-Italic",
        "Times-BoldItalic", "ZapfDingbats"};

    static constexpr std::string_view identityH = "Identity-H";
    static constexpr std::string_view identityV = "Identity-V";
    static constexpr std::string_view cp1250 = "1250";
    // The same text twice: the Windows code page, and the WinAnsi encoding of fonts.
    static constexpr std::string_view cp1252 = "1252";
    static constexpr std::string_view winAnsi = "1252";
    static constexpr std::string_view cp1257 = "Cp1257";
    static constexpr std::string_view macRoman = "MacRoman";

    static constexpr std::string_view notdef = ".notdef";
};
