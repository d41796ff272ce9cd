/*
 * Exercises a document engine through its public calls: how object numbers are given out, resolved
 * and replaced, and how pages, colour spaces, conformance, permissions, encryption and output
 * intents change the document. Nearly all the tests call newDocument first, which fills numbers 1
 * to 3, so 4 is the first free number wherever one is expected. State is checked mostly as
 * serialized text, which makes key order and spacing part of the expectation. Refused calls show
 * up as a thrown const char*, a null pointer or a nonzero result, depending on the method.
 */
#include "pdf/document/PageResources.h"
#include "pdf/document/PdfEngine.h"
#include "pdf/objects/PdfArr.h"
#include "pdf/objects/PdfNames.h"
#include "pdf/objects/PdfNumber.h"
#include "pdf/objects/PdfStream.h"
#include "security/PdfSecurityHandler.h"

#include "WriteText.h"

#include <gtest/gtest.h>

namespace {

// Works only between newDocument and releaseObjects: outside that span the trailer is null and
// would be dereferenced here.
std::string sizeOf(const PdfEngine& e) {
    return writeText(*e.getTrailer()->get(PdfNames::Size));
}

std::unique_ptr<PdfNumber> num(int32_t v) {
    return std::make_unique<PdfNumber>(v);
}

} // namespace

TEST(PdfEngine, NewDocumentHoldsRootCatalogAndCalRgb) {
    PdfEngine e;
    EXPECT_EQ(e.getTrailer(), nullptr);
    // The version is a single character, not a number, and can be read before a document is
    // started.
    EXPECT_EQ(e.getVersion(), '7');
    EXPECT_EQ(e.newDocument(), 0);

    EXPECT_EQ(e.getObject(0), nullptr);
    // An assertion that stops the test, because the lines below dereference the object.
    ASSERT_NE(e.getObject(1), nullptr);
    // Compares addresses, not text: the engine's own handle must be the very object in the table,
    // so that edits through either are seen by both.
    EXPECT_EQ(e.getObject(1), e.getPagesRoot());
    EXPECT_EQ(writeText(*e.getObject(1)), "<</Type/Pages/Count 0/Kids[]>>");
    EXPECT_EQ(e.getObject(2), e.getCatalog());
    EXPECT_EQ(writeText(*e.getObject(2)), "<</Type/Catalog/Pages 1 0 R>>");
    // Floats widened to doubles, written with 20 decimals.
    EXPECT_EQ(writeText(*e.getObject(3)),
              "[/CalRGB<</Gamma[2.20000004768371582031 2.20000004768371582031 "
              "2.20000004768371582031]/Matrix[0.41240000724792480469 0.21259999275207519531 "
              "0.01930000074207782745 0.35760000348091125488 0.71520000696182250977 "
              "0.11919999867677688599 0.1805000007152557373 0.07220000028610229492 "
              "0.95050001144409179688]/WhitePoint[0.95050001144409179688 1. "
              "1.08899998664855957031]>>]");
    EXPECT_EQ(writeText(*e.getDefaultColorSpaces()), "<</DefaultRGB 3 0 R>>");
    // /Size is one more than the highest number given out: objects 1 to 3 make it 4, the same
    // value getNextNumber returns.
    EXPECT_EQ(writeText(*e.getTrailer()), "<</Size 4/Root 2 0 R>>");
    EXPECT_EQ(e.getNextNumber(), 4);
    EXPECT_EQ(e.getConformance(), -1);
    EXPECT_EQ(e.getEncryption(), nullptr);
    EXPECT_EQ(e.getCurrentPageResources(), nullptr);
    e.releaseObjects();
}

