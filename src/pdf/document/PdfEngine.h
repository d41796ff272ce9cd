// The PDF document: the object table indexed by object number (it owns every indirect
// object until the writer has written it), the trailer, the catalog and the pages root,
// the version, the PDF/A conformance, the permission value and the security handler,
// and the streamed writer with its output file.
//
// Split by concern: PdfEngine.cpp (document and object table), PdfEngine_setup.cpp
// (conformance, output intent, permissions, encryption), PdfEngine_pages.cpp (the page
// builders), PdfEngine_writer.cpp (the streamed and the whole-document writers),
// PdfEngine_registries.cpp (the records of the resources that content streams name),
// PdfEngine_reader.cpp (the reader of existing files).
//
// Its values see it through the interfaces of their own layers: the object table of a
// reference or a stream, the write context of a value writing itself, the source of a stream
// read from a file, the document of the graphics objects.
#pragma once

#include "pdf/document/DocumentFont.h"
#include "pdf/document/PageResources.h"
#include "pdf/graphics/PdfColorSpaceDetails.h"
#include "pdf/graphics/PdfGraphicsDocument.h"
#include "pdf/objects/PdfEngineRef.h"
#include "pdf/objects/PdfFrame.h"
#include "pdf/objects/PdfWriteContext.h"
#include "pdf/reader/PdfCharContentAnalyzer.h"
#include "pdf/reader/PdfStreamSource.h"
#include "platform/ReplacementFile.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class OutputQueue;
class PdfArr;
class PdfCharSeq;
class PdfEngineStream;
class PdfImage;
class PdfPage;
class PdfPageSet;
class RegularFileReader;
class PdfSecurityHandler;
class PdfStream;

class PdfEngine : public PdfGraphicsDocument, public PdfWriteContext, public PdfStreamSource {
public:
    // Size of the output file stream's buffer.
    static constexpr size_t outputBufferSize = 102400;
    // The cross-reference table is written in pieces of about this size.
    static constexpr size_t xrefPieceBytes = 64 * 1024;
    // An encrypted stream of at least this many bytes, written by a flush, is encrypted on a
    // worker thread while the writer goes on with what follows it.
    static constexpr size_t parallelStreamMinimum = 64 * 1024;
    // The stream bytes and text that may wait for the workers at most; a larger stream is
    // encrypted by the writer itself.
    static constexpr size_t parallelBytesBound = 32 * 1024 * 1024;
    // Streams in the workers' hands at most (encrypted or not yet written), and so the most
    // workers worth having: the writer's thread, reading the pages, is the bottleneck beyond,
    // and more would only let a long batch's rare bursts raise its peak memory above a short
    // batch's.
    static constexpr unsigned maxParallelJobs = 3;

    // content: the bytes of a PDF file to read, or "" for a new document; the tokenizer
    // holds them.
    explicit PdfEngine(std::string content = std::string());
    // An existing file to read, whose bytes are taken from it as they are needed.
    explicit PdfEngine(std::unique_ptr<RegularFileReader> file);
    ~PdfEngine() override;
    PdfEngine(const PdfEngine&) = delete;
    PdfEngine& operator=(const PdfEngine&) = delete;

    // ---- Document and object table ----

    // Starts a new document: pages root (1), catalog (2), the /CalRGB colour space (3).
    int32_t newDocument(uint32_t unused = 0);
    // Stores the object under the next number; the reference belongs to the caller.
    std::unique_ptr<PdfEngineRef> addObject(std::unique_ptr<PdfElem> obj) override;
    // Reserves the next number for an object given later with setObject.
    std::unique_ptr<PdfEngineRef> newReference() override;
    // Stores the object under a number reserved by newReference; returns ref. Throws for
    // a number that was never given out or whose object was written already.
    PdfEngineRef* setObject(std::unique_ptr<PdfElem> obj, PdfEngineRef* ref) override;
    // The stored object, or null (free, reserved, written, or out of range).
    PdfElem* getObject(int32_t number) const override;
    // The value itself, the object a document's reference points at, or null.
    static PdfElem* getPdfObject(PdfElem* value);
    static const PdfElem* getPdfObject(const PdfElem* value);
    // Stores the page under the next number and makes it the last kid of the pages
    // root; the returned reference belongs to the root's /Kids.
    PdfEngineRef* appendPage(std::unique_ptr<PdfFrame> page);

