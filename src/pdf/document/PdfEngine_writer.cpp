// The writers: the streamed one (header at once, every finished object written and
// freed at each flush, the end of the document with the cross-reference table and the
// trailer) and the whole-document one. Both produce the same classic layout; LF is the
// only line end. Both first have the document's font records write their fonts; every other
// object that the registries name is in the table already. A graphics state stays registered
// after a flush has written it: its reference still names it, so later pages share it.
#include "pdf/document/PdfEngine.h"

#include "pdf/document/DocumentFont.h"
#include "pdf/document/OutputQueue.h"
#include "pdf/document/PageResources.h"
#include "pdf/metadata/XmpPacketWriter.h"
#include "pdf/objects/PdfArr.h"
#include "pdf/objects/PdfBool.h"
#include "pdf/objects/PdfLiteral.h"
#include "pdf/objects/PdfNames.h"
#include "pdf/objects/PdfNumber.h"
#include "pdf/objects/PdfStr.h"
#include "pdf/objects/PdfStream.h"
#include "security/PdfSecurityHandler.h"
#include "security/PieceCipher.h"
#include "util/NumberText.h"
#include "util/StringUtil.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <thread>

namespace {

// The largest offset the ten digits of a cross-reference entry can hold.
constexpr uint64_t maxXrefOffset = 9999999999ULL;

void appendDecimal(std::string& out, uint64_t v) {
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, res.ptr);
}

// The trailer is no indirect object: it has no key, and readers decrypt none of its strings
// (a direct /Info of a file read back), so they are written as they are.
class ClearFrame final : public PdfWriteContext {
public:
    bool encryptsObjects() const override { return false; }
    std::string encryptString(const std::string& bytes) override { return bytes; }
    uint64_t encryptedSize(uint64_t n) const override { return n; }
    uint64_t appendStreamData(std::string& out, std::string_view data, bool) override {
        out.append(data);
        return data.size();
    }
};

} // namespace

// The object being framed writes itself into the text buffer; the data of its streams goes to
// the file behind the text before it.
class PdfEngine::FileFrame final : public PdfWriteContext {
public:
    explicit FileFrame(PdfEngine& engine) : engine(engine) {}

    bool encryptsObjects() const override { return engine.encryptsObjects(); }
    std::string encryptString(const std::string& bytes) override {
        return engine.encryptString(bytes);
    }
    uint64_t encryptedSize(uint64_t n) const override { return engine.encryptedSize(n); }
    uint64_t appendStreamData(std::string& out, std::string_view data, bool encrypt) override {
        return engine.putStreamData(out, data, encrypt, true);
    }

private:
    PdfEngine& engine;
};

void PdfEngine::appendXrefEntry(std::string& out, uint64_t offset) {
    if (offset > maxXrefOffset)
        throw "PdfEngine::endDocument ::: file too large for the cross-reference table";
    char entry[20];
    for (int i = 9; i >= 0; --i) {
        entry[i] = static_cast<char>('0' + offset % 10);
        offset /= 10;
    }
    std::memcpy(entry + 10, " 00000 n \n", 10);
    out.append(entry, sizeof entry);
}

bool PdfEngine::openOutput(ReplacementFile& file, const std::u16string& path) {
    // An empty conversion is an invalid path.
    const std::string utf8 = wideToUtf8(path);
    return !utf8.empty() && file.open(utf8);
}

void PdfEngine::appendHeader() {
    textBuffer += "%PDF-1.";
    textBuffer += version;
    textBuffer += "\n%\xE0\xE0\xE0\xE0\n";
}

void PdfEngine::writeBytes(const char* data, size_t count) {
    if (outputQueue != nullptr && !outputQueue->empty())
        outputQueue->addText(data, count);
    else
        output.stream().write(data, static_cast<std::streamsize>(count));
    bytesWritten += count;
}

void PdfEngine::writeText() {
    writeBytes(textBuffer.data(), textBuffer.size());
    textBuffer.clear();
}

