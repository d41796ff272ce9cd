/*
 * Checks the shared PDF name constants and the shared values and marker texts beside them. A macro
 * list is expanded into a table of addresses and expected names, and a loop then compares the
 * written form of each one. Other tests make sure that copies are separate objects and that the
 * constants can be used while other statics are being built.
 */
#include "pdf/objects/PdfNames.h"

#include "WriteText.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

TEST(PdfNames, EveryConstantWritesItsName) {
    struct Row {
        const PdfIdentifier* id;
        const char* name;
    };
    std::vector<Row> rows;
// The list macro calls this one for each constant, so a name added there is tested without a
// change here, apart from the two counts below.
#define QEL_ROW(id, name) rows.push_back({&PdfNames::id, name});
    QEL_PDF_NAMES(QEL_ROW)
#undef QEL_ROW
    EXPECT_EQ(rows.size(), 208u);
    std::set<std::string> texts;
    for (const Row& r : rows) {
        EXPECT_EQ(writeText(*r.id), std::string("/") + r.name);
        EXPECT_EQ(r.id->getKind(), 3);
        texts.insert(r.id->getText());
    }
    EXPECT_EQ(texts.size(), 207u); // only ProcSet is there twice
    EXPECT_EQ(writeText(PdfNames::Courier_BoldOblique), "/Courier-BoldOblique");
    EXPECT_EQ(writeText(PdfNames::GTS_PDFA1), "/GTS_PDFA1");
    EXPECT_EQ(writeText(PdfNames::ca), "/ca");
    EXPECT_EQ(writeText(PdfNames::CA), "/CA");
    EXPECT_EQ(writeText(PdfNames::ALTERNATE), "/ALTERNATE");
    EXPECT_TRUE(PdfNames::ProcSet == PdfNames::ProcSet2);
    // The two constants have equal text but are separate objects, so comparing addresses is no
    // substitute for ==.
    EXPECT_NE(&PdfNames::ProcSet, &PdfNames::ProcSet2);
}

TEST(PdfNames, SharedValuesAndTexts) {
    EXPECT_EQ(writeText(PdfNames::sharedTrue), "true");
    EXPECT_EQ(writeText(PdfNames::sharedFalse), "false");
    EXPECT_EQ(writeText(PdfNames::sharedNull), "null");
    EXPECT_EQ(PdfNames::sharedNull.getKind(), 7);
    EXPECT_EQ(PdfNames::encodingPdf, "PDF");
    EXPECT_EQ(PdfNames::encodingNone, "");
    EXPECT_EQ(PdfNames::encodingUnicode, "UnicodeBig");
    EXPECT_EQ(PdfNames::streamLine, "stream\n");
    EXPECT_EQ(PdfNames::endstreamLine, "\nendstream");
}

TEST(PdfNames, CopiesAreIndependent) {
    {
        auto copy = std::make_unique<PdfIdentifier>(PdfNames::Type);
        EXPECT_TRUE(*copy == PdfNames::Type);
        auto b = PdfNames::sharedTrue.clone();
        EXPECT_EQ(writeText(*b), "true");
    }
    EXPECT_EQ(writeText(PdfNames::Type), "/Type");
    EXPECT_EQ(writeText(PdfNames::sharedTrue), "true");
}

// A static of another file, built at load time, may already use the constants.
namespace {
// C++ leaves the order of dynamic initialization across source files open, so this copy works
// reliably only if the constant is ready before ordinary statics run. Otherwise it could copy an
// unbuilt name.
const PdfIdentifier kEarlyCopy(PdfNames::MediaBox);
const PdfBool kEarlyBool(true);
} // namespace

TEST(PdfNames, UsableFromOtherStatics) {
    EXPECT_EQ(writeText(kEarlyCopy), "/MediaBox");
    EXPECT_EQ(writeText(kEarlyBool), "true");
}
