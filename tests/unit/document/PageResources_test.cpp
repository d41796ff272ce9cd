#include "pdf/document/PageResources.h"
#include "pdf/document/PdfEngine.h"
#include "pdf/objects/PdfEngineRef.h"
#include "pdf/objects/PdfNames.h"
#include "pdf/objects/PdfNumber.h"

#include "WriteText.h"

#include <gtest/gtest.h>

namespace {

const PdfIdentifier kF1("F1", true), kIm("Im1", true), kCs("CS1", true);

const char* const allEmpty = "/Font<<>>/XObject<<>>/ColorSpace<<>>/Pattern<<>>/Shading<<>>"
                             "/ExtGState<<>>/Properties<<>>";

} // namespace

TEST(PageResources, FreshRegistryGivesProcSetAndSevenDictionaries) {
    PageResources r;
    std::unique_ptr<PdfResources> res = r.createResources();
    EXPECT_TRUE(res->isDict());
    EXPECT_EQ(writeText(*res),
              std::string("<</ProcSet [/PDF /Text /ImageB /ImageC /ImageI]") + allEmpty + ">>");
    // The dictionaries were handed over: a second call has only /ProcSet.
    EXPECT_EQ(writeText(*r.createResources()), "<</ProcSet [/PDF /Text /ImageB /ImageC /ImageI]>>");
    EXPECT_THROW(r.addXObject(kIm, PdfRef(1, 0)), const char*);
}

TEST(PageResources, AddersAndReplacement) {
    PageResources r;
    // References are stored as plain "n 0 R" copies; the caller keeps its own.
    PdfEngineRef font1(nullptr, 5, 0), font2(nullptr, 6, 0), img1(nullptr, 7, 3),
        img2(nullptr, 8, 0);
    EXPECT_EQ(r.addFont(kF1, font1), kF1);
    EXPECT_EQ(r.addFont(kF1, font2), kF1); // the first font stays
    EXPECT_EQ(r.addXObject(kIm, img1), kIm);
    EXPECT_EQ(r.addXObject(kIm, img2), kIm); // replaced
    r.addColorSpace(kCs, std::make_unique<PdfIdentifier>(PdfNames::DeviceRGB));
    r.addColorSpace(kCs, std::make_unique<PdfIdentifier>(PdfNames::DeviceGray));
    r.addPattern(PdfIdentifier("P1", true), PdfRef(9, 0));
    r.addShading(PdfIdentifier("Sh1", true), std::make_unique<PdfNumber>(int32_t(1)));
    r.addExtGState(PdfIdentifier("GS1", true), PdfRef(10, 0));
    r.setDefaultColorspace(PdfNames::DefaultRGB, std::make_unique<PdfRef>(3, 0));
    r.setDefaultColorspace(PdfIdentifier("DefaultGray", true), std::make_unique<PdfRef>(4, 0));
    r.setDefaultColorspace(PdfIdentifier("DefaultGray", true), nullptr);

    EXPECT_EQ(writeText(*r.createResources()),
              "<</ProcSet [/PDF /Text /ImageB /ImageC /ImageI]/Font<</F1 5 0 R>>/XObject<</Im1 "
              "8 0 R>>/ColorSpace<</CS1/DeviceGray/DefaultRGB 3 0 R>>/Pattern<</P1 9 0 "
              "R>>/Shading<</Sh1 1>>/ExtGState<</GS1 10 0 R>>/Properties<<>>>>");
}

TEST(PageResources, ReservedNamesAreRenamed) {
    PageResources r;
    EXPECT_EQ(r.getUniqueName(kIm), kIm); // nothing reserved: the requested name
    r.reserveName(PdfIdentifier("Xi0", true));
    r.reserveName(PdfIdentifier("Xi1", true));
    PdfIdentifier first = r.getUniqueName(kIm);
    EXPECT_EQ(writeText(first), "/Xi2");
    EXPECT_EQ(r.getUniqueName(kIm), first); // asked again: the same name
    EXPECT_EQ(writeText(r.getUniqueName(kF1)), "/Xi3");
    EXPECT_EQ(writeText(r.addXObject(kIm, PdfRef(7, 0))), "/Xi2");
    EXPECT_NE(writeText(*r.createResources()).find("/XObject<</Xi2 7 0 R>>"), std::string::npos);
}

TEST(PageResources, StartsFromExistingResourcesAndMerges) {
    PdfFrame existing;
    auto fonts = std::make_unique<PdfFrame>();
    fonts->set(PdfIdentifier("F0", true), std::make_unique<PdfRef>(2, 0));
    fonts->set(kF1, std::make_unique<PdfRef>(3, 0));
    existing.set(PdfNames::Font, std::move(fonts));
    existing.set(PdfNames::ProcSet2, std::make_unique<PdfRef>(1, 0));

    PageResources r;
    r.setExistingResources(&existing);
    r.addFont(kF1, PdfRef(11, 0)); // the existing F1 wins the merge
    r.addFont(PdfIdentifier("F2", true), PdfRef(12, 0));
    std::string written = writeText(*r.createResources());
    EXPECT_EQ(written.substr(0, 72),
              "<</Font<</F0 2 0 R/F1 3 0 R/F2 12 0 R>>/ProcSet [/PDF /Text /ImageB /Ima");

    // An indirect dictionary under the key is merged into, through the document.
    PdfEngine e;
    e.newDocument();
    auto xobjects = std::make_unique<PdfFrame>();
    xobjects->set(kIm, std::make_unique<PdfRef>(20, 0));
    PdfFrame* shared = xobjects.get();
    PdfFrame res;
    res.set(PdfNames::XObject, e.addObject(std::move(xobjects)));
    auto more = std::make_unique<PdfFrame>();
    more->set(PdfIdentifier("Im2", true), std::make_unique<PdfRef>(21, 0));
    PageResources::putOrMerge(res, PdfNames::XObject, std::move(more));
    EXPECT_EQ(writeText(res), "<</XObject 4 0 R>>");
    EXPECT_EQ(writeText(*shared), "<</Im1 20 0 R/Im2 21 0 R>>");
    // Anything else under the key is replaced.
    res.set(PdfNames::Font, std::make_unique<PdfNumber>(int32_t(0)));
    PageResources::putOrMerge(res, PdfNames::Font, std::make_unique<PdfFrame>());
    EXPECT_EQ(writeText(res), "<</XObject 4 0 R/Font<<>>>>");
}
