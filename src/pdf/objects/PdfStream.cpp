/*
 * Builds, compresses and writes streams. The data sits in one of three places: the raw text, the
 * compressed form that zip makes from it, or the separate data whose length is an object of its
 * own. Writing picks the first that is not empty in the order compressed, raw, separate, then
 * settles /Length and encryption together. Compression keeps the raw text and replaces the
 * dictionary entries only once all the new parts exist.
 */
#include "pdf/objects/PdfStream.h"

#include "pdf/objects/PdfArr.h"
#include "pdf/objects/PdfEngineRef.h"
#include "pdf/objects/PdfNames.h"
#include "pdf/objects/PdfNilRef.h"
#include "pdf/objects/PdfNumber.h"
#include "pdf/objects/PdfObjectTable.h"
#include "pdf/objects/PdfWriteContext.h"
#include "util/ShortFlate.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <string_view>
#include <vector>
#include <zlib.h>

namespace {

// One deflate state a thread, reset for every stream: compress() allocates and clears a
// quarter of a megabyte for each call, which costs more than compressing a page's content.
// The level, window and memory are compress()'s, and so are the bytes written.
class Deflater {
public:
    // A failed setup is remembered here and makes each later run return false.
    Deflater() { ready = deflateInit(&z, Z_DEFAULT_COMPRESSION) == Z_OK; }
    ~Deflater() {
        if (ready)
            deflateEnd(&z);
    }
    // A copy would share zlib's internal state and end it a second time.
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    // out becomes the compressed bytes; false on failure.
    bool run(std::string_view in, std::string& out) {
        if (!ready || deflateReset(&z) != Z_OK)
            return false;
        // compressBound gives the worst-case size for these settings, so the output needs no
        // growing in the loop; it is cut to the real length at the end.
        out.resize(compressBound(static_cast<uLong>(in.size())));
        constexpr size_t most = std::numeric_limits<uInt>::max();
        size_t inLeft = in.size();
        size_t outLeft = out.size();
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_in = 0;
        z.avail_out = 0;
        int result = Z_OK;
        do {
            // zlib counts available bytes in a uInt, so longer buffers are handed over in pieces
            // of at most that size. The next_in and next_out pointers advance by themselves and
            // are set only once.
            if (z.avail_in == 0) {
                z.avail_in = static_cast<uInt>(std::min(inLeft, most));
                inLeft -= z.avail_in;
            }
            if (z.avail_out == 0) {
                z.avail_out = static_cast<uInt>(std::min(outLeft, most));
                outLeft -= z.avail_out;
            }
            // Z_FINISH is given only once the last piece of input has been handed over. Z_OK then
            // means there is more to do, Z_STREAM_END that the stream is complete, and any other
            // result ends the loop as a failure.
            result = deflate(&z, inLeft > 0 ? Z_NO_FLUSH : Z_FINISH);
        } while (result == Z_OK);
        if (result != Z_STREAM_END)
            return false;
        out.resize(static_cast<size_t>(z.total_out));
        return true;
    }

private:
    z_stream z{};
    bool ready = false;
};

} // namespace

PdfStream::PdfStream() : PdfFrame(kindStream) {}

PdfStream::PdfStream(std::string data) : PdfFrame(kindStream) {
    text = std::move(data);
    // The size before compression, held at 4294967295 for longer data; zip does not change it.
    rawSize =
        static_cast<uint32_t>(std::min<size_t>(text.size(), std::numeric_limits<uint32_t>::max()));
    set(PdfNames::Length, lengthNumber(text.size()));
}

PdfStream::PdfStream(std::string data, PdfObjectTable* e)
    : PdfFrame(kindStream), separateData(std::move(data)), engine(e) {
    if (engine == nullptr)
        throw "PdfStream::PdfStream ::: no document for the length object";
    // The dictionary takes over the reference below, and lengthRef keeps pointing at it without
    // owning it. The length object is stored through that pointer before the handover.
    std::unique_ptr<PdfEngineRef> ref = engine->newReference();
    lengthRef = ref.get();
    engine->setObject(lengthNumber(separateData.size()), lengthRef);
    set(PdfNames::Length, std::move(ref));
}