TEST(PdfEngine, NumbersAndSize) {
    PdfEngine e;
    e.newDocument();
    // The caller owns the returned reference, while the value itself now belongs to the table.
    std::unique_ptr<PdfEngineRef> r4 = e.addObject(num(40));
    EXPECT_EQ(r4->getObjectNumber(), 4);
    EXPECT_EQ(r4->getEngine(), &e);
    EXPECT_EQ(writeText(*r4), "4 0 R");
    EXPECT_EQ(sizeOf(e), "5");

    // Reserving counts like adding: the number is used up and /Size rises to 6, although the entry
    // has no value yet.
    std::unique_ptr<PdfEngineRef> r5 = e.newReference();
    EXPECT_EQ(r5->getObjectNumber(), 5);
    EXPECT_EQ(e.getObject(5), nullptr); // reserved, empty
    auto page = std::make_unique<PdfFrame>(PdfNames::Page);
    PdfEngineRef* r6 = e.appendPage(std::move(page));
    // Here k is 3, for the added number, the reserved one and the page, so /Size is 4 + 3 = 7.
    EXPECT_EQ(r6->getObjectNumber(), 6);
    // k numbers given out after the first three: /Size is 4 + k.
    EXPECT_EQ(sizeOf(e), "7");

    // Many objects: the table grows and every number stays reachable.
    for (int32_t i = 7; i < 3000; ++i)
        EXPECT_EQ(e.addObject(num(i))->getObjectNumber(), i);
    // The loop gave out 7 to 2999, and /Size stays one above the last.
    EXPECT_EQ(sizeOf(e), "3000");
    EXPECT_EQ(writeText(*e.getObject(2999)), "2999");

    // A stream stored in the table is bound to the document.
    auto stream = std::make_unique<PdfStream>("x");
    // Taken before the move, since the unique_ptr is empty afterwards; the pointer stays valid
    // because the table keeps the stream alive.
    PdfStream* raw = stream.get();
    e.addObject(std::move(stream));
    EXPECT_EQ(raw->getEngine(), &e);
}

TEST(PdfEngine, GetObjectAndResolve) {
    PdfEngine e;
    e.newDocument();
    EXPECT_EQ(e.getObject(-1), nullptr);
    // Must be answered by a range check alone, without indexing or growing the table.
    EXPECT_EQ(e.getObject(1 << 30), nullptr);
    EXPECT_EQ(e.getObject(4), nullptr); // not given out

    PdfNumber n(int32_t(3));
    // A direct value resolves to itself, so callers can pass either a value or a reference.
    EXPECT_EQ(PdfEngine::getPdfObject(&n), &n);
    PdfEngineRef toRoot(&e, 1, 0);
    EXPECT_EQ(PdfEngine::getPdfObject(&toRoot), e.getPagesRoot());
    PdfEngineRef otherGeneration(&e, 1, 5); // the generation is not compared
    EXPECT_EQ(PdfEngine::getPdfObject(&otherGeneration), e.getPagesRoot());
    PdfNilRef null;
    EXPECT_EQ(PdfEngine::getPdfObject(&null), nullptr);
    EXPECT_EQ(PdfEngine::getPdfObject(static_cast<PdfElem*>(nullptr)), nullptr);
    PdfRef plain(1, 0); // carries no document
    EXPECT_EQ(PdfEngine::getPdfObject(&plain), nullptr);
    PdfEngineRef orphan(nullptr, 1, 0);
    EXPECT_EQ(PdfEngine::getPdfObject(&orphan), nullptr);
    // A reference can be built for a number that was never given out; resolving it yields null and
    // does not throw.
    PdfEngineRef missing(&e, 77, 0);
    EXPECT_EQ(PdfEngine::getPdfObject(&missing), nullptr);
}

