/*
 * Exercises how a PDF stream object writes itself out: a dictionary with a computed /Length, the
 * data between its keywords, Flate compression, copies, a length kept in an object of its own, and
 * encryption during writing. Most tests write the stream to a string, cut that string into
 * dictionary and data with the helpers below, and compare the pieces exactly. Compressed data is
 * inflated again by zlib directly, so that check does not lean on the class under test. An engine
 * comes in only where objects are indirect or encrypted.
 */
#include "pdf/document/PdfEngine.h"
#include "pdf/objects/PdfArr.h"
#include "pdf/objects/PdfNames.h"
#include "pdf/objects/PdfNumber.h"
#include "pdf/objects/PdfStream.h"
#include "security/PdfSecurityHandler.h"

#include "WriteText.h"

#include <gtest/gtest.h>

#include <random>
#include <zlib.h>

using namespace std::string_literals;

namespace {

// zlib's own inflate of a complete zlib stream.
std::string inflateAll(const std::string& z, size_t rawSize) {
    // The spare byte lets data that inflates to one byte too many show up as a longer string;
    // anything beyond that makes uncompress return an error. It also keeps the buffer non-empty
    // when rawSize is 0.
    std::string out(rawSize + 1, '\0');
    uLongf len = static_cast<uLongf>(out.size());
    int rc = uncompress(reinterpret_cast<Bytef*>(out.data()), &len,
                        reinterpret_cast<const Bytef*>(z.data()), static_cast<uLong>(z.size()));
    EXPECT_EQ(rc, Z_OK);
    out.resize(len);
    return out;
}

// The bytes between "stream\n" and "\nendstream" of a written stream.
std::string dataOf(const std::string& written) {
    // The dictionary stands before the data, so the first "stream\n" is the opening keyword, and
    // the last "\nendstream" is the closing one. Searching from both ends keeps compressed or
    // encrypted bytes that happen to spell a keyword from moving the cut.
    size_t start = written.find("stream\n");
    size_t end = written.rfind("\nendstream");
    EXPECT_NE(start, std::string::npos);
    EXPECT_NE(end, std::string::npos);
    // Seven is the length of "stream\n". With empty data the end is found exactly at start + 7, so
    // the count is 0.
    return written.substr(start + 7, end - start - 7);
}

std::string dictOf(const std::string& written) {
    return written.substr(0, written.find("stream\n"));
}

// Dictionary values are handed over as owned pointers, so a name constant is copied before it goes
// in.
std::unique_ptr<PdfIdentifier> name(const PdfIdentifier& n) {
    return std::make_unique<PdfIdentifier>(n);
}

} // namespace

TEST(PdfStream, WritesDictionaryDataAndKeywords) {
    PdfStream s("abc");
    EXPECT_EQ(writeText(s), "<</Length 3>>stream\nabc\nendstream");
    EXPECT_EQ(s.getKind(), PdfElem::kindStream);
    EXPECT_TRUE(s.isStream());
    EXPECT_FALSE(s.isDict());
    EXPECT_EQ(s.getRawSize(), 3u);
    EXPECT_EQ(s.getText(), "abc");
    EXPECT_EQ(s.toString(), "Stream");

    // The two parts can also be had separately, without the keywords that a full write puts around
    // the data.
    std::string out;
    s.writeDict(&out, nullptr);
    EXPECT_EQ(out, "<</Length 3>>");
    out.clear();
    s.appendData(out);
    EXPECT_EQ(out, "abc");
    s.write(nullptr, nullptr); // nothing to write to: nothing happens

    PdfStream xobj("q Q");
    xobj.set(PdfNames::Type, name(PdfNames::XObject));
    EXPECT_EQ(xobj.toString(), "Stream of type: /XObject");
}

TEST(PdfStream, LengthIsWhatIsWritten) {
    // A builder that set its own /Length from a wrong count, or none at all, still gets
    // a stream a reader can follow.
    PdfStream wrong;
    wrong.setText("hello");
    wrong.set(PdfNames::Length, std::make_unique<PdfNumber>(int32_t(2)));
    wrong.set(PdfNames::Type, name(PdfNames::XObject));
    EXPECT_EQ(writeText(wrong), "<</Length 5/Type/XObject>>stream\nhello\nendstream");
    EXPECT_EQ(writeText(*wrong.get(PdfNames::Length)), "2"); // the stored value is unchanged

    PdfStream none;
    none.setText("xy");
    EXPECT_EQ(writeText(none), "<</Length 2>>stream\nxy\nendstream");

    PdfStream empty("");
    // Both line feeds are written even around zero bytes of data.
    EXPECT_EQ(writeText(empty), "<</Length 0>>stream\n\nendstream");
}