PdfStream::PdfStream(const PdfStream& other)
    : PdfFrame(other), compressed(other.compressed), zipped(other.zipped),
      separateData(other.separateData), engine(other.engine), rawSize(other.rawSize) {
    // Looked up in this copy's own dictionary: the other stream's reference belongs to the other
    // dictionary and would dangle once that is gone.
    lengthRef =
        other.lengthRef != nullptr ? dynamic_cast<PdfEngineRef*>(get(PdfNames::Length)) : nullptr;
}

PdfStream::~PdfStream() = default;

std::unique_ptr<PdfElem> PdfStream::lengthNumber(size_t n) {
    // 4294967295 is the last length held as an unsigned number; 4294967296 goes through the text
    // constructor, which keeps the digits exactly as written here.
    if (n <= std::numeric_limits<uint32_t>::max())
        return std::make_unique<PdfNumber>(static_cast<uint32_t>(n));
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof buf, n);
    return std::make_unique<PdfNumber>(std::string(buf, res.ptr));
}

const std::string& PdfStream::dataToWrite() const {
    if (!compressed.empty())
        return compressed;
    if (!text.empty())
        return text;
    return separateData;
}

bool PdfStream::hasCryptFilter() const {
    // The stored entry is examined without resolving it, so a filter given as a reference counts
    // as no /Crypt.
    const PdfElem* filter = get(PdfNames::Filter);
    if (filter == nullptr)
        return false;
    if (filter->isName())
        return filter->getText() == PdfNames::Crypt.getText();
    if (filter->isArray()) {
        const auto* arr = static_cast<const PdfArr*>(filter);
        const PdfElem* first = arr->size() > 0 ? arr->at(0) : nullptr;
        return first != nullptr && first->isName() && first->getText() == PdfNames::Crypt.getText();
    }
    return false;
}

void PdfStream::write(std::string* out, PdfWriteContext* e) const {
    if (out == nullptr)
        return;
    writeFramed(out, e, dataToWrite(), !hasCryptFilter());
}

void PdfStream::writeFramed(std::string* out, PdfWriteContext* e, const std::string& data,
                            bool encrypt) const {
    // All three must hold: a context, a caller that permits encryption, and a document that
    // encrypts its objects.
    const bool encrypted = e != nullptr && encrypt && e->encryptsObjects();
    // /Length tells the bytes that follow; the engine checks that encryption makes exactly
    // that many. A length object of its own holds the plain length, so it serves the clear
    // form only.
    const uint64_t size = encrypted ? e->encryptedSize(data.size()) : data.size();
    const PdfElem* length = get(PdfNames::Length);
    // The stored entry itself is not changed, since the method is const: the computed length is
    // written in its place. Only a clear stream with a /Length that is not a direct number keeps
    // its entry.
    if (length == nullptr || length->isNumber() || encrypted)
        writeReplacing(out, e, PdfNames::Length, *lengthNumber(size));
    else
        PdfFrame::write(out, e);
    out->append(PdfNames::streamLine);
    if (e != nullptr)
        e->appendStreamData(*out, data, encrypted);
    else
        out->append(data);
    out->append(PdfNames::endstreamLine);
}

std::string PdfStream::toString() const {
    const PdfElem* type = get(PdfNames::Type);
    if (type != nullptr)
        return "Stream of type: " + type->toString();
    return "Stream";
}

