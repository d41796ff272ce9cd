// The document's font registry on stand-in fonts: one record per font (F0, F1, ...) with a
// reserved reference, under which the record writes its font at the end of the document.
#include "pdf/font/PdfDocFontInfo.h"

#include "pdf/objects/PdfIdentifier.h"
#include "util/StringUtil.h"

#include "StandInFont.h"
#include "TempDir.h"

#include <gtest/gtest.h>

namespace {

std::shared_ptr<StandInFont> font(int32_t kind) {
    auto f = std::make_shared<StandInFont>(kind, "1252");
    f->setFontSpecific(false);
    f->build();
    return f;
}

} // namespace

TEST(FontRegistry, OneRecordPerFont) {
    PdfEngine e;
    e.newDocument();
    auto sans = font(PdfBaseFont::kindTrueType), serif = font(PdfBaseFont::kindType1);
    const int32_t next = e.getNextNumber();
    DocumentFont* first = e.getFontInfo(*sans);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(e.getFontInfo(*sans), first);
    DocumentFont* second = e.getFontInfo(*serif);
    EXPECT_NE(second, first);
    EXPECT_EQ(first->getName()->getText(), "/F0");
    EXPECT_EQ(second->getName()->getText(), "/F1");
    // A number reserved for each font, nothing stored yet.
    EXPECT_EQ(first->getRef()->getObjectNumber(), next);
    EXPECT_EQ(second->getRef()->getObjectNumber(), next + 1);
    EXPECT_EQ(e.getNextNumber(), next + 2);
    EXPECT_EQ(e.getObject(next), nullptr);
    // The record is the font layer's, holding a share of the font.
    auto* info = dynamic_cast<PdfDocFontInfo*>(first);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->getFont(), sans.get());
    EXPECT_EQ(e.getFontRecords().size(), 2u);

    // As the content builder passes it, through the graphics layer's view of a font.
    PdfGraphicsFont& viewed = *serif;
    EXPECT_EQ(e.getFontInfo(viewed), second);

    // The end of the document has each record write its font under its reference.
    TempDir dir;
    const std::string path = (dir.path() / "font-registry.pdf").string();
    ASSERT_TRUE(e.beginDocument(utf8ToWide(path)));
    EXPECT_TRUE(e.endDocument());
    ASSERT_EQ(sans->writeCalls.size(), 1u);
    EXPECT_EQ(sans->writeCalls[0].reference, next);
    ASSERT_EQ(serif->writeCalls.size(), 1u);
    EXPECT_EQ(serif->writeCalls[0].reference, next + 1);
    e.releaseObjects();
}

TEST(FontRegistry, FontsWithoutRecords) {
    PdfEngine e;
    e.newDocument();
    // Kind 4 gets none.
    auto other = font(4);
    const int32_t next = e.getNextNumber();
    EXPECT_EQ(e.getFontInfo(*other), nullptr);
    EXPECT_EQ(e.getNextNumber(), next);
    // A font held by nobody's share cannot be kept alive by a record.
    StandInFont loose(PdfBaseFont::kindTrueType);
    EXPECT_THROW(e.getFontInfo(loose), const char*);
    try {
        e.getFontInfo(loose);
    } catch (const char* text) {
        EXPECT_STREQ(
            text, "PdfBaseFont::makeDocumentFont ::: the font should be held by shared ownership");
    }
    EXPECT_TRUE(e.getFontRecords().empty());
    // The next font still gets the first name.
    auto sans = font(PdfBaseFont::kindTrueType);
    EXPECT_EQ(e.getFontInfo(*sans)->getName()->getText(), "/F0");
}

TEST(FontRegistry, ANewDocumentStartsAfresh) {
    PdfEngine e;
    e.newDocument();
    auto sans = font(PdfBaseFont::kindTrueType);
    DocumentFont* old = e.getFontInfo(*sans);
    e.newDocument();
    // The old record names an object of the document before: it is not written into this
    // one, and the font gets a record of this document.
    EXPECT_TRUE(e.getFontRecords().empty());
    DocumentFont* fresh = e.getFontInfo(*sans);
    EXPECT_NE(fresh, old);
    EXPECT_EQ(fresh->getName()->getText(), "/F0");
    EXPECT_EQ(old->getName()->getText(), "/F0"); // still there for whoever holds it
    EXPECT_EQ(e.getFontRecords().size(), 1u);
}
