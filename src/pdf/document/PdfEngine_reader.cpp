// The reader of existing PDF files: the cross-reference sections (classic tables, and the
// uncompressed cross-reference streams that hybrid files name with /XRefStm) from the last
// "startxref" back through /Prev, every object in use into the object table, the catalog,
// the pages root and the page list. Stream data stays in the file: a stream read remembers
// its offset and length, and the writer takes its bytes when it writes it again.
//
// A file is outside data. Offsets, counts, widths and object numbers are checked against
// the file and the format's limits in 64-bit arithmetic before anything is sized by them;
// sections are followed once each; nesting is capped; a stream's length must end at its
// "endstream". What cannot be read ends the read with a message text, or, inside one
// object's value, leaves that object null and marks the read as failed.
#include "pdf/document/PdfEngine.h"

#include "pdf/objects/PdfArr.h"
#include "pdf/objects/PdfBool.h"
#include "pdf/objects/PdfEngineRef.h"
#include "pdf/objects/PdfLiteral.h"
#include "pdf/objects/PdfNames.h"
#include "pdf/objects/PdfNilRef.h"
#include "pdf/objects/PdfNumber.h"
#include "pdf/objects/PdfStr.h"
#include "pdf/reader/PdfEngineStream.h"
#include "pdf/reader/PdfPageSet.h"
#include "platform/RegularFile.h"
#include "util/StringUtil.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <limits>
#include <new>
#include <optional>

namespace {

using Tokens = PdfCharContentAnalyzer;

// Kinds of the markers that readObject gives for the tokens that end a container.
constexpr int32_t kindEndArray = -Tokens::tokenEndArray;
constexpr int32_t kindEndDict = -Tokens::tokenEndDict;

// The shortest classic entry ("0 0 n") and the blank after it.
constexpr int64_t minXrefEntryBytes = 6;
// How far after a stream's data its "endstream" is looked for (the line end before it).
constexpr int32_t endstreamReach = 64;

const char* const compressedXrefStream =
    "PdfEngine::readXrefStream ::: compressed cross-reference streams are not supported";

// The integer that a number's text spells (digits after an optional sign), or nothing.
std::optional<int64_t> integerText(const std::string& text) {
    const char* first = text.data();
    const char* last = first + text.size();
    if (first != last && *first == '+')
        ++first;
    int64_t value = 0;
    auto res = std::from_chars(first, last, value);
    if (res.ec != std::errc() || res.ptr != last || first == last)
        return std::nullopt;
    return value;
}

std::optional<int64_t> integerOf(const PdfElem* value) {
    if (value == nullptr || !value->isNumber())
        return std::nullopt;
    return integerText(value->getText());
}

// An integer from lo to hi, or nothing.
std::optional<int64_t> integerIn(const PdfElem* value, int64_t lo, int64_t hi) {
    std::optional<int64_t> v = integerOf(value);
    if (!v || *v < lo || *v > hi)
        return std::nullopt;
    return v;
}

bool present(const PdfElem* value) {
    return value != nullptr && !value->isNull();
}

bool isKeyword(const Tokens& t, const char* word) {
    return t.getTokenType() == Tokens::tokenOther && t.getStringValue() == word;
}

// The next token that is not a comment; false at the end of the data. Cross-reference
// entries hold no references to fold.
bool nextPlainToken(Tokens& t) {
    while (t.nextToken()) {
        if (t.getTokenType() != Tokens::tokenComment)
            return true;
    }
    return false;
}

// The current token as an integer from lo to hi, or nothing.
std::optional<int64_t> tokenInteger(const Tokens& t, int64_t lo, int64_t hi) {
    if (t.getTokenType() != Tokens::tokenNumber)
        return std::nullopt;
    std::optional<int64_t> v = integerText(t.getStringValue());
    if (!v || *v < lo || *v > hi)
        return std::nullopt;
    return v;
}

// Whether "endstream" follows the offset, after white space: where a stream's data ends.
bool endstreamAt(const Tokens& t, int64_t offset) {
    const std::string after = t.readStringAt(static_cast<int32_t>(offset), endstreamReach);
    size_t i = 0;
    while (i < after.size() && Tokens::isWhitespace(static_cast<unsigned char>(after[i])))
        ++i;
    return after.compare(i, 9, "endstream") == 0;
}

} // namespace