TEST(PdfEngine, SetObjectChecksItsNumber) {
    PdfEngine e;
    e.newDocument();
    std::unique_ptr<PdfEngineRef> r = e.newReference();
    // Number 4 was reserved just above and is filled now. The result is the caller's own
    // reference, not a new one.
    EXPECT_EQ(e.setObject(num(1), r.get()), r.get());
    EXPECT_EQ(writeText(*e.getObject(4)), "1");
    EXPECT_EQ(sizeOf(e), "5"); // setting does not count again

    // Replacing deletes the old value (the sanitizer build sees a leak otherwise); the
    // same object again is kept, not deleted twice.
    e.setObject(num(2), r.get());
    EXPECT_EQ(writeText(*e.getObject(4)), "2");
    // For the length of this call both the table and the unique_ptr claim the object, so setObject
    // has to compare addresses before it deletes anything.
    e.setObject(std::unique_ptr<PdfElem>(e.getObject(4)), r.get());
    EXPECT_EQ(writeText(*e.getObject(4)), "2");

    struct Row {
        int32_t number;
        const char* why;
    };
    // Number 4 is the last one given out, so 5 tests the exact boundary, while 1 << 30 tests a
    // number well outside the table.
    const Row rows[] = {
        {0, "the free entry"}, {-3, "negative"}, {5, "not given out"}, {1 << 30, "far beyond"}};
    for (const Row& row : rows) {
        PdfEngineRef bad(&e, row.number, 0);
        EXPECT_THROW(e.setObject(num(9), &bad), const char*) << row.why;
    }
    EXPECT_THROW(e.setObject(num(9), nullptr), const char*);
}

TEST(PdfEngine, SetObjectKeepsThePagesRootAndTheCatalog) {
    // The document holds both by address: replacing either would leave it pointing at a
    // deleted object.
    PdfEngine e;
    e.newDocument();
    // 1 is the pages root and 2 the catalog. The refusal depends on the number, not on the type of
    // the new value.
    for (int32_t n : {1, 2}) {
        PdfEngineRef ref(&e, n, 0);
        EXPECT_THROW(e.setObject(num(9), &ref), const char*) << n;
    }
    EXPECT_EQ(e.getObject(1), e.getPagesRoot());
    EXPECT_EQ(e.getObject(2), e.getCatalog());
    EXPECT_EQ(writeText(*e.getPagesRoot()), "<</Type/Pages/Count 0/Kids[]>>");
    EXPECT_EQ(writeText(*e.getCatalog()), "<</Type/Catalog/Pages 1 0 R>>");
    // The ban is on a different object: handing the catalog back under its own number is accepted
    // and changes nothing.
    PdfEngineRef same(&e, 2, 0);
    e.setObject(std::unique_ptr<PdfElem>(e.getCatalog()), &same); // the same object stays
    EXPECT_EQ(e.getObject(2), e.getCatalog());
    e.releaseObjects();
}

TEST(PdfEngine, AppendPageBuildsAFlatTree) {
    PdfEngine e;
    e.newDocument();
    auto first = std::make_unique<PdfFrame>(PdfNames::Page);
    PdfFrame* firstPage = first.get();
    PdfEngineRef* k1 = e.appendPage(std::move(first));
    auto second = std::make_unique<PdfFrame>(PdfNames::Page);
    // A wrong parent set beforehand: appendPage must overwrite it with a reference to the root, as
    // the text of object 5 shows below.
    second->set(PdfNames::Parent, num(0)); // replaced, not kept
    PdfEngineRef* k2 = e.appendPage(std::move(second));
    EXPECT_EQ(k1->getObjectNumber(), 4);
    EXPECT_EQ(k2->getObjectNumber(), 5);
    EXPECT_EQ(writeText(*e.getPagesRoot()), "<</Type/Pages/Count 2/Kids[4 0 R 5 0 R]>>");
    EXPECT_EQ(writeText(*firstPage), "<</Type/Page/Parent 1 0 R>>");
    EXPECT_EQ(writeText(*e.getObject(5)), "<</Type/Page/Parent 1 0 R>>");

    // A root that lost /Count starts counting again.
    e.getPagesRoot()->remove(PdfNames::Count);
    // A missing /Count is taken as zero, so this page makes it 1 even though /Kids now holds three
    // references.
    e.appendPage(std::make_unique<PdfFrame>(PdfNames::Page));
    EXPECT_EQ(writeText(*e.getPagesRoot()->get(PdfNames::Count)), "1");

    PdfEngine none;
    // Without newDocument there is no pages root to attach to, so the call throws.
    EXPECT_THROW(none.appendPage(std::make_unique<PdfFrame>()), const char*);
}