bool PdfEngine::queueStream(std::string_view data, PdfSecurityHandler* handler, uint64_t expected) {
    if (!flushing || data.size() < parallelStreamMinimum || data.size() > parallelBytesBound)
        return false;
    if (outputQueue == nullptr) {
        unsigned workers = 0;
        if (encryptionWorkers >= 0) {
            workers = static_cast<unsigned>(encryptionWorkers);
        } else {
            const unsigned cores = std::thread::hardware_concurrency();
            workers = cores > 1 ? std::min(maxParallelJobs, cores - 1) : 0;
        }
        if (workers == 0)
            return false;
        outputQueue = std::make_unique<OutputQueue>(workers, std::min(workers + 1, maxParallelJobs),
                                                    parallelBytesBound);
    }
    if (!outputQueue->start())
        return false;
    std::unique_ptr<PieceCipher> piece = handler->preparePiece();
    if (piece == nullptr)
        return false;
    if (piece->outputSize(data.size()) != expected)
        throw "PdfEngine::appendStreamData ::: encrypted stream differs from its length";
    outputQueue->addJob(reinterpret_cast<const unsigned char*>(data.data()), data.size(),
                        std::move(piece), output.stream());
    bytesWritten += expected;
    return true;
}

void PdfEngine::finishQueue() {
    if (outputQueue == nullptr)
        return;
    outputQueue->writeReady(output.stream(), true);
    outputQueue.reset();
}

void PdfEngine::appendObject(int32_t number, const PdfElem& obj, PdfWriteContext& context) {
    textBuffer += intToString(number);
    textBuffer += " 0 obj\n";
    // Every string and stream in the object is encrypted under that object's key.
    if (handler != nullptr)
        handler->beginObject(number, 0);
    obj.write(&textBuffer, &context);
    textBuffer += "\nendobj\n";
}

std::string PdfEngine::encryptString(const std::string& bytes) {
    if (handler == nullptr)
        return bytes;
    std::vector<unsigned char> in(bytes.begin(), bytes.end()), res;
    handler->encrypt(in, res);
    return std::string(res.begin(), res.end());
}

uint64_t PdfEngine::encryptedSize(uint64_t n) const {
    return handler != nullptr ? handler->encryptedSize(n) : n;
}

uint64_t PdfEngine::appendStreamData(std::string& out, std::string_view data, bool encrypt) {
    return putStreamData(out, data, encrypt, false);
}

uint64_t PdfEngine::putStreamData(std::string& out, std::string_view data, bool encrypt,
                                  bool toFile) {
    PdfSecurityHandler* cipher = encrypt ? handler.get() : nullptr;
    const uint64_t expected = cipher != nullptr ? cipher->encryptedSize(data.size()) : data.size();
    if (toFile) {
        writeBytes(out.data(), out.size());
        out.clear();
    } else {
        out.reserve(out.size() + expected);
    }
    if (toFile && cipher != nullptr && queueStream(data, cipher, expected))
        return expected;
    uint64_t made = 0;
    auto put = [&](const unsigned char* bytes, size_t count) {
        made += count;
        if (toFile) {
            writeBytes(reinterpret_cast<const char*>(bytes), count);
        } else {
            out.append(reinterpret_cast<const char*>(bytes), count);
        }
    };
    const auto* plain = reinterpret_cast<const unsigned char*>(data.data());
    if (cipher != nullptr)
        cipher->encryptTo(plain, data.size(), put);
    else
        put(plain, data.size());
    if (made != expected)
        throw "PdfEngine::appendStreamData ::: encrypted stream differs from its length";
    return made;
}

void PdfEngine::writeFrame(int32_t number, const PdfElem& obj) {
    textBuffer += '\n';
    writeText();
    uint64_t offset = bytesWritten;
    FileFrame frame(*this);
    appendObject(number, obj, frame);
    // Recorded once the object's text is complete: one that failed counts as unwritten.
    objectOffsets[static_cast<size_t>(number)] = offset;
}

bool PdfEngine::beginDocument(const std::u16string& path) {
    bool ok = true;
    try {
        if (version < '1' || version > '7')
            version = '7';
        // Pieces of an earlier file that was never ended go to that file.
        finishQueue();
        openOutput(output, path);
        bytesWritten = 0;
        textBuffer.clear();
        appendHeader();
        writeText();
        output.stream().flush();
    } catch (...) {
        ok = false;
        textBuffer.clear();
    }
    return ok && output.stream().good();
}