void PdfEngine::noteReadFailure(const char* message) {
    if (readFailure == nullptr)
        readFailure = message != nullptr ? message : "PdfEngine::readDocument ::: read error";
}

int32_t PdfEngine::readDocument() {
    readFailure = nullptr;
    try {
        const int32_t digit = tokenizer.checkPdfHeader();
        if (digit >= 0)
            version = static_cast<char>(digit);
        const int32_t start = tokenizer.getStartxref();
        if (start < 0 || tokenizer.seek(start) < 0 || readXref() != 0)
            throw "PdfEngine::readDocument ::: no cross-reference pointer (startxref) found";
        readDocObj();
        readCatalog();
    } catch (const char* message) {
        noteReadFailure(message);
    } catch (const std::bad_alloc&) {
        noteReadFailure("PdfEngine::readDocument ::: out of memory");
    } catch (...) {
        noteReadFailure("PdfEngine::readDocument ::: the document cannot be read");
    }
    return readFailure == nullptr ? 0 : 1;
}

int32_t PdfEngine::readXref() {
    tokenizer.nextValidToken();
    if (!isKeyword(tokenizer, "startxref"))
        return -1;
    tokenizer.nextValidToken();
    if (tokenizer.getTokenType() != Tokens::tokenNumber)
        return -1;
    std::optional<int64_t> offset = tokenInteger(tokenizer, 0, tokenizer.size() - 1);
    if (!offset)
        throw "PdfEngine::readXref ::: cross-reference offset outside the file";

    xrefEntries.assign(1024, 0);
    sectionsRead.clear();
    tableFrees.clear();
    compressedObjects = 0;
    sectionsRead.insert(static_cast<int32_t>(*offset));
    tokenizer.seek(static_cast<int32_t>(*offset));
    trailer = readXrefSection();

    // Older sections, newest first; each is read once, so a chain that loops ends.
    std::unique_ptr<PdfFrame> older;
    const PdfFrame* last = trailer.get();
    for (;;) {
        const PdfElem* prev = last->get(PdfNames::Prev);
        if (!present(prev))
            break;
        offset = integerOf(prev);
        if (!offset)
            throw "PdfEngine::readXref ::: /Prev is not an offset";
        if (*offset < 0 || *offset >= tokenizer.size())
            throw "PdfEngine::readXref ::: cross-reference offset outside the file";
        if (!sectionsRead.insert(static_cast<int32_t>(*offset)).second)
            break;
        tokenizer.seek(static_cast<int32_t>(*offset));
        older = readXrefSection();
        last = older.get();
    }

    std::optional<int64_t> size =
        integerIn(trailer->get(PdfNames::Size), 0, int64_t(maxObjectNumber) + 1);
    if (!size)
        throw "PdfEngine::readXref ::: the trailer has no valid /Size";
    nextNumber = static_cast<int32_t>(*size);
    return 0;
}

void PdfEngine::growEntries(int64_t end) {
    if (end < 0 || end > int64_t(maxObjectNumber) + 1)
        throw "PdfEngine::readXrefSection ::: object number out of range";
    const size_t needed = 2 * static_cast<size_t>(end);
    if (xrefEntries.size() < needed)
        xrefEntries.resize(needed, 0);
}

bool PdfEngine::setEntry(int64_t k, int32_t first, int32_t second) {
    const size_t i = 2 * static_cast<size_t>(k);
    if (i + 1 >= xrefEntries.size() || xrefEntries[i] != 0 || xrefEntries[i + 1] != 0)
        return false;
    xrefEntries[i] = first;
    xrefEntries[i + 1] = second;
    return true;
}