    // Makes the /Pages node, taken over and stored under ref (a number given out and not yet
    // written), the document's pages root: the catalog's /Pages names it and it stays until
    // the end of the document. The previous root goes (its number then holds no object);
    // throws when it holds pages, which the new tree would lose.
    void setPagesRoot(std::unique_ptr<PdfFrame> root, const PdfEngineRef& ref);

    // Puts the value under the name in the default colour spaces; null removes it.
    void setDefaultColorSpace(const PdfIdentifier& name, std::unique_ptr<PdfElem> value);

    PdfFrame* getTrailer() const { return trailer.get(); }
    PdfFrame* getCatalog() const { return catalog; }
    PdfFrame* getPagesRoot() const { return pagesRoot; }
    PdfFrame* getDefaultColorSpaces() const { return defaultColorSpaces.get(); }
    // The number the next stored object receives.
    int32_t getNextNumber() const { return nextNumber; }
    char getVersion() const { return version; }

    // Deletes every object still in the table, the trailer and the handler.
    int32_t releaseObjects();

    // ---- Set-up: conformance, output intent, permissions, encryption ----

    int32_t setConformanceA();
    // 0 plain ("1.4", "1.6", "1.7"), 3 PDF/A level A ("a"), 4 PDF/A level B ("b"),
    // -1 anything else ("" included).
    int32_t getConformance() const;
    // Either level of PDF/A.
    bool isPdfA() const {
        const int32_t code = getConformance();
        return code == 3 || code == 4;
    }
    // The output intent with the ICC profile at the path: 0 done, 2 failed with a
    // message text, 1 failed otherwise; on failure nothing is stored.
    int32_t setOutputIntent(const std::u16string& iccPath);
    void setPermissions(bool print, bool printHighQuality, bool modify, bool assemble, bool copy,
                        bool extract, bool reservedBits, bool annotate, bool fillIn, bool fillIn2);
    int32_t getPermissions() const { return permissions; }
    // Attaches a security handler for the revision in flags (its low three bits; 8 leaves
    // the metadata in the clear). Throws a message text when the handler cannot be set
    // up: a document asked to be encrypted is never written in the clear.
    void setEncryption(int32_t flags, std::vector<unsigned char> userPassword,
                       std::vector<unsigned char> ownerPassword, const std::string& userText,
                       const std::string& ownerText);
    void setEncryption(int32_t flags, std::vector<unsigned char> userPassword,
                       std::vector<unsigned char> ownerPassword, const std::u16string& userText,
                       const std::u16string& ownerText);
    PdfSecurityHandler* getEncryption() const { return handler.get(); }
    // The method texts of the revisions available, each followed by "%".
    void getEncryptionMethods(std::string& out) const;

    // ---- Page resources ----

    // The registry of the page being built, or null. The page builders install a new one
    // for every page; the flush discards it.
    PageResources* getCurrentPageResources() const { return currentResources.get(); }
    void setCurrentPageResources(std::shared_ptr<PageResources> resources);
    // The same registry, shared with the content builder.
    std::shared_ptr<PdfContentResources> getContentResources() const override {
        return currentResources;
    }

    // ---- Fonts ----

    // Takes over the record of a font the document uses and returns it. The end of the
    // document has every record write its font, in the order the records were added.
    DocumentFont* addFontRecord(std::unique_ptr<DocumentFont> record);
    const std::vector<std::unique_ptr<DocumentFont>>& getFontRecords() const { return fontRecords; }

    // ---- Document resource registries (PdfEngine_registries.cpp) ----
    //
    // Each shared resource of a document gets one name and one object: fonts F0, F1, ...,
    // tiling and shading patterns P0, P1, ... (one counter), spot and pattern colour spaces
    // CS0, CS1, ... (one counter), shadings Sh1, Sh2, ..., graphics states GS1, GS2, ....
    // Records live as long as the document; newDocument starts them afresh. The registries
    // know an object by its resource key, never by an address that a later object may reuse;
    // a font's record holds a share of it, so its address stays its own.

