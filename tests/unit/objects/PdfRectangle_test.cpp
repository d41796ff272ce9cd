/*
 * Checks the PDF rectangle, an array fixed at four real numbers: left, bottom, right and top.
 * Rotation is applied on construction by exchanging the axes, so the edge getters and the written
 * text both show the turned box. The edge getters also take a margin that moves the edge inward.
 */
#include "pdf/objects/PdfNumber.h"
#include "pdf/objects/PdfRectangle.h"

#include "WriteText.h"

#include <gtest/gtest.h>

TEST(PdfRectangle, RotationExchangesAxes) {
    struct Row {
        int32_t rotation;
        const char* text;
    };
    // Only 90 and 270 exchange the axes. The angle is not normalized: -90 is treated like 0 and
    // not like 270.
    const Row rows[] = {
        {0, "[0. 0. 612. 792.]"},   {90, "[0. 0. 792. 612.]"},  {180, "[0. 0. 612. 792.]"},
        {270, "[0. 0. 792. 612.]"}, {-90, "[0. 0. 612. 792.]"},
    };
    for (const Row& r : rows) {
        PdfRectangle rect(0, 0, 612, 792, r.rotation);
        EXPECT_EQ(writeText(rect), r.text) << r.rotation;
        EXPECT_EQ(rect.getKind(), 4);
        EXPECT_EQ(rect.size(), 4u);
    }
    PdfRectangle turned(0, 0, 612, 792, 90);
    EXPECT_EQ(turned.getRight(), 792);
    EXPECT_EQ(turned.getTop(), 612);
    PdfRectangle offset(10, 20, 30, 50, 90);
    // x and y change places within each corner: (10, 20) becomes (20, 10) and (30, 50) becomes
    // (50, 30).
    EXPECT_EQ(writeText(offset), "[20. 10. 50. 30.]");
}

TEST(PdfRectangle, EdgesAndSizes) {
    PdfRectangle r(0, 0, 612, 792, 180);
    EXPECT_EQ(r.getLeft(10), 10);
    // A margin is taken off the right and top edges, 612 - 10 = 602, and added to the left and
    // bottom ones.
    EXPECT_EQ(r.getRight(10), 602);
    EXPECT_EQ(r.getTop(10), 782);
    EXPECT_EQ(r.getBottom(10), 10);
    EXPECT_EQ(r.getWidth(), 612);
    EXPECT_EQ(r.getHeight(), 792);

    PdfRectangle small(5.5, 7.25);
    EXPECT_EQ(writeText(small), "[0. 0. 5.5 7.25]");
    EXPECT_EQ(small.getLeft(), 0);
    EXPECT_EQ(small.getBottom(), 0);
    PdfRectangle turnedSmall(5.5, 7.25, 270);
    EXPECT_EQ(writeText(turnedSmall), "[0. 0. 7.25 5.5]");
}

TEST(PdfRectangle, KeepsItsFourNumbers) {
    PdfRectangle r(612, 792);
    EXPECT_FALSE(r.add(std::make_unique<PdfNumber>(int32_t(1))));
    EXPECT_FALSE(r.add(std::vector<int32_t>{1, 2}));
    // Also through the array interface.
    PdfArr& asArray = r;
    EXPECT_FALSE(asArray.add(std::make_unique<PdfNumber>(int32_t(1))));
    EXPECT_EQ(writeText(r), "[0. 0. 612. 792.]");
}

TEST(PdfRectangle, RotateAndCopy) {
    PdfRectangle r(10, 20, 300, 400, 0);
    std::unique_ptr<PdfRectangle> t = r.rotate();
    EXPECT_EQ(writeText(*t), "[20. 10. 400. 300.]");
    // The width after turning is the old height, 400 - 20 = 380.
    EXPECT_EQ(t->getWidth(), 380);
    std::unique_ptr<PdfElem> c = r.clone();
    auto* copy = dynamic_cast<PdfRectangle*>(c.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getHeight(), 380);
    EXPECT_EQ(writeText(*copy), "[10. 20. 300. 400.]");
}