void PdfStream::zip() {
    if (zipped)
        return;
    // Separate data stays uncompressed because its length object was already given the plain
    // length; the stream is only marked as done.
    if (!separateData.empty()) {
        zipped = true;
        return;
    }
    // Resolved first, so a filter kept as an object of its own is recognised too. A reference that
    // leads nowhere counts as no filter.
    const PdfElem* filter = PdfObjectTable::resolve(get(PdfNames::Filter));
    if (filter != nullptr) {
        if (filter->isName()) {
            if (filter->getText() == PdfNames::FlateDecode.getText())
                return;
        } else if (filter->isArray()) {
            // Flate at any place in the array is enough to leave the stream alone, and zipped then
            // stays false.
            if (static_cast<const PdfArr*>(filter)->contains(&PdfNames::FlateDecode))
                return;
        } else {
            throw "PdfStream::zip ::: compression error:filter should be a name or array";
        }
    }

    // Everything is built before the dictionary changes, so a failure leaves the
    // stream as it was.
    std::string out;
    std::unique_ptr<PdfElem> newFilter;
    std::unique_ptr<PdfElem> newParms;
    try {
        // A short stream (a page's line of text) skips zlib: see ShortFlate.
        if (!ShortFlate::compress(text, out)) {
            thread_local Deflater deflater;
            // The thrown 0 only leads to the handler below, which replaces it with the message.
            if (!deflater.run(text, out))
                throw 0;
        }

        if (filter == nullptr) {
            newFilter = std::make_unique<PdfIdentifier>(PdfNames::FlateDecode);
        } else {
            // Decoding applies filters from first to last, so the one applied last when encoding
            // must lead: /ASCIIHexDecode becomes [/FlateDecode /ASCIIHexDecode].
            auto arr =
                std::make_unique<PdfArr>(std::make_unique<PdfIdentifier>(PdfNames::FlateDecode));
            if (filter->isName()) {
                arr->add(std::make_unique<PdfIdentifier>(*filter));
            } else {
                const auto* old = static_cast<const PdfArr*>(filter);
                // Elements are cloned because the old array stays in place until the new one is
                // set.
                for (size_t i = 0; i < old->size(); ++i)
                    arr->add(old->at(i) != nullptr ? old->at(i)->clone() : nullptr);
            }
            newFilter = std::move(arr);
            // The parameters of the existing filters move up one place, behind a null
            // for Flate, which needs none.
            const PdfElem* parms = PdfObjectTable::resolve(get(PdfNames::DecodeParms));
            // Parameters are matched to filters by position: a single dictionary D becomes [null
            // D]. Without parameters there is nothing to shift and no entry is made.
            if (parms != nullptr) {
                auto parr = std::make_unique<PdfArr>(std::make_unique<PdfNilRef>());
                if (parms->isArray()) {
                    const auto* old = static_cast<const PdfArr*>(parms);
                    for (size_t i = 0; i < old->size(); ++i)
                        parr->add(old->at(i) != nullptr ? old->at(i)->clone() : nullptr);
                } else {
                    parr->add(parms->clone());
                }
                newParms = std::move(parr);
            }
        }
    } catch (...) {
        throw "PdfStream::zip ::: error while compressing stream";
    }

    compressed = std::move(out);
    // From here /Length is a direct number of the compressed size, even where it was a reference
    // before, so lengthRef is cleared below.
    remove(PdfNames::Length);
    set(PdfNames::Length, lengthNumber(compressed.size()));
    set(PdfNames::Filter, std::move(newFilter));
    if (newParms != nullptr)
        set(PdfNames::DecodeParms, std::move(newParms));
    lengthRef = nullptr;
    zipped = true;
}

// Unlike dataToWrite, this leaves separate data out: such a stream appends nothing here.
void PdfStream::appendData(std::string& out) const {
    if (!compressed.empty())
        out.append(compressed);
    else if (!text.empty())
        out.append(text);
}

// /Length goes out as stored here, without the replacement that writeFramed makes for encrypted
// data.
void PdfStream::writeDict(std::string* out, PdfWriteContext* e) const {
    PdfFrame::write(out, e);
}

std::unique_ptr<PdfElem> PdfStream::doClone() const {
    return std::make_unique<PdfStream>(*this);
}
