#include "plugin/ImageConversion.h"

#include "pdf/document/PdfEngine.h"
#include "plugin/OrvalisPdfEngine.h"
#include "plugin/PageWorkers.h"

#include <utility>

bool convertImages(const ImageConversion& c, const ConversionProgress& progress,
                   ConversionFailures* failures) {
    ConversionFailures local;
    ConversionFailures& failed = failures != nullptr ? *failures : local;
    failed = ConversionFailures();
    {
        OrvalisPdfEngine facade;
        if (facade.openDocument(c.destination) != 1) {
            failed.document = true;
            return false;
        }
        if (c.encryptionWorkers >= 0 && facade.getEngine() != nullptr)
            facade.getEngine()->setEncryptionWorkers(c.encryptionWorkers);
        // A document without the PDF/A or the encryption asked for is not kept.
        if (!c.options.apply(facade)) {
            facade.discardDocument();
            failed.document = true;
            return false;
        }
        const bool sized = c.pageWidth > 0 && c.pageHeight > 0;
        const uint64_t n = c.sources.size();
        // The pages in hand: one being made by each worker and one made ahead, besides the one
        // being written. Declared after the facade: its workers are joined first, on every
        // way out.
        const unsigned workers = c.pageWorkers >= 0 ? static_cast<unsigned>(c.pageWorkers)
                                                    : PageWorkers::defaultWorkers(n);
        PageWorkers pages(workers, size_t{workers} + 1);
        uint64_t handed = 0;
        for (uint64_t i = 0; i < n; ++i) {
            while (handed < n && pages.hasRoom())
                pages.add(c.sources[handed++]);
            PreparedPage page = pages.take();
            const int32_t r =
                sized ? facade.addImagePageSized(std::move(page), 0, 0, c.pageWidth, c.pageHeight)
                      : facade.addImagePage(std::move(page), 0, 0);
            if (r != 1)
                failed.pages.emplace_back(static_cast<size_t>(i), facade.getLastFailure());
            // Cancelled: the file keeps what was written so far.
            if (!progress(static_cast<int32_t>((i + 1) * 80 / n + 10)))
                return false;
        }
        if (facade.setDocumentInfo(u"", c.author, c.subject, c.keywords, u"Orvalis") != 0)
            failed.document = true;
        // A document of no page is one that readers refuse: when every page failed, none is
        // left. A list of no source still gives its empty document.
        const bool noPage = n > 0 && facade.getPagesWritten() == 0;
        if ((noPage ? facade.discardDocument() : facade.closeDocument()) != 1)
            failed.document = true;
    }
    return progress(100) && !failed.document && failed.pages.empty();
}
