// The PDF stream value: a dictionary with a block of data, written as the dictionary,
// "stream", the data and "endstream". Compresses with Flate through zlib on request and
// encrypts the data on the way out when the document has a security handler. The written
// /Length is always the length of the bytes actually written.
#pragma once

#include "pdf/objects/PdfFrame.h"

class PdfEngineRef;
class PdfObjectTable;

class PdfStream : public PdfFrame {
public:
    PdfStream();
    // Raw data = the bytes (moved in), /Length = their count.
    explicit PdfStream(std::string data);
    // The bytes are kept apart from the raw data and never compressed; /Length is an
    // indirect number reserved in the document, which is given the length at once.
    PdfStream(std::string data, PdfObjectTable* engine);
    PdfStream(const PdfStream& other);
    ~PdfStream() override;

    void write(std::string* out, PdfWriteContext* engine) const override;
    std::string toString() const override;

    // Compresses the raw data with Flate, once. /FlateDecode goes in front of an existing
    // filter; a stream that is Flate-encoded already is left as it is.
    void zip();

    void setEngine(PdfObjectTable* e) { engine = e; }
    PdfObjectTable* getEngine() const { return engine; }
    uint32_t getRawSize() const { return rawSize; }
    bool isZipped() const { return zipped; }

    // Appends the compressed data when there is any, else the raw data.
    void appendData(std::string& out) const;
    // The dictionary part alone.
    void writeDict(std::string* out, PdfWriteContext* engine) const;

    // A /Length value for n bytes: unsigned form, decimal text beyond 32 bits.
    static std::unique_ptr<PdfElem> lengthNumber(size_t n);

protected:
    std::unique_ptr<PdfElem> doClone() const override;

    // The bytes that write() puts between the keyword lines, before encryption.
    const std::string& dataToWrite() const;
    // Whether the stored /Filter is /Crypt or an array that starts with it: such a
    // stream is written in the clear even in an encrypted document.
    bool hasCryptFilter() const;
    // The dictionary, "stream", the data (encrypted when a handler is given), "endstream".
    void writeFramed(std::string* out, PdfWriteContext* engine, const std::string& data,
                     bool encrypt) const;

    std::string compressed;
    bool zipped = false;
    std::string separateData;
    // The reserved /Length reference (owned by the dictionary as /Length).
    PdfEngineRef* lengthRef = nullptr;
    PdfObjectTable* engine = nullptr;
    uint32_t rawSize = 0;
};