std::unique_ptr<PdfFrame> PdfEngine::readXrefSection() {
    tokenizer.nextValidToken();
    if (!isKeyword(tokenizer, "xref"))
        throw "PdfEngine::readXrefSection ::: xref subsection is expected";
    const int64_t maxEnd = int64_t(maxObjectNumber) + 1;
    std::vector<int64_t> freed;
    for (;;) {
        if (!nextPlainToken(tokenizer) || isKeyword(tokenizer, "trailer"))
            break;
        std::optional<int64_t> start = tokenInteger(tokenizer, 0, maxEnd);
        if (!start)
            throw "PdfEngine::readXrefSection ::: object number of the first object in this xref "
                  "subsection is not found";
        std::optional<int64_t> count =
            nextPlainToken(tokenizer)
                ? tokenInteger(tokenizer, 0, std::numeric_limits<int64_t>::max())
                : std::nullopt;
        if (!count)
            throw "PdfEngine::readXrefSection ::: number of entries in this xref subsection is not "
                  "found";
        const int64_t bytesLeft = tokenizer.size() - tokenizer.getFilePointer();
        if (*count > (bytesLeft + 1) / minXrefEntryBytes)
            throw "PdfEngine::readXrefSection ::: the xref subsection is longer than the file";
        if (*start + *count > maxEnd)
            throw "PdfEngine::readXrefSection ::: object number out of range";

        // The free head of object 0 written under number 1: the subsection starts at 0.
        if (*start == 1 && *count > 0) {
            const int32_t mark = tokenizer.getFilePointer();
            std::optional<int64_t> offset, generation;
            if (nextPlainToken(tokenizer))
                offset = tokenInteger(tokenizer, 0, 0);
            if (offset && nextPlainToken(tokenizer))
                generation = tokenInteger(tokenizer, 65535, 65535);
            if (offset && generation)
                start = 0;
            tokenizer.seek(mark);
        }

        growEntries(*start + *count);
        for (int64_t k = *start; k < *start + *count; ++k) {
            std::optional<int64_t> offset, generation;
            if (nextPlainToken(tokenizer))
                offset = tokenInteger(tokenizer, 0, std::numeric_limits<int32_t>::max());
            if (offset && nextPlainToken(tokenizer))
                generation = tokenInteger(tokenizer, 0, std::numeric_limits<int32_t>::max());
            if (!generation || !nextPlainToken(tokenizer))
                throw "PdfEngine::readXrefSection :: wrong cross-reference entry at this xref "
                      "subsection";
            if (isKeyword(tokenizer, "n"))
                setEntry(k, static_cast<int32_t>(*offset), 0);
            else if (isKeyword(tokenizer, "f")) {
                if (setEntry(k, -1, 0))
                    freed.push_back(k);
            } else
                throw "PdfEngine::readXrefSection :: wrong cross-reference entry at this xref "
                      "subsection";
        }
    }
    if (!isKeyword(tokenizer, "trailer"))
        throw "PdfEngine::readXrefSection ::: trailer is expected";

    std::unique_ptr<PdfElem> value = readObject();
    if (value == nullptr || !value->isDict())
        throw "PdfEngine::readXrefSection ::: trailer is not a dictionary";
    std::unique_ptr<PdfFrame> sectionTrailer(static_cast<PdfFrame*>(value.release()));

    const PdfElem* stream = sectionTrailer->get(PdfNames::XRefStm);
    if (present(stream)) {
        // A hybrid file's table marks free what it hides in the stream (objects in object
        // streams, most often) from readers that know no streams; the stream's entries for
        // them are the ones to take, as other readers take them. Kept free, those objects would
        // be lost from the new file without a word.
        for (int64_t k : freed)
            xrefEntries[2 * static_cast<size_t>(k)] = 0;
        tableFrees = std::move(freed);
        std::optional<int64_t> offset = integerIn(stream, 0, tokenizer.size() - 1);
        bool read = false;
        try {
            read = offset && readXrefStream(static_cast<int32_t>(*offset));
        } catch (const char* message) {
            if (message == compressedXrefStream)
                throw;
        } catch (const std::bad_alloc&) {
            throw;
        } catch (...) {
        }
        if (!read)
            throw "PdfEngine::readXrefSection ::: error while reading XrefStream";
        // A stream read before (a chain that came back) filled none of them.
        for (int64_t k : tableFrees)
            setEntry(k, -1, 0);
        tableFrees.clear();
    }
    return sectionTrailer;
}

