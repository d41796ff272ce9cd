// Helpers of the graphics tests: a fresh document, and the written form of the objects that
// the graphics objects store in it (a stream's dictionary and its inflated data apart).
#pragma once

#include "pdf/document/PageResources.h"
#include "pdf/document/PdfEngine.h"
#include "pdf/graphics/PdfCharSeq.h"
#include "pdf/objects/PdfStream.h"

#include "ThrownText.h"
#include "WriteText.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <zlib.h>

inline std::unique_ptr<PdfEngine> newEngine() {
    auto e = std::make_unique<PdfEngine>();
    e->newDocument();
    return e;
}

// The object stored under the number, written; a stream's dictionary part alone.
inline std::string storedText(const PdfEngine& e, int32_t number) {
    const PdfElem* obj = e.getObject(number);
    if (obj == nullptr)
        return "<none>";
    std::string out;
    if (obj->isStream())
        static_cast<const PdfStream*>(obj)->writeDict(&out, nullptr);
    else
        obj->write(&out, nullptr);
    return out;
}

// The data of a Flate-compressed stream stored under the number.
inline std::string storedStreamData(const PdfEngine& e, int32_t number) {
    const auto* stream = dynamic_cast<const PdfStream*>(e.getObject(number));
    if (stream == nullptr)
        return "<no stream>";
    std::string zipped;
    stream->appendData(zipped);
    std::string out(1 << 16, '\0');
    uLongf size = static_cast<uLongf>(out.size());
    if (uncompress(reinterpret_cast<Bytef*>(out.data()), &size,
                   reinterpret_cast<const Bytef*>(zipped.data()),
                   static_cast<uLong>(zipped.size())) != Z_OK)
        return "<not Flate>";
    out.resize(size);
    return out;
}

// A written stream dictionary with its /Length value (of compressed data) as n.
inline std::string withoutLength(const std::string& text) {
    const size_t at = text.find("/Length ");
    if (at == std::string::npos)
        return text;
    const size_t end = text.find('/', at + 8);
    return text.substr(0, at) + "/Length n" + text.substr(end);
}

// A builder on a document whose page being built has a registry of its own.
struct OnDocument {
    std::unique_ptr<PdfEngine> engine = newEngine();
    std::shared_ptr<PageResources> resources = std::make_shared<PageResources>();
    std::unique_ptr<PdfCharSeq> seq;

    OnDocument() {
        engine->setCurrentPageResources(resources);
        seq = std::make_unique<PdfCharSeq>(engine.get());
    }
    std::string resourcesText() { return writeText(*resources->createResources()); }
};