TEST(PdfStream, ZipCompressesOnce) {
    struct Row {
        std::string raw;
        const char* why;
    };
    // A fixed seed gives the same 3 MiB of noise on every run. Deflate cannot shrink it, so the
    // compressed form is a little longer than the input and an output buffer sized like the raw
    // data would be too small.
    std::mt19937 rng(7);
    std::string noise(3u << 20, '\0');
    for (char& c : noise)
        c = static_cast<char>(rng());
    std::string pattern;
    // Each line is 14 characters plus the digits of i, 3888890 bytes in total, and so repetitive
    // that it shrinks strongly.
    for (int i = 0; i < 200000; ++i)
        pattern += "0 0 m 10 " + std::to_string(i) + " l S\n";
    const Row rows[] = {
        {"", "empty"},
        {"abc", "small"},
        {"\0\xFF\r\n"s, "binary"},
        {noise, "incompressible megabytes"},
        {pattern, "compressible megabytes"},
    };
    for (const Row& r : rows) {
        PdfStream s(r.raw);
        s.zip();
        EXPECT_TRUE(s.isZipped());
        std::string written = writeText(s);
        std::string z = dataOf(written);
        // /Length has to count the compressed bytes between the keywords, not the raw ones.
        EXPECT_EQ(dictOf(written),
                  "<</Length " + std::to_string(z.size()) + "/Filter/FlateDecode>>")
            << r.why;
        EXPECT_EQ(inflateAll(z, r.raw.size()), r.raw) << r.why;
        EXPECT_EQ(s.getText(), r.raw) << r.why; // the raw data stays
        // Two bytes of zlib header, two for an empty deflate block and four for the checksum make
        // 8.
        if (r.raw.empty()) {
            EXPECT_EQ(z.size(), 8u); // zlib's form of no data
        }

        // A second call must neither compress the compressed bytes again nor add another
        // /FlateDecode.
        s.zip();
        EXPECT_EQ(writeText(s), written) << r.why;
    }
}

TEST(PdfStream, ZipPutsFlateInFrontOfAnExistingFilter) {
    // A reader undoes filters from the front of the list. Flate is applied last, so it has to be
    // named first, and DCTDecode then receives the JPEG bytes.
    PdfStream dct("jpeg bytes");
    dct.set(PdfNames::Filter, name(PdfNames::DCTDecode));
    dct.set(PdfNames::Type, name(PdfNames::XObject));
    dct.zip();
    std::string written = writeText(dct);
    size_t zlen = dataOf(written).size();
    // /Length moves after the other keys; the existing /Filter keeps its place.
    EXPECT_EQ(dictOf(written), "<</Filter[/FlateDecode/DCTDecode]/Type/XObject/Length " +
                                   std::to_string(zlen) + ">>");
    // Inflating once gives back the 10 original characters: zip() wraps the data as it is and does
    // not undo the filter already named.
    EXPECT_EQ(inflateAll(dataOf(written), 10), "jpeg bytes");

    // An array gets Flate at its front, and the filters' parameters move up behind a null.
    PdfStream fax("g4 bytes");
    auto filters = std::make_unique<PdfArr>(name(PdfNames::CCITTFaxDecode));
    fax.set(PdfNames::Filter, std::move(filters));
    auto parms = std::make_unique<PdfFrame>();
    parms->set(PdfNames::K, std::make_unique<PdfNumber>(int32_t(-1)));
    // The parameters go in as a single dictionary although the filter is an array. Parameters
    // belong to filters by position, so zip() has to turn them into an array: null for Flate in
    // slot 0, the /K dictionary for the fax filter in slot 1.
    fax.set(PdfNames::DecodeParms, std::move(parms));
    fax.zip();
    std::string dict = dictOf(writeText(fax));
    EXPECT_NE(dict.find("/Filter[/FlateDecode/CCITTFaxDecode]"), std::string::npos) << dict;
    EXPECT_NE(dict.find("/DecodeParms[null<</K -1>>]"), std::string::npos) << dict;
}

TEST(PdfStream, ZipLeavesFlateStreamsAndRefusesOddFilters) {
    for (bool asArray : {false, true}) {
        // The text is no deflate data at all; zip() goes by the /Filter entry alone.
        PdfStream s("already deflated");
        if (asArray)
            s.set(PdfNames::Filter, std::make_unique<PdfArr>(name(PdfNames::FlateDecode)));
        else
            s.set(PdfNames::Filter, name(PdfNames::FlateDecode));
        std::string before = writeText(s);
        s.zip();
        EXPECT_EQ(writeText(s), before);
        // The flag stays false although the dictionary names Flate, so it cannot be used to ask
        // whether the data is compressed.
        EXPECT_FALSE(s.isZipped());
    }

    PdfStream odd("data");
    odd.set(PdfNames::Filter, std::make_unique<PdfNumber>(int32_t(5)));
    std::string before = writeText(odd);
    // The error is thrown as a plain C string, hence the catch by const char* and the comparison
    // by content.
    try {
        odd.zip();
        FAIL() << "no exception";
    } catch (const char* msg) {
        EXPECT_STREQ(msg, "PdfStream::zip ::: compression error:filter should be a name or array");
    }
    // The refusal must come before any change, so a caller who catches it can still write the
    // stream as it was.
    EXPECT_EQ(writeText(odd), before);
    EXPECT_FALSE(odd.isZipped());
}

