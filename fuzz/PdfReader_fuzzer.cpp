// libFuzzer target for the reader of existing PDF files and the rewrite that encrypts them.
// The input is read by a document from memory and by one from a file (through the tokenizer's
// window): both must come to the same result and failure text, and a document read whole must
// hold a catalog, a pages root and a page list whose every page has a dictionary with a
// /MediaBox. Then the conversion facade encrypts the file (the method drawn from the input)
// into a scratch folder in memory: a success must be a file that reads back whole with the
// same number of pages and an /Encrypt dictionary; a failure must come with a message text and
// leave nothing behind. A crash, a hang, a sanitizer report or a broken promise is a finding.
#include "pdf/document/PdfEngine.h"
#include "pdf/objects/PdfFrame.h"
#include "pdf/objects/PdfNames.h"
#include "pdf/objects/PdfNumber.h"
#include "pdf/reader/PdfPageSet.h"
#include "platform/RegularFile.h"
#include "plugin/OrvalisPdfEngine.h"
#include "util/StringUtil.h"

#include "ScratchFolder.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Documents with more object numbers are not rewritten: the new file's cross-reference table
// alone would take 20 bytes a number, and the fuzzer's time is better spent elsewhere.
constexpr int32_t kRewrittenNumbers = 100000;
// Pages looked at one by one, at most.
constexpr int32_t kCheckedPages = 2000;

void check(bool ok) {
    if (!ok)
        std::abort();
}

// In memory where the system has a tmpfs for it.
const std::string scratch =
    makeScratchFolder(fs::is_directory("/dev/shm") ? "/dev/shm/qel_reader_fuzz.XXXXXX"
                                                   : "/tmp/qel_reader_fuzz.XXXXXX");

const std::string source = scratch + "/in.pdf";

size_t filesInScratch() {
    size_t n = 0;
    std::error_code ec;
    for (auto it = fs::directory_iterator(scratch, ec); !ec && it != fs::directory_iterator();
         it.increment(ec))
        ++n;
    return n;
}

int32_t checkDocument(PdfEngine& e) {
    check(e.getTrailer() != nullptr && e.getCatalog() != nullptr && e.getPagesRoot() != nullptr);
    PdfPageSet* pages = e.getPageSet();
    check(pages != nullptr);
    const int32_t count = pages->getPageCount();
    const auto* rootCount = dynamic_cast<const PdfNumber*>(e.getPagesRoot()->get(PdfNames::Count));
    check(rootCount != nullptr && rootCount->intValue() == count);
    check(pages->getPageOrigRef(0) == nullptr && pages->getPageOrigRef(count + 1) == nullptr);
    for (int32_t n = 1; n <= count && n <= kCheckedPages; ++n) {
        const PdfFrame* page = pages->getPage(n);
        check(page != nullptr);
        const PdfElem* box = page->get(PdfNames::MediaBox);
        check(box != nullptr && !box->isNull());
    }
    return count;
}

bool writeSource(const uint8_t* bytes, size_t size) {
    std::ofstream out(source, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(size));
    out.close();
    return out.good();
}

std::unique_ptr<PdfEngine> engineOfFile(const std::string& path) {
    RegularFile::Stage stage;
    int error = 0;
    std::unique_ptr<RegularFileReader> file = RegularFileReader::open(path, stage, error);
    check(file != nullptr);
    return std::make_unique<PdfEngine>(std::move(file));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    PdfEngine memory(std::string(reinterpret_cast<const char*>(bytes), size));
    const int32_t result = memory.readDocument();
    check(result == 0 || result == 1);
    check((result == 0) == (memory.getReadFailure() == nullptr));
    const int32_t pages = result == 0 ? checkDocument(memory) : -1;

    check(writeSource(bytes, size));
    std::unique_ptr<PdfEngine> fromFile = engineOfFile(source);
    check(fromFile->readDocument() == result);
    if (result != 0)
        check(std::strcmp(fromFile->getReadFailure(), memory.getReadFailure()) == 0);
    else
        check(fromFile->getPageSet()->getPageCount() == pages);
    fromFile.reset();

    if (memory.getNextNumber() > kRewrittenNumbers)
        return 0;
    static const char* const methods[] = {"V2 (RC4 MD5)", "AESV2 (AES128 RC4 MD5)",
                                          "AESV3 (AES256 SHA256)"};
    const char* method = methods[size % 3];
    const std::u16string path = utf8ToWide(source);
    const std::string target = wideToUtf8(OrvalisPdfEngine::encryptedPathOf(path));
    OrvalisPdfEngine facade;
    const int32_t rewrite = facade.encryptExistingFile(path, method, u"owner", u"user");
    std::error_code ec;
    if (rewrite == 0) {
        check(result == 0 && memory.getCompressedObjectCount() == 0);
        check(facade.getLastFailure().empty() && fs::is_regular_file(target, ec));
        std::unique_ptr<PdfEngine> back = engineOfFile(target);
        check(back->readDocument() == 0);
        check(back->getPageSet()->getPageCount() == pages);
        const PdfElem* encrypt = back->getTrailer()->get(PdfNames::Encrypt);
        check(encrypt != nullptr && encrypt->isRef());
        fs::remove(target, ec);
    } else {
        // Only a message text; nothing written.
        check(rewrite == 2 && facade.getLastFailure().find("::") != std::string::npos);
        check(!fs::exists(target, ec));
    }
    check(filesInScratch() == 1);
    return 0;
}