    // The record of a font, made the first time: the name F and the font counter, a reserved
    // reference (the font is written under it at the end of the document). Null for a font of
    // kind 4.
    DocumentFont* getFontInfo(DocumentFontSource& font);
    // The same for a font as the content builder passes it: it must be a font of the font
    // layer.
    PdfGraphicsFontRecord* getFontInfo(PdfGraphicsFont& font) override;
    // The record of a spot colour space, made the first time: the name CS and the colour-space
    // counter, a reserved reference, and the space's Separation array stored under it.
    PdfColorSpaceDetails* getColorSpace(const PdfColorSpot* spot) override;
    // The name of a tiling pattern, made the first time: P and the pattern counter.
    const PdfIdentifier& getPatternName(const PdfResourceKey& pattern) override;
    // The record of [/Pattern base] for the colour's kind: one per document for RGB, gray and
    // CMYK, one per spot colour space ([/Pattern n 0 R], n its Separation array); made with a
    // new CS name and stored the first time. Pattern kinds and unknown kinds throw.
    PdfColorSpaceDetails* addSimplePatternColorspace(const ColorOneRaw* color) override;
    // CS and the colour-space counter, which goes up by one.
    PdfIdentifier newColorSpaceName();
    // The first time: Sh and the number of shadings registered, the shading stored. A shading
    // of another document throws.
    void registerShading(PdfShading& shading) override;
    // The first time: P and the pattern counter, the pattern stored with its shading.
    void registerShadingPattern(PdfShadingPattern& pattern) override;
    // Parameters met the first time are stored and named GS and the number of parameter
    // dictionaries registered so far plus one; parameters equal to registered ones (the same
    // entries) are dropped and get that registration's name and reference.
    PdfNamedReference getExtGState(std::unique_ptr<PdfFrame> params) override;
    // The first time: Fm and the form counter, kept for the form's object number (so its
    // duplicates share it); 0. A form of another document throws.
    int32_t registerTemplate(const PdfTemplate& form, int32_t flag) override;
    const PdfIdentifier& getTemplateName(const PdfTemplate& form) override;

    // ---- Forms and pattern cells being built (PdfEngine_registries.cpp) ----
    //
    // Each is stored when its builder goes or, at the latest, when the document ends
    // (endDocument, writeDocument), in the order they were made; a failure to store one fails
    // the end of the document. newDocument, releaseObjects and the document's end let go of
    // them all.

    std::shared_ptr<PdfContentResources> newContentResources() const override;
    uint64_t addPendingForm(PdfTemplate& form) override;
    void endPendingForm(uint64_t ticket, const char* failure) noexcept override;
    // The forms and pattern cells still being built.
    size_t getPendingForms() const { return pendingForms.size(); }

    // ---- Page builders ----

    // One image file centred on a new A4 page, or on a page of width by height points,
    // scaled down to fit within the margins mx and my; the page is written at once.
    // 1 when the output is good afterwards, 0 when not. The image's failures propagate as
    // their message texts, before anything is added to the document.
    int32_t addImagePage(const std::u16string& path, int32_t mx, int32_t my);
    int32_t addImagePage2(const std::u16string& path, int32_t mx, int32_t my, int32_t width,
                          int32_t height);
    // The same with the image made beforehand; its data moves into the page's XObject.
    int32_t addImagePage(PdfImage&& image, int32_t mx, int32_t my);
    int32_t addImagePage2(PdfImage&& image, int32_t mx, int32_t my, int32_t width, int32_t height);
    // One line of text on a new A4 page, left in the table for the next write; 0. The
    // first names font F1 without declaring it; the second declares fontName as the font
    // passed in, which the page's font dictionary takes over.
    int32_t addTextPage(std::string text);
    int32_t addTextPage2(std::string text, std::unique_ptr<PdfElem> font,
                         const std::string& fontName, int32_t x, int32_t y, int32_t size);

    // ---- Page list (PdfEngine_pages.cpp; PdfPagesTree builds a balanced tree on it) ----

