// The stream of a loaded file: its data is fetched from the document that read it, where it
// lies in the file or from memory.
#include "pdf/reader/PdfEngineStream.h"

#include "pdf/document/PdfEngine.h"
#include "pdf/objects/PdfNames.h"

#include "WriteText.h"

#include <gtest/gtest.h>

namespace {

std::unique_ptr<PdfIdentifier> name(const PdfIdentifier& n) {
    return std::make_unique<PdfIdentifier>(n);
}

} // namespace

TEST(PdfEngineStream, DataFromItsDocument) {
    PdfEngine engine;
    PdfEngineStream s(&engine, "inline data");
    EXPECT_EQ(s.getOffset(), -1);
    EXPECT_EQ(s.getLength(), 11);
    EXPECT_EQ(s.getSourceEngine(), &engine);
    EXPECT_EQ(writeText(s), "<</Length 11>>stream\ninline data\nendstream");

    PdfEngineStream none(&engine, "");
    EXPECT_EQ(writeText(none), "<</Length 0>>stream\n\nendstream");

    s.setObjectId(12, 1);
    PdfFrame extra;
    extra.set(PdfNames::Type, name(PdfNames::XObject));
    PdfEngineStream copy(s, &extra);
    EXPECT_EQ(copy.getObjectNumber(), 12);
    EXPECT_EQ(copy.getGeneration(), 1);
    EXPECT_EQ(copy.getData(), "inline data");
    EXPECT_EQ(writeText(copy), "<</Type/XObject/Length 11>>stream\ninline data\nendstream");
    PdfEngineStream same(s, nullptr);
    EXPECT_EQ(writeText(same), writeText(s));

    // Data where it lies in the source file: as many bytes as the length, fewer at the
    // end of the file, none beyond it.
    PdfEngine source("0123456789abcdef");
    struct Row {
        int32_t offset, length;
        std::string data;
    };
    const Row rows[] = {{4, 3, "456"}, {12, 10, "cdef"}, {16, 2, ""}, {40, 2, ""}, {0, 0, ""}};
    for (const Row& r : rows) {
        PdfEngineStream fromFile(&source, r.offset);
        fromFile.setLength(r.length);
        EXPECT_EQ(writeText(fromFile), "<</Length " + std::to_string(r.data.size()) + ">>stream\n" +
                                           r.data + "\nendstream")
            << r.offset;
    }
}
