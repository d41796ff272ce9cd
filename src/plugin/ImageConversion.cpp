#include "plugin/ImageConversion.h"

#include "pdf/document/PdfEngine.h"
#include "plugin/OrvalisPdfEngine.h"

bool convertImages(const ImageConversion& c, const ConversionProgress& progress) {
    bool complete = true;
    {
        OrvalisPdfEngine facade;
        if (facade.openDocument(c.destination) != 1)
            return false;
        if (c.encryptionWorkers >= 0 && facade.getEngine() != nullptr)
            facade.getEngine()->setEncryptionWorkers(c.encryptionWorkers);
        // A document without the PDF/A or the encryption asked for is not kept.
        if (!c.options.apply(facade)) {
            facade.discardDocument();
            return false;
        }
        const bool sized = c.pageWidth > 0 && c.pageHeight > 0;
        const uint64_t n = c.sources.size();
        for (uint64_t i = 0; i < n; ++i) {
            const std::u16string& path = c.sources[i];
            const int32_t r = sized
                                  ? facade.addImagePageSized(path, 0, 0, c.pageWidth, c.pageHeight)
                                  : facade.addImagePage(path, 0, 0);
            if (r != 1)
                complete = false;
            // Cancelled: the file keeps what was written so far.
            if (!progress(static_cast<int32_t>((i + 1) * 80 / n + 10)))
                return false;
        }
        if (facade.setDocumentInfo(u"", c.author, c.subject, c.keywords, u"Orvalis") != 0)
            complete = false;
        if (facade.closeDocument() != 1)
            complete = false;
    }
    return progress(100) && complete;
}