    // A new page of width by height points, with a new registry of its own, appended to the
    // pages root as the page after the current one, which it becomes; a number that
    // getPageReference reserved for that page is the page's. The page stays in the table
    // until a flush. Throws without a document, or when that page number holds a page.
    PdfPage* newPage(int32_t width, int32_t height);
    // The reference of page n (from 1), a number reserved for it the first time; owned by the
    // page list. Throws for n below 1.
    PdfEngineRef* getPageReference(int32_t n);
    PdfEngineRef* getCurrentPageReference() { return getPageReference(currentPage); }
    // The current page number: 0 before the first page.
    int32_t getCurrentPageNumber() const { return currentPage; }
    // Throws for n below 1.
    void setCurrentPageNumber(int32_t n);
    // Stores the page under the current page's reference and returns it; throws when that
    // page number holds a page already.
    PdfEngineRef* placeCurrentPage(std::unique_ptr<PdfFrame> page);
    // The builder's text as the current page's content stream (stored at once), and the
    // resources of the builder's registry (the current page's, as a builder made after newPage
    // shares) as its /Resources. Given again, the page keeps the resources it has: the registry
    // handed them over the first time. The page must not be written yet.
    void addContents(PdfCharSeq& builder);
    // /UserUnit of the current page, which must not be written yet.
    void setUserUnit(double unit);

    // ---- Writer ----

    // Opens the output file and writes the header. Each returns false when the output is
    // not good or anything failed inside. The file is written under a temporary name in the
    // destination's folder (ReplacementFile).
    bool beginDocument(const std::u16string& path);
    // Writes every finished object (all but the pages root and the catalog) and frees it.
    bool flushObjects();
    // Writes the end of the document (the fonts, the remaining objects, the
    // cross-reference table, the trailer), closes the file and renames it to the destination;
    // after a failed write the file is removed instead, and whatever stood at the destination
    // stays. A font that cannot be written fails it: the file then has no cross-reference
    // table.
    bool endDocument();
    // The file the document is being written to until endDocument puts it in place (a
    // temporary name beside the destination), else "".
    const std::string& getTemporaryPath() const { return output.temporaryPath(); }
    // Drops the file being written, unfinished: the destination stays as it was. False when
    // no file was open.
    bool discardOutput();
    // Writes the whole document to a file of its own in one pass: "" when done, else the
    // text that was being assembled when it stopped (the file is then not written, and a file
    // that stood at the path stays as it was).
    std::string writeDocument(const std::u16string& path);
    // Appends the 20-byte in-use entry of the cross-reference table for the offset;
    // throws for an offset that ten digits cannot hold.
    static void appendXrefEntry(std::string& out, uint64_t offset);

    // ---- What values see while they write themselves ----

    // Whether a security handler is attached: every string and stream is encrypted under the
    // key of the object being written.
    bool encryptsObjects() const override { return handler != nullptr; }
    std::string encryptString(const std::string& bytes) override;
    uint64_t encryptedSize(uint64_t n) const override;
    // Appends the data to out (the streamed writer's frames hand their values a context of
    // their own, which sends it to the file).
    uint64_t appendStreamData(std::string& out, std::string_view data, bool encrypt) override;
    // Worker threads for large encrypted streams: -1 (the default) one less than the processor
    // has cores, up to maxParallelJobs; 0 none, every stream encrypted in turn by the writer.
    void setEncryptionWorkers(int32_t count) { encryptionWorkers = count; }

    // ---- Reader (PdfEngine_reader.cpp) ----

    // Object numbers of a file read are below this bound (the limit of the format).
    static constexpr int32_t maxObjectNumber = 8388607;
    // Arrays and dictionaries nested deeper than this are refused.
    static constexpr int32_t maxNesting = 500;

    // Loads the file given to the constructor: the cross-reference sections, every object in
    // use, the catalog, the pages root and the page list. 0 when the whole document was read;
    // otherwise 1, getReadFailure tells why, and the engine keeps what was read so far.
    int32_t readDocument();
    // The message text of the failure that stopped or spoilt the last readDocument, or null.
    const char* getReadFailure() const { return readFailure; }
    // How many objects in use the cross-reference data places inside object streams, which
    // the reader does not load.
    int32_t getCompressedObjectCount() const { return compressedObjects; }
    // The page list of a document read, or null.
    PdfPageSet* getPageSet() const { return pageSet.get(); }