TEST(PdfStream, ZipResolvesAnIndirectFilter) {
    PdfEngine engine;
    engine.newDocument();
    PdfStream s("xyz");
    // The name lives in the engine and /Filter holds what addObject returns, so zip() must look
    // through the reference before it can compare names.
    s.set(PdfNames::Filter, engine.addObject(name(PdfNames::FlateDecode)));
    s.zip();
    EXPECT_FALSE(s.isZipped()); // the referenced name says Flate already

    PdfStream t("xyz");
    t.set(PdfNames::Filter, engine.addObject(name(PdfNames::DCTDecode)));
    t.zip();
    EXPECT_NE(writeText(t).find("/Filter[/FlateDecode/DCTDecode]"), std::string::npos);
}

TEST(PdfStream, CopiesAreIndependent) {
    PdfStream s("payload");
    s.zip();
    std::unique_ptr<PdfElem> copy = s.clone();
    // The copy of a zipped stream writes the compressed form too, without another zip().
    EXPECT_EQ(writeText(*copy), writeText(s));
    s.set(PdfNames::Type, name(PdfNames::XObject));
    EXPECT_NE(writeText(*copy), writeText(s));
}

TEST(PdfStream, SeparateDataHasAnIndirectLength) {
    PdfEngine engine;
    engine.newDocument();
    PdfStream s("kept apart", &engine);
    EXPECT_EQ(s.getEngine(), &engine);
    // The length object is number 4, reserved and given the length at once.
    EXPECT_EQ(writeText(s), "<</Length 4 0 R>>stream\nkept apart\nendstream");
    ASSERT_NE(engine.getObject(4), nullptr);
    // "kept apart" has 10 characters.
    EXPECT_EQ(writeText(*engine.getObject(4)), "10");
    // The call raises the flag but leaves the data alone; compressed bytes would no longer match
    // the 10 already stored in object 4.
    s.zip(); // never compressed
    EXPECT_TRUE(s.isZipped());
    EXPECT_EQ(writeText(s), "<</Length 4 0 R>>stream\nkept apart\nendstream");
}

TEST(PdfStream, EncryptedDataAndTheCryptExemption) {
    // A /Crypt filter (alone or first) keeps the data and its length in the clear; anything
    // else is encrypted, and /Length tells the encrypted size: AES adds its vector and
    // padding (100 bytes give 128), RC4 adds nothing.
    enum Filter { none, cryptName, cryptFirst, cryptSecond };
    const std::string plain(100, 'p');
    for (int32_t revision : {3, 4, 5}) {
        PdfEngine e;
        e.newDocument();
        e.setEncryption(revision, {'u'}, {'o'}, std::string("u"), std::string("o"));
        ASSERT_NE(e.getEncryption(), nullptr) << revision;
        for (Filter f : {none, cryptName, cryptFirst, cryptSecond}) {
            PdfStream s(plain);
            if (f == cryptName)
                s.set(PdfNames::Filter, name(PdfNames::Crypt));
            if (f == cryptFirst)
                s.set(PdfNames::Filter, std::make_unique<PdfArr>(name(PdfNames::Crypt)));
            if (f == cryptSecond) {
                auto filters = std::make_unique<PdfArr>(name(PdfNames::FlateDecode));
                filters->add(name(PdfNames::Crypt));
                s.set(PdfNames::Filter, std::move(filters));
            }
            const bool clear = f == cryptName || f == cryptFirst;
            // AES pads 100 bytes to 112, the next multiple of 16, and puts a 16-byte vector in
            // front: 128. Revision 3 uses RC4 here and stays at 100 with or without the exemption.
            const size_t length = clear || revision == 3 ? 100 : 128;
            // The handler must know the object before the stream is written, since RC4 and 128-bit
            // AES keys in PDF are derived from the object and generation numbers.
            e.getEncryption()->beginObject(4, 0);
            std::string written;
            s.write(&written, &e);
            const std::string data = dataOf(written);
            EXPECT_EQ(data.size(), length) << revision << " " << f;
            // The size proves nothing for revision 3, where it is 100 in every case, so the bytes
            // themselves are compared.
            EXPECT_EQ(data == plain, clear) << revision << " " << f;
            // With position 0, rfind tests only the start of the string.
            EXPECT_EQ(written.rfind("<</Length " + std::to_string(length), 0), 0u)
                << revision << " " << f;
            EXPECT_EQ(writeText(*s.get(PdfNames::Length)), "100"); // the stored value stays
        }
        e.releaseObjects();
    }
}