TEST(PdfEngine, DefaultColorSpaces) {
    PdfEngine e;
    e.newDocument();
    const PdfIdentifier gray("DefaultGray", true);
    // A new name goes after the existing DefaultRGB, which the serialized order below relies on.
    e.setDefaultColorSpace(gray, std::make_unique<PdfIdentifier>(PdfNames::DeviceGray));
    EXPECT_EQ(writeText(*e.getDefaultColorSpaces()),
              "<</DefaultRGB 3 0 R/DefaultGray/DeviceGray>>");
    // A null object and a null pointer both remove the entry; the dictionary itself remains,
    // empty.
    e.setDefaultColorSpace(gray, std::make_unique<PdfNilRef>());
    e.setDefaultColorSpace(PdfNames::DefaultRGB, nullptr);
    EXPECT_EQ(writeText(*e.getDefaultColorSpaces()), "<<>>");
}

TEST(PdfEngine, Conformance) {
    PdfEngine e;
    e.newDocument();
    EXPECT_EQ(e.getConformance(), -1);
    EXPECT_EQ(e.setConformanceA(), 0);
    EXPECT_EQ(e.getConformance(), 3);
    // Starts over on the same engine without releaseObjects in between; the conformance level must
    // not carry over.
    e.newDocument(); // a new document is plain again
    EXPECT_EQ(e.getConformance(), -1);
}

TEST(PdfEngine, PermissionBits) {
    struct Row {
        int position;
        int32_t bits;
    };
    // One flag may set several bits, and flags may share them: flag 2 gives 0x800 | 0x4 = 0x804,
    // flag 5 gives 0x200 | 0x10 = 0x210, and flags 9 and 10 both give 0x100.
    const Row rows[] = {{1, 0x4},   {2, 0x804},   {3, 0x8},  {4, 0x400}, {5, 0x210},
                        {6, 0x200}, {7, 0x20080}, {8, 0x20}, {9, 0x100}, {10, 0x100}};
    PdfEngine e;
    for (const Row& r : rows) {
        // Slot 0 is unused, so that an index equals the 1-based position of the argument.
        bool f[11] = {};
        f[r.position] = true;
        e.setPermissions(f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9], f[10]);
        // The engine is reused across rows, so each call must replace the old bits: after flag 1
        // (0x4), flag 3 must read 0x8, not 0xC.
        EXPECT_EQ(e.getPermissions(), r.bits) << "flag " << r.position;
    }
    e.setPermissions(false, false, false, false, false, false, false, false, false, false);
    EXPECT_EQ(e.getPermissions(), 0);
    e.setPermissions(true, true, true, true, true, true, true, true, true, true);
    EXPECT_EQ(e.getPermissions(),
              0x4 | 0x800 | 0x8 | 0x400 | 0x10 | 0x200 | 0x80 | 0x20000 | 0x20 | 0x100);
}

TEST(PdfEngine, EncryptionThatCannotBeSetUpFailsLoudly) {
    // Whatever revision is asked for, a document is never left plain without a word.
    for (int32_t flags : {6, 0, 2}) {
        PdfEngine e;
        e.newDocument();
        // Passwords come as narrow or as UTF-16 strings; both overloads must throw and leave no
        // handler behind.
        EXPECT_THROW(e.setEncryption(flags, {'u'}, {'o'}, std::string("u"), std::string("o")),
                     const char*)
            << flags;
        EXPECT_EQ(e.getEncryption(), nullptr) << flags;
        EXPECT_THROW(e.setEncryption(flags, {}, {}, std::u16string(u"u"), std::u16string(u"o")),
                     const char*)
            << flags;
        EXPECT_EQ(e.getEncryption(), nullptr) << flags;
    }
    // A password that cannot be prepared: the handler stays, without keys, and refuses.
    PdfEngine e;
    e.newDocument();
    EXPECT_THROW(e.setEncryption(5, {}, {}, std::string("u\a"), std::string("o")), const char*);
    // Unlike the refused revisions above, this failure leaves a handler in place, so later use
    // throws and cannot pass data through unencrypted.
    ASSERT_NE(e.getEncryption(), nullptr);
    std::vector<unsigned char> out;
    EXPECT_THROW(e.getEncryption()->beginObject(4, 0), const char*);
    EXPECT_THROW(e.getEncryption()->encrypt({'x'}, out), const char*);
    EXPECT_THROW(e.getEncryption()->buildEncryptDictionary(), const char*);
    e.releaseObjects();
}