    // Steps of readDocument, each throwing a message text on failure.
    // Follows "startxref" at the position to every cross-reference section; -1 when the
    // position holds no pointer.
    int32_t readXref();
    // The section at the position (a classic table, and the stream its /XRefStm names);
    // returns its trailer.
    std::unique_ptr<PdfFrame> readXrefSection();
    // The uncompressed cross-reference stream at the offset (and those its /Prev names);
    // false when no cross-reference stream stands there.
    bool readXrefStream(int32_t offset);
    // The next value at the position, owned by the caller.
    std::unique_ptr<PdfElem> readObject();
    std::unique_ptr<PdfFrame> readDictionary();
    std::unique_ptr<PdfArr> readArray();
    // Every object in use that is not inside an object stream, into the object table.
    void readDocObj();
    // The catalog, the pages root and the page list.
    int32_t readCatalog();
    // The stream's length from its /Length, resolved when it is a reference.
    void applyStreamLength(PdfEngineStream& stream);

    // The data of a stream read from this document's file (as many bytes as its length,
    // fewer at the end of the file), or its own data when it holds it in memory.
    std::string getStreamData(const PdfEngineStream& stream) override;
    // The object number and generation of an object's first line ("12 0 obj"), or null.
    static std::unique_ptr<std::pair<int32_t, int32_t>> parseObjectHeader(std::string text);
    // Writes the bytes to a new (or truncated) file: 0 done, 1 the file cannot be written.
    static int32_t writeStringToFile(const std::string& data, const std::u16string& path);

private:
    // The streamed writer's frame of one object, as its values see it (PdfEngine_writer.cpp).
    class FileFrame;

    // The reader's values, with the depth of the arrays and dictionaries around them.
    std::unique_ptr<PdfElem> readObject(int32_t depth);
    std::unique_ptr<PdfFrame> readDictionary(int32_t depth);
    std::unique_ptr<PdfArr> readArray(int32_t depth);
    // Grows the cross-reference entries to hold the object numbers below end.
    void growEntries(int64_t end);
    // Stores an entry for object k unless a newer section set it already; true when stored.
    bool setEntry(int64_t k, int32_t first, int32_t second);
    // Keeps the first failure of a read.
    void noteReadFailure(const char* message);

    // The current page in the table, or a throw of the failure text.
    PdfFrame* currentPageObject(const char* failure);
    // appendPage, storing the page under reserved when given.
    PdfEngineRef* attachPage(std::unique_ptr<PdfFrame> page, PdfEngineRef* reserved);

    // Grows the table so that the next number has a slot.
    void reserveSlot();
    // The next number, counted in the trailer's /Size.
    int32_t takeNumber();
    // Starts the registries afresh for a new document (PdfEngine_registries.cpp).
    void resetRegistries();
    // Stores every form still being built, then throws the first failure to store one, also
    // one of a builder gone before.
    void storePendingForms();
    // Lets go of every form still being built, unstored.
    void releasePendingForms() noexcept;

    // A new, initialised handler for the flags; throws when there is none.
    void attachHandler(int32_t flags);
    // The profile stream of the output intent (throws a message text when it cannot be
    // made).
    std::unique_ptr<PdfStream> makeOutputProfile(const std::u16string& iccPath);
    // The XMP packet of a PDF/A document, "" when none is made.
    std::u16string makeXmpPacket(const PdfElem* info, int32_t conformanceCode);

    // Steps of the writers.
    void writeText();
    // Bytes for the file, after everything queued for it; counted.
    void writeBytes(const char* data, size_t count);
    // The data of a stream being written, encrypted when asked, behind the text in out; with
    // toFile, the text and then the data go to the file instead (a large encrypted stream of a
    // flush through a worker), without a copy of the whole.
    uint64_t putStreamData(std::string& out, std::string_view data, bool encrypt, bool toFile);
    // Hands the stream's encryption to a worker; false when it stays with the writer.
    bool queueStream(std::string_view data, PdfSecurityHandler* handler, uint64_t expected);
    // Writes every queued piece (waiting for the workers) and joins the workers.
    void finishQueue();
    // "N 0 obj", the object's text as it writes itself through the context, "endobj", into
    // the text buffer.
    void appendObject(int32_t number, const PdfElem& obj, PdfWriteContext& context);
    // A streamed frame: LF, the offset recorded, then the object.
    void writeFrame(int32_t number, const PdfElem& obj);
    // Has every font record write its font, subset unless the document is PDF/A (which
    // embeds whole fonts); with setSubsetFirst each record is set to subsetting beforehand.
    void embedFonts(bool setSubsetFirst);
    void endSecurity();
    void endPdfA(int32_t xmpConformanceCode);
    void appendHeader();
    void appendXrefAndTrailer(uint64_t xrefOffset);
    // The file is made under a temporary name beside the destination; false when it cannot be.
    static bool openOutput(ReplacementFile& file, const std::u16string& path);

