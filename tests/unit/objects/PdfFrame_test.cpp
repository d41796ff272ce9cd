/*
 * Checks the PDF dictionary: what it writes, who owns its values, and how entries from another
 * dictionary are brought in. Lookup and written order are separate things here. A key set directly
 * is found and written, while one added by addMissing is found but stays out of the output until
 * set or merge lists it. The tests therefore look at both get and writeText after a change. Values
 * replaced or removed come back as unique_ptr, and entries brought in from another dictionary are
 * copies.
 */
#include "pdf/objects/PdfArr.h"
#include "pdf/objects/PdfBool.h"
#include "pdf/objects/PdfEngineRef.h"
#include "pdf/objects/PdfFrame.h"
#include "pdf/objects/PdfNames.h"
#include "pdf/objects/PdfNumber.h"
#include "pdf/objects/PdfStr.h"

#include "WriteText.h"

#include <gtest/gtest.h>

namespace {

std::unique_ptr<PdfNumber> num(int32_t v) {
    return std::make_unique<PdfNumber>(v);
}

const PdfIdentifier kA("A", true), kB("B", true), kC("C", true);

} // namespace

TEST(PdfFrame, WritesInInsertionOrder) {
    EXPECT_EQ(writeText(PdfFrame()), "<<>>");

    PdfFrame page(PdfNames::Page);
    page.set(PdfNames::Parent, std::make_unique<PdfEngineRef>(nullptr, 3, 0));
    page.set(PdfNames::MediaBox, std::make_unique<PdfArr>(std::vector<int32_t>{0, 0, 612, 792}));
    // The name given to the constructor becomes a leading /Type entry. The reference needs a blank
    // after its key, while the name and the array delimit themselves.
    EXPECT_EQ(writeText(page), "<</Type/Page/Parent 3 0 R/MediaBox[0 0 612 792]>>");

    PdfFrame res;
    auto fonts = std::make_unique<PdfFrame>();
    fonts->set(PdfIdentifier("F1", true), std::make_unique<PdfEngineRef>(nullptr, 5, 0));
    res.set(PdfNames::Font, std::move(fonts));
    EXPECT_EQ(writeText(res), "<</Font<</F1 5 0 R>>>>");

    PdfFrame mixed;
    mixed.set(PdfNames::Title, std::make_unique<PdfStr>("t"));
    mixed.set(PdfNames::Count, num(2));
    // The shared constant is copied into a new object, since the dictionary takes ownership of
    // what it is given.
    mixed.set(PdfNames::Marked, std::make_unique<PdfBool>(PdfNames::sharedTrue));
    mixed.set(PdfNames::Info, nullptr); // an empty value is written as null
    EXPECT_EQ(writeText(mixed), "<</Title(t)/Count 2/Marked true/Info null>>");
}

TEST(PdfFrame, TypedDictionary) {
    PdfFrame cat(PdfIdentifier("Catalog", true));
    EXPECT_TRUE(cat.isDict());
    EXPECT_FALSE(cat.isNull());
    EXPECT_EQ(cat.getKind(), 5);
    cat.set(PdfNames::Pages, std::make_unique<PdfEngineRef>(nullptr, 1, 0));
    EXPECT_EQ(writeText(cat), "<</Type/Catalog/Pages 1 0 R>>");
    EXPECT_EQ(cat.toString(), "Dictionary of type: /Catalog");
    EXPECT_EQ(PdfFrame().toString(), "Dictionary");
    // The length is that of the diagnostic text, not of the bytes written to the PDF.
    EXPECT_EQ(cat.length(), std::string("Dictionary of type: /Catalog").size());
}

TEST(PdfFrame, SetAgainAndRemoveHandBackTheOldValue) {
    PdfFrame d;
    // A null return tells the caller that the key was new and no earlier value had to be handed
    // back.
    EXPECT_EQ(d.set(kA, num(1)), nullptr);
    d.set(kB, num(2));
    std::unique_ptr<PdfElem> old = d.set(kA, num(3));
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(writeText(*old), "1"); // still alive, owned by the caller now
    // Setting an existing key swaps the value in place, so A stays ahead of B.
    EXPECT_EQ(writeText(d), "<</A 3/B 2>>");

    std::unique_ptr<PdfElem> removed = d.remove(kA);
    EXPECT_EQ(writeText(*removed), "3");
    EXPECT_EQ(d.get(kA), nullptr);
    EXPECT_EQ(d.remove(kA), nullptr);
    d.set(kA, num(4));
    // Removal gives up the position as well: A, set again, now comes after B.
    EXPECT_EQ(writeText(d), "<</B 2/A 4>>");

    const PdfFrame& cd = d;
    EXPECT_EQ(writeText(*cd.get(kA)), "4");
    EXPECT_EQ(cd.entries().size(), 2u);

    // This form takes over the key object itself, where set is given a reference to a key the
    // caller keeps.
    d.setOwnedKey(std::make_unique<PdfIdentifier>("K", true), num(5));
    EXPECT_EQ(writeText(d), "<</B 2/A 4/K 5>>");
}