TEST(PdfEngine, EncryptionMethodsListOnlyWhatWorks) {
    PdfEngine e;
    // Seeded with text to prove that the call replaces the string and does not append to it.
    std::string methods = "stale";
    e.getEncryptionMethods(methods);
    std::string expected;
    const char* texts[] = {"V2 (RC4 MD5)", "AESV2 (AES128 RC4 MD5)", "AESV3 (AES256 SHA256)"};
    for (int32_t revision = 3; revision <= 5; ++revision) {
        // The expectation comes from trying each revision on a fresh handler, so the test holds
        // whichever ciphers the build can set up.
        PdfSecurityHandler trial;
        if (trial.init(revision))
            expected += std::string(expected.empty() ? "" : "%") + texts[revision - 3];
    }
    // Names are joined by % and the list also ends with one: if only revisions 3 and 4 worked, it
    // would read "V2 (RC4 MD5)%AESV2 (AES128 RC4 MD5)%". With none working it stays empty.
    if (!expected.empty())
        expected += "%";
    EXPECT_EQ(methods, expected);
}

TEST(PdfEngine, OutputIntentFailureLeavesTheDocumentAsItWas) {
    PdfEngine e;
    e.newDocument();
    e.setConformanceA();
    std::string catalogBefore = writeText(*e.getCatalog());
    int32_t result = e.setOutputIntent(u"/nonexistent/profile.icc");
    EXPECT_NE(result, 0);
    EXPECT_EQ(writeText(*e.getCatalog()), catalogBefore);
    // A failed call must not use up an object number either, or /Size would count an entry that
    // has no object.
    EXPECT_EQ(e.getNextNumber(), 4);
    EXPECT_EQ(sizeOf(e), "4");

    PdfEngine empty; // no document started
    // The missing document has a result code of its own, 2, and is not reported by throwing.
    EXPECT_EQ(empty.setOutputIntent(u"x.icc"), 2);
}

TEST(PdfEngine, ReleaseObjects) {
    PdfEngine e;
    e.newDocument();
    e.addObject(num(1));
    e.setCurrentPageResources(std::make_shared<PageResources>());
    EXPECT_EQ(e.releaseObjects(), 0);
    // Every handle into the table must be cleared along with it, since the objects they pointed to
    // are gone.
    EXPECT_EQ(e.getTrailer(), nullptr);
    EXPECT_EQ(e.getCatalog(), nullptr);
    EXPECT_EQ(e.getPagesRoot(), nullptr);
    EXPECT_EQ(e.getDefaultColorSpaces(), nullptr);
    EXPECT_EQ(e.getObject(1), nullptr);
    EXPECT_EQ(e.getCurrentPageResources(), nullptr);
    // Release ends the document: adding needs another newDocument first.
    EXPECT_THROW(e.addObject(num(2)), const char*);

    // An engine destroyed without releasing its objects frees them all the same (the
    // sanitizer build checks).
    PdfEngine left;
    left.newDocument();
    // The engine reaches its root and catalog by address as well as through the table, so its
    // destructor has to free each object exactly once.
    left.addObject(std::make_unique<PdfStream>("data"));
}