bool PdfEngine::flushObjects() {
    bool ok = true;
    flushing = true;
    try {
        writeBytes("\n", 1);
        size_t n = objects.size();
        if (objectOffsets.size() < n + 1)
            objectOffsets.resize(n + 1);
        bool dropSoftMasks = getConformance() == 4;
        // The pages root and the catalog (objects 1 and 2, unless a page tree put its own
        // root in place) stay until the end; every other slot below flushFrom is empty
        // already, and so is every slot from the next number on.
        const size_t end = std::min(n, static_cast<size_t>(nextNumber));
        for (size_t i = std::max<size_t>(3, flushFrom); i < end; ++i) {
            if (objects[i] == nullptr || objects[i].get() == pagesRoot ||
                objects[i].get() == catalog)
                continue;
            if (dropSoftMasks && objects[i]->isStream())
                static_cast<PdfStream*>(objects[i].get())->remove(PdfNames::SMask);
            writeFrame(static_cast<int32_t>(i), *objects[i]);
            objects[i].reset();
            flushFrom = i + 1;
        }
        writeText();
        if (outputQueue != nullptr)
            outputQueue->writeReady(output.stream(), false);
        output.stream().flush();
        flushFrom = static_cast<size_t>(nextNumber);
        currentResources.reset();
    } catch (...) {
        ok = false;
        textBuffer.clear();
        output.stream().flush(); // what was written so far reaches the file
    }
    flushing = false;
    return ok && output.stream().good();
}

void PdfEngine::embedFonts(bool setSubsetFirst) {
    const bool pdfa = isPdfA();
    for (const std::unique_ptr<DocumentFont>& record : fontRecords) {
        if (setSubsetFirst)
            record->setSubset(true);
        if (pdfa)
            record->setSubset(false);
        record->embedToPdfDoc(*this);
    }
}

void PdfEngine::endSecurity() {
    if (trailer == nullptr)
        throw "PdfEngine::endDocument ::: no document";
    if (handler != nullptr) {
        int32_t flags = handler->getFlags();
        char least = flags == 3 ? '4' : flags == 4 ? '5' : flags == 5 ? '7' : version;
        if (version < least)
            version = least;
        trailer->set(PdfNames::Encrypt, addObject(handler->buildEncryptDictionary()));
        trailer->set(PdfNames::ID, handler->getIdArray());
    } else {
        std::vector<unsigned char> id;
        PdfSecurityHandler::makeFileId(id);
        trailer->set(PdfNames::ID, PdfSecurityHandler::idArray(id));
    }
}

std::u16string PdfEngine::makeXmpPacket(const PdfElem* info, int32_t conformanceCode) {
    XmpPacketWriter writer(dynamic_cast<const PdfFrame*>(info), conformanceCode);
    return writer.finish();
}

void PdfEngine::endPdfA(int32_t xmpConformanceCode) {
    if (catalog == nullptr)
        throw "PdfEngine::endDocument ::: no catalog";
    std::u16string packet =
        makeXmpPacket(getPdfObject(trailer->get(PdfNames::Info)), xmpConformanceCode);
    if (!packet.empty()) {
        std::string bytes = wideToUtf8(packet);
        if (bytes.empty())
            throw "PdfEngine::endDocument ::: XMP packet is not valid text";
        size_t nul = bytes.find('\0');
        if (nul != std::string::npos)
            bytes.resize(nul);
        auto metadata = std::make_unique<PdfStream>(std::move(bytes));
        metadata->set(PdfNames::Type, std::make_unique<PdfIdentifier>(PdfNames::Metadata));
        metadata->set(PdfNames::Subtype, std::make_unique<PdfIdentifier>(PdfNames::XML));
        if (handler != nullptr && !handler->getEncryptMetadata())
            metadata->set(PdfNames::Filter, std::make_unique<PdfArr>(
                                                std::make_unique<PdfIdentifier>(PdfNames::Crypt)));
        catalog->set(PdfNames::Metadata, addObject(std::move(metadata)));
    }
    auto markInfo = std::make_unique<PdfFrame>();
    markInfo->set(PdfNames::Marked, std::make_unique<PdfBool>(PdfNames::sharedTrue));
    catalog->set(PdfNames::MarkInfo, addObject(std::move(markInfo)));
    catalog->set(PdfNames::Lang, std::make_unique<PdfStr>("en-GB-oed"));
    // A tagged document keeps its own structure tree; replacing it would leave the tree
    // written but unreachable.
    if (catalog->get(PdfNames::StructTreeRoot) == nullptr)
        catalog->set(PdfNames::StructTreeRoot,
                     addObject(std::make_unique<PdfFrame>(PdfNames::StructTreeRoot)));
}