TEST(PdfFrame, RemoveByTheMapsOwnKey) {
    // The key handed in is the one stored in the map; removing must not read it once freed.
    PdfFrame d;
    d.set(kA, num(1));
    d.set(kB, num(2));
    std::unique_ptr<PdfElem> a = d.remove(d.entries().begin()->first);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(writeText(*a), "1");
    EXPECT_EQ(writeText(d), "<</B 2>>");
    PdfFrame hidden;
    // The entries arrive unwritten, so the removal has to work for a key that is in the map but
    // not in the written order.
    hidden.addMissing(d);
    EXPECT_NE(hidden.remove(hidden.entries().begin()->first), nullptr);
    EXPECT_EQ(writeText(hidden), "<<>>");
    EXPECT_TRUE(hidden.entries().empty());
}

TEST(PdfFrame, MergeCopiesAbsentEntries) {
    PdfFrame here;
    here.set(kB, num(1));
    here.set(kA, num(2));
    auto other = std::make_unique<PdfFrame>();
    other->set(kC, num(3));
    other->set(kA, num(9));
    // A is present and keeps its 2, not the 9 from the other side; only C is taken, and it goes to
    // the end.
    here.merge(*other);
    EXPECT_EQ(writeText(here), "<</B 1/A 2/C 3>>");
    // No value has two owners: the other dictionary can go and here stays intact.
    EXPECT_NE(here.get(kC), other->get(kC));
    other.reset();
    EXPECT_EQ(writeText(here), "<</B 1/A 2/C 3>>");
}

TEST(PdfFrame, AddMissingFindsButDoesNotWrite) {
    PdfFrame here;
    here.set(kA, num(1));
    PdfFrame other;
    other.set(kA, num(8));
    other.set(kB, num(2));
    here.addMissing(other);
    ASSERT_NE(here.get(kB), nullptr);
    EXPECT_NE(here.get(kB), other.get(kB));
    EXPECT_EQ(writeText(*here.get(kB)), "2");
    // B is found by get with the value 2, yet the output lists only A, which was set directly.
    EXPECT_EQ(writeText(here), "<</A 1>>");
    EXPECT_EQ(writeText(*here.get(kA)), "1");

    // Setting such a key puts it into the written order; removing it works too.
    PdfFrame again;
    again.addMissing(other);
    // The found value 2 gives way to 5 and B becomes written; A, with its 8, remains hidden and so
    // is missing from the output.
    again.set(kB, num(5));
    EXPECT_EQ(writeText(again), "<</B 5>>");
    PdfFrame gone;
    gone.addMissing(other);
    EXPECT_NE(gone.remove(kA), nullptr);
    EXPECT_EQ(gone.get(kA), nullptr);
    EXPECT_EQ(writeText(gone), "<<>>");
    // A merge lists a key that addMissing put in unwritten, keeping this value.
    PdfFrame later;
    later.addMissing(other);
    PdfFrame src;
    src.set(kA, num(7));
    // The merge source holds 7 for A, but the 8 that is already there wins; what the merge changes
    // is only that A is now written.
    later.merge(src);
    EXPECT_EQ(writeText(later), "<</A 8>>");
}

TEST(PdfFrame, CopiesAreDeep) {
    auto d = std::make_unique<PdfFrame>(PdfNames::Page);
    d->set(kA, std::make_unique<PdfArr>(std::vector<int32_t>{1, 2}));
    PdfFrame hidden;
    hidden.set(kB, num(3));
    // This puts an unwritten key into the dictionary, so the clone has to carry the hidden state
    // too: below, B is found in the copy but absent from its text.
    d->addMissing(hidden);
    std::unique_ptr<PdfElem> c = d->clone();
    auto* copy = static_cast<PdfFrame*>(c.get());
    EXPECT_NE(copy->get(kA), d->get(kA));
    d.reset();
    EXPECT_EQ(writeText(*copy), "<</Type/Page/A[1 2]>>");
    EXPECT_NE(copy->get(kB), nullptr);
    EXPECT_EQ(copy->toString(), "Dictionary of type: /Page");
}