    std::unique_ptr<PdfFrame> trailer;
    PdfFrame* catalog = nullptr;
    PdfFrame* pagesRoot = nullptr;

    // Renamed into place by endDocument; a document destroyed unfinished leaves it there as it
    // is.
    ReplacementFile output{outputBufferSize};
    uint64_t bytesWritten = 0;
    std::vector<uint64_t> objectOffsets;
    std::string textBuffer;
    char version = '7';
    std::string conformance;
    PdfCharContentAnalyzer tokenizer;

    std::vector<std::unique_ptr<PdfElem>> objects;
    // Every slot below it is empty: a flush starts its scan there.
    size_t flushFrom = 0;
    int32_t permissions = 0;
    std::unique_ptr<PdfSecurityHandler> handler;
    int32_t nextNumber = 0;

    std::shared_ptr<PageResources> currentResources;
    // The page list, by page number from 1: a reference (null: none reserved yet) and whether
    // a page was stored under it. Only the numbers asked for have an entry: a reference handed
    // out for a far page number takes no room for the numbers before it.
    struct PageEntry {
        std::unique_ptr<PdfEngineRef> ref;
        bool placed = false;
    };
    std::map<int32_t, PageEntry> pageList;
    int32_t currentPage = 0;
    // Records whose fonts are to be written, and those written by writeDocument, which are
    // kept for whoever still refers to them.
    std::vector<std::unique_ptr<DocumentFont>> fontRecords;
    std::vector<std::unique_ptr<DocumentFont>> writtenFontRecords;
    // The registries, by resource key (a font by its address, which its record keeps alive).
    std::map<const DocumentFontSource*, DocumentFont*> fontInfos;
    int32_t fontCounter = 0;
    std::map<uint64_t, PdfIdentifier> patternNames;
    int32_t patternCounter = 0;
    std::map<uint64_t, std::unique_ptr<PdfColorSpaceDetails>> spotColorSpaces;
    // The pattern colour spaces of RGB, gray and CMYK, and of each spot colour space's record.
    std::array<std::unique_ptr<PdfColorSpaceDetails>, 3> simplePatternColorSpaces;
    std::map<const PdfColorSpaceDetails*, std::unique_ptr<PdfColorSpaceDetails>>
        spotPatternColorSpaces;
    int32_t colorSpaceCounter = 0;
    std::set<uint64_t> shadings;
    std::set<uint64_t> shadingPatterns;
    // Parameter dictionaries by their written entries.
    std::map<std::string, PdfNamedReference> extGStates;
    // Form names by object number.
    std::map<int32_t, PdfIdentifier> templateNames;
    int32_t templateCounter = 0;
    // The forms being built by ticket, in the order they were made; the first failure to
    // store one.
    std::map<uint64_t, PdfTemplate*> pendingForms;
    uint64_t lastFormTicket = 0;
    const char* formFailure = nullptr;
    std::unique_ptr<PdfFrame> defaultColorSpaces;

    int32_t encryptionWorkers = -1;
    // A flush is writing: large encrypted streams may go to the workers (never in the end
    // pass, after which no worker may remain).
    bool flushing = false;
    // The reader's state: two entries per object number (the offset, -1 for a free object, or
    // the index in its object stream; 0 or the object stream's number), the streams read,
    // the number and generation of the object being read, the offsets of the sections read.
    std::vector<int32_t> xrefEntries;
    std::vector<PdfEngineStream*> streamsRead;
    int32_t readNumber = 0;
    int32_t readGeneration = 0;
    std::set<int32_t> sectionsRead;
    // The numbers that the classic table of the section being read marks free, left open for
    // the cross-reference stream its /XRefStm names.
    std::vector<int64_t> tableFrees;
    int32_t compressedObjects = 0;
    const char* readFailure = nullptr;
    std::unique_ptr<PdfPageSet> pageSet;

    // Last: its workers are joined before anything they could reach goes.
    std::unique_ptr<OutputQueue> outputQueue;
};