void PdfEngine::appendXrefAndTrailer(uint64_t xrefOffset) {
    const auto* size = dynamic_cast<const PdfNumber*>(trailer->get(PdfNames::Size));
    int32_t count = size != nullptr ? size->intValue() : nextNumber;
    if (count < 1)
        count = 1;
    textBuffer += "\nxref\n0 ";
    textBuffer += intToString(count);
    textBuffer += "\n0000000000 65535 f \n";
    for (int32_t k = 1; k < count; ++k) {
        size_t i = static_cast<size_t>(k);
        uint64_t offset = i < objectOffsets.size() ? objectOffsets[i] : 0;
        // A number given out but never written holds no object.
        if (offset == 0)
            textBuffer += "0000000000 00001 f \n";
        else
            appendXrefEntry(textBuffer, offset);
        // The table goes out in pieces: whole, it would be the largest allocation of a long
        // batch (20 bytes an object), at its very end.
        if (textBuffer.size() >= xrefPieceBytes)
            writeText();
    }
    textBuffer += "\ntrailer\n";
    ClearFrame clear;
    trailer->write(&textBuffer, &clear);
    textBuffer += "\nstartxref\n";
    appendDecimal(textBuffer, xrefOffset);
    textBuffer += "\n%%EOF\n";
}

bool PdfEngine::endDocument() {
    bool ok = true;
    // Every stream still with the workers reaches the file first, and no worker outlives the
    // document.
    finishQueue();
    try {
        // Forms first: their content may name fonts. One that cannot be stored fails the
        // document, and so does a font that cannot be written: pages refer to them.
        storePendingForms();
        embedFonts(true);
        endSecurity();
        if (isPdfA())
            endPdfA(4);
        writeBytes("\n", 1);
        size_t n = objects.size();
        if (objectOffsets.size() < n + 1)
            objectOffsets.resize(n + 1);
        // Written, but kept until releaseObjects.
        for (size_t i = 0; i < n; ++i) {
            if (objects[i] != nullptr)
                writeFrame(static_cast<int32_t>(i), *objects[i]);
        }
        writeText();
        appendXrefAndTrailer(bytesWritten + 1);
        writeText();
    } catch (...) {
        ok = false;
        textBuffer.clear();
    }
    // Their objects are in the file: nothing may name them again.
    extGStates.clear();
    patternNames.clear();
    templateNames.clear();
    releasePendingForms();
    // Put in place unless a write failed: an unfinished file stays, as it was written.
    const bool written = output.commit();
    return ok && written;
}

bool PdfEngine::discardOutput() {
    // Nothing more is written: the workers are joined and their pieces dropped.
    outputQueue.reset();
    return output.discard();
}

std::string PdfEngine::writeDocument(const std::u16string& path) {
    try {
        if (version < '1' || version > '7')
            version = '7';
        // Pieces of a streamed file that was never ended go to that file first.
        finishQueue();
        if (!openOutput(output, path))
            return "PdfEngine::writeDocument ::: the file cannot be written";
        storePendingForms();
        embedFonts(false);
        // Written once: a second pass must not write them again.
        for (std::unique_ptr<DocumentFont>& record : fontRecords)
            writtenFontRecords.push_back(std::move(record));
        fontRecords.clear();
        fontInfos.clear();
        extGStates.clear();
        endSecurity();
        if (isPdfA())
            endPdfA(3);
        bytesWritten = 0;
        textBuffer.clear();
        appendHeader();
        const size_t n = objects.size();
        objectOffsets.assign(n + 1, 0);
        // The frames of the streamed writer: stream data goes from its source to the file in
        // bounded pieces, never whole into the text buffer.
        for (size_t i = 0; i < n; ++i) {
            if (objects[i] != nullptr)
                writeFrame(static_cast<int32_t>(i), *objects[i]);
        }
        writeText();
        appendXrefAndTrailer(bytesWritten + 1);
        writeText();
        // A file that could not be written is no success, though the pass completed.
        if (!output.commit())
            return "PdfEngine::writeDocument ::: the file cannot be written";
        return textBuffer;
    } catch (...) {
        std::string partial = std::move(textBuffer);
        textBuffer.clear();
        // A document cut off in the middle is no file to leave: what stood there stays.
        output.discard();
        if (partial.empty())
            partial = "PdfEngine::writeDocument ::: the document cannot be written";
        return partial;
    }
}