bool PdfEngine::readXrefStream(int32_t offset) {
    const int64_t maxEnd = int64_t(maxObjectNumber) + 1;
    for (;;) {
        // A chain that comes back ends: every section on it was read.
        if (!sectionsRead.insert(offset).second)
            return true;
        if (tokenizer.seek(offset) < 0)
            return false;
        tokenizer.nextValidToken();
        std::optional<int64_t> number = tokenInteger(tokenizer, 0, maxObjectNumber);
        tokenizer.nextValidToken();
        std::optional<int64_t> generation =
            tokenInteger(tokenizer, 0, std::numeric_limits<int32_t>::max());
        tokenizer.nextValidToken();
        if (!number || !generation || !isKeyword(tokenizer, "obj"))
            return false;
        readNumber = static_cast<int32_t>(*number);
        readGeneration = static_cast<int32_t>(*generation);
        std::unique_ptr<PdfElem> value = readObject();
        if (!value->isStream())
            return false;
        auto& stream = static_cast<PdfEngineStream&>(*value);
        const PdfElem* type = stream.get(PdfNames::Type);
        if (type == nullptr || !type->isName() || type->getText() != PdfNames::XRef.getText())
            return false;
        // Its bytes would be read as entries without being decoded.
        const PdfElem* filter = PdfEngine::getPdfObject(stream.get(PdfNames::Filter));
        if (filter != nullptr &&
            !(filter->isArray() && static_cast<const PdfArr*>(filter)->size() == 0))
            throw compressedXrefStream;

        std::optional<int64_t> length =
            integerIn(stream.get(PdfNames::Length), 0, tokenizer.size() - stream.getOffset());
        std::optional<int64_t> size = integerIn(stream.get(PdfNames::Size), 0, maxEnd);
        // A wrong length would read other bytes as entries, or lose the last ones.
        if (!length || !size || !endstreamAt(tokenizer, stream.getOffset() + *length))
            return false;
        stream.setLength(static_cast<int32_t>(*length));

        std::vector<int64_t> index;
        const PdfElem* indexValue = stream.get(PdfNames::Index);
        if (present(indexValue)) {
            if (!indexValue->isArray())
                return false;
            const auto* arr = static_cast<const PdfArr*>(indexValue);
            if (arr->size() % 2 != 0)
                return false;
            for (size_t i = 0; i < arr->size(); ++i) {
                std::optional<int64_t> v = integerIn(arr->at(i), 0, maxEnd);
                if (!v)
                    return false;
                index.push_back(*v);
            }
        } else {
            index = {0, *size};
        }
        const PdfElem* widthsValue = stream.get(PdfNames::W);
        if (widthsValue == nullptr || !widthsValue->isArray() ||
            static_cast<const PdfArr*>(widthsValue)->size() != 3)
            return false;
        int64_t widths[3];
        for (size_t i = 0; i < 3; ++i) {
            std::optional<int64_t> w =
                integerIn(static_cast<const PdfArr*>(widthsValue)->at(i), 0, 8);
            if (!w)
                return false;
            widths[i] = *w;
        }
        const int64_t entryBytes = widths[0] + widths[1] + widths[2];
        if (entryBytes == 0)
            return false;
        int64_t prev = -1;
        const PdfElem* prevValue = stream.get(PdfNames::Prev);
        if (present(prevValue)) {
            std::optional<int64_t> p = integerIn(prevValue, 0, tokenizer.size() - 1);
            if (!p)
                return false;
            prev = *p;
        }

        // Room is made for the entries the data holds, below, not for /Size.
        const std::string data = getStreamData(stream);
        size_t pos = 0;
        auto field = [&](int64_t width) {
            uint64_t v = 0;
            for (int64_t i = 0; i < width; ++i)
                v = (v << 8) | static_cast<unsigned char>(data[pos++]);
            return v;
        };
        for (size_t pair = 0; pair + 1 < index.size(); pair += 2) {
            const int64_t start = index[pair];
            // Reading stops at the end of the bytes. Numbers that an /Index names but the
            // bytes do not hold are damage: their objects would be missing without a word.
            const int64_t available = static_cast<int64_t>(data.size() - pos) / entryBytes;
            if (present(indexValue) && index[pair + 1] > available)
                return false;
            const int64_t count = std::min(index[pair + 1], available);
            if (start + count > maxEnd)
                return false;
            growEntries(start + count);
            for (int64_t k = start; k < start + count; ++k) {
                const uint64_t entryType = widths[0] == 0 ? 1 : field(widths[0]);
                const uint64_t second = field(widths[1]);
                const uint64_t third = field(widths[2]);
                if (entryType == 0) {
                    setEntry(k, -1, 0);
                } else if (entryType == 1) {
                    if (second > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
                        return false;
                    setEntry(k, static_cast<int32_t>(second), 0);
                } else if (entryType == 2) {
                    if (second == 0 || second > static_cast<uint64_t>(maxObjectNumber) ||
                        third > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
                        return false;
                    setEntry(k, static_cast<int32_t>(third), static_cast<int32_t>(second));
                }
            }
        }
        // The stream itself is cross-reference data, not part of the document.
        const size_t own = 2 * static_cast<size_t>(readNumber);
        if (own + 1 < xrefEntries.size() && xrefEntries[own + 1] == 0 &&
            (xrefEntries[own] == 0 || xrefEntries[own] == offset))
            xrefEntries[own] = -1;
        // What the table marked free and this stream left open stays free: older sections
        // do not fill it.
        for (int64_t k : tableFrees)
            setEntry(k, -1, 0);
        tableFrees.clear();

        if (prev < 0)
            return true;
        offset = static_cast<int32_t>(prev);
    }
}

std::unique_ptr<PdfElem> PdfEngine::readObject() {
    return readObject(0);
}

std::unique_ptr<PdfFrame> PdfEngine::readDictionary() {
    return readDictionary(1);
}

std::unique_ptr<PdfArr> PdfEngine::readArray() {
    return readArray(1);
}

std::unique_ptr<PdfElem> PdfEngine::readObject(int32_t depth) {
    tokenizer.nextValidToken();
    switch (tokenizer.getTokenType()) {
    case Tokens::tokenNumber:
        return std::make_unique<PdfNumber>(tokenizer.getStringValue());
    case Tokens::tokenString: {
        auto s = std::make_unique<PdfStr>(tokenizer.getStringValue());
        s->setHex(tokenizer.isHexString());
        s->setObjectId(readNumber, readGeneration);
        return s;
    }
    case Tokens::tokenName:
        return std::make_unique<PdfIdentifier>(tokenizer.getStringValue(), false);
    case Tokens::tokenStartArray:
        return readArray(depth + 1);
    case Tokens::tokenStartDict:
        break; // below
    case Tokens::tokenRef:
        return std::make_unique<PdfEngineRef>(this, tokenizer.getRefNumber(),
                                              tokenizer.getRefGeneration());
    case Tokens::tokenEndArray:
        return std::make_unique<PdfLiteral>(kindEndArray, "]");
    case Tokens::tokenEndDict:
        return std::make_unique<PdfLiteral>(kindEndDict, ">>");
    default: {
        const std::string word = tokenizer.getStringValue();
        if (word == "null")
            return std::make_unique<PdfNilRef>();
        if (word == "true")
            return std::make_unique<PdfBool>(true);
        if (word == "false")
            return std::make_unique<PdfBool>(false);
        // Kept as written, but taken for null.
        return std::make_unique<PdfLiteral>(PdfElem::kindNull, word);
    }
    }

    std::unique_ptr<PdfFrame> dict = readDictionary(depth + 1);
    const int32_t mark = tokenizer.getFilePointer();
    bool isStream = false;
    if (nextPlainToken(tokenizer))
        isStream = isKeyword(tokenizer, "stream");
    if (!isStream) {
        tokenizer.seek(mark);
        return dict;
    }
    // Streams are indirect objects: one inside a container would be written without its data.
    if (depth > 0)
        throw "PdfEngine::readObject ::: a stream inside an array or dictionary";
    // The data starts after the line end of the keyword: LF, CR LF, or (not allowed, but
    // met) a lone CR.
    int32_t c = tokenizer.read();
    if (c != '\n') {
        c = tokenizer.read();
        if (c != '\n' && c != -1)
            tokenizer.backOnePosition();
    }
    auto stream = std::make_unique<PdfEngineStream>(this, tokenizer.getFilePointer());
    stream->merge(*dict);
    stream->setObjectId(readNumber, readGeneration);
    stream->setEngine(this);
    return stream;
}

std::unique_ptr<PdfFrame> PdfEngine::readDictionary(int32_t depth) {
    if (depth > maxNesting)
        throw "PdfEngine::readDictionary ::: arrays and dictionaries are nested too deeply";
    auto dict = std::make_unique<PdfFrame>();
    for (;;) {
        tokenizer.nextValidToken();
        if (tokenizer.getTokenType() == Tokens::tokenEndDict)
            return dict;
        if (tokenizer.getTokenType() != Tokens::tokenName)
            throw "PdfEngine::readDictionary ::: dictionary key should be a name";
        PdfIdentifier key(tokenizer.getStringValue(), false);
        std::unique_ptr<PdfElem> value = readObject(depth);
        if (value->getKind() == kindEndDict)
            throw "PdfEngine::readDictionary ::: unexpected char '>>'";
        if (value->getKind() == kindEndArray)
            throw "PdfEngine::readDictionary ::: unexpected char ']'";
        dict->set(key, std::move(value));
    }
}

std::unique_ptr<PdfArr> PdfEngine::readArray(int32_t depth) {
    if (depth > maxNesting)
        throw "PdfEngine::readArray ::: arrays and dictionaries are nested too deeply";
    auto arr = std::make_unique<PdfArr>();
    for (;;) {
        std::unique_ptr<PdfElem> value = readObject(depth);
        if (value->getKind() == kindEndArray)
            return arr;
        if (value->getKind() == kindEndDict)
            throw "PdfEngine::readArray ::: unexpected char '>>'";
        arr->add(std::move(value));
    }
}

void PdfEngine::readDocObj() {
    const size_t count = xrefEntries.size() / 2;
    objects.clear();
    objects.resize(count);
    streamsRead.clear();

    // In the order of the file: the window over it then moves forward only.
    std::vector<std::pair<int32_t, int32_t>> order;
    for (size_t k = 1; k < count; ++k) {
        if (xrefEntries[2 * k + 1] > 0)
            ++compressedObjects;
        else if (xrefEntries[2 * k] > 0)
            order.emplace_back(xrefEntries[2 * k], static_cast<int32_t>(k));
    }
    std::sort(order.begin(), order.end());

    for (const auto& [offset, k] : order) {
        if (tokenizer.seek(offset) < 0)
            throw "PdfEngine::readDocObj ::: object offset outside the file";
        tokenizer.nextValidToken();
        std::optional<int64_t> number = tokenInteger(tokenizer, 0, maxObjectNumber);
        if (tokenizer.getTokenType() != Tokens::tokenNumber)
            throw "PdfEngine::readDocObj ::: wrong obj number";
        tokenizer.nextValidToken();
        std::optional<int64_t> generation =
            tokenInteger(tokenizer, 0, std::numeric_limits<int32_t>::max());
        if (tokenizer.getTokenType() != Tokens::tokenNumber)
            throw "PdfEngine::readDocObj ::: wrong generation number";
        tokenizer.nextValidToken();
        if (!isKeyword(tokenizer, "obj"))
            throw "PdfEngine::readDocObj ::: token 'obj' is expected";
        // An offset that leads to another object would file it under the wrong number.
        if (!number || *number != k || !generation)
            throw "PdfEngine::readDocObj ::: object number differs from the cross-reference table";
        readNumber = k;
        readGeneration = static_cast<int32_t>(*generation);

        std::unique_ptr<PdfElem> value;
        try {
            value = readObject();
            if (value->getKind() == kindEndArray || value->getKind() == kindEndDict)
                throw "PdfEngine::readDocObj ::: unexpected end of an array or dictionary";
            // An empty object.
            if (value->getKind() == PdfElem::kindNull && value->getText() == "endobj")
                value = std::make_unique<PdfNilRef>();
        } catch (const char* message) {
            noteReadFailure(message);
            value = std::make_unique<PdfNilRef>();
        }
        if (value->isStream())
            streamsRead.push_back(static_cast<PdfEngineStream*>(value.get()));
        objects[static_cast<size_t>(k)] = std::move(value);
    }

    for (PdfEngineStream* stream : streamsRead)
        applyStreamLength(*stream);
    streamsRead.clear();
    xrefEntries.clear();
    xrefEntries.shrink_to_fit();

    // Numbers given out from here on (the /Encrypt dictionary) follow every object read,
    // whatever /Size said. A /Size past the numbers the cross-reference data has room for
    // names no object: it would only make the new file's table long, 20 bytes a number.
    size_t highest = objects.size();
    while (highest > 0 && objects[highest - 1] == nullptr)
        --highest;
    nextNumber = std::max(std::min(nextNumber, static_cast<int32_t>(count)),
                          static_cast<int32_t>(std::max<size_t>(highest, 1)));
    trailer->set(PdfNames::Size, std::make_unique<PdfNumber>(nextNumber));
}

void PdfEngine::applyStreamLength(PdfEngineStream& stream) {
    const int64_t room = int64_t(tokenizer.size()) - stream.getOffset();
    std::optional<int64_t> length = integerOf(getPdfObject(stream.get(PdfNames::Length)));
    if (!length || *length < 0)
        throw "PdfEngine::applyStreamLength ::: the stream's /Length is not a length";
    if (*length > room)
        throw "PdfEngine::applyStreamLength ::: the stream's data runs past the end of the file";
    // A wrong length would copy another object's bytes, or lose the stream's own.
    if (!endstreamAt(tokenizer, stream.getOffset() + *length))
        throw "PdfEngine::applyStreamLength ::: the stream's /Length does not end at endstream";
    stream.setLength(static_cast<int32_t>(*length));
}

int32_t PdfEngine::readCatalog() {
    auto* rootRef = dynamic_cast<PdfEngineRef*>(trailer->get(PdfNames::Root));
    PdfElem* root = getPdfObject(rootRef);
    if (rootRef == nullptr || root == nullptr || !root->isDict())
        throw "PdfEngine::readCatalog ::: the trailer's /Root is not a reference to a dictionary";
    catalog = static_cast<PdfFrame*>(root);
    auto* pagesRef = dynamic_cast<PdfEngineRef*>(catalog->get(PdfNames::Pages));
    PdfElem* pages = getPdfObject(pagesRef);
    if (pagesRef == nullptr || pages == nullptr || !pages->isDict())
        throw "PdfEngine::readCatalog ::: the catalog's /Pages is not a reference to a dictionary";
    pagesRoot = static_cast<PdfFrame*>(pages);
    pageSet = std::make_unique<PdfPageSet>(this, catalog);
    return 0;
}

std::string PdfEngine::getStreamData(const PdfEngineStream& stream) {
    if (stream.getOffset() < 0)
        return stream.getData();
    // Taken without moving the tokenizer: a seek back could not return to the end of the
    // data, where the reader may stand.
    return tokenizer.readStringAt(stream.getOffset(), stream.getLength());
}

std::unique_ptr<std::pair<int32_t, int32_t>> PdfEngine::parseObjectHeader(std::string text) {
    try {
        Tokens t(std::move(text));
        t.nextValidToken();
        if (t.getTokenType() != Tokens::tokenNumber)
            return nullptr;
        const int32_t number = t.intValue();
        t.nextValidToken();
        if (t.getTokenType() != Tokens::tokenNumber)
            return nullptr;
        const int32_t generation = t.intValue();
        t.nextValidToken();
        if (!isKeyword(t, "obj"))
            return nullptr;
        return std::make_unique<std::pair<int32_t, int32_t>>(number, generation);
    } catch (...) {
        return nullptr;
    }
}

int32_t PdfEngine::writeStringToFile(const std::string& data, const std::u16string& path) {
    const std::string utf8 = wideToUtf8(path);
    if (utf8.empty() || utf8.find('\0') != std::string::npos)
        return 1;
    std::ofstream file(utf8, std::ios::out | std::ios::binary | std::ios::trunc);
    if (!file.is_open())
        return 1;
    file.write(data.data(), static_cast<std::streamsize>(data.size()));
    file.close();
    // A file that could not be written whole is no success.
    return file.good() ? 0 : 1;
}
