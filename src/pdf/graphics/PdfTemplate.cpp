/*
 * Collects content for a form XObject and delivers it to the document once. A template made for a
 * document reserves its reference at once and registers as pending; the ticket it receives stays
 * non-zero while the form is still owed. writeObject or the destructor builds the stream from the
 * content, box, matrix and resources, stores it under that reference and gives the ticket back.
 * Content added after that does not reach the stored form.
 */
#include "pdf/graphics/PdfTemplate.h"

#include "pdf/graphics/PdfContentResources.h"
#include "pdf/graphics/PdfGraphicsDocument.h"
#include "pdf/objects/PdfArr.h"
#include "pdf/objects/PdfEngineRef.h"
#include "pdf/objects/PdfNames.h"
#include "pdf/objects/PdfNumber.h"
#include "pdf/objects/PdfRectangle.h"
#include "pdf/objects/PdfResources.h"
#include "pdf/objects/PdfStream.h"

#include <cmath>
#include <utility>

PdfTemplate::PdfTemplate(PdfGraphicsDocument* engine) : PdfTemplate(engine, kindTemplate) {}

PdfTemplate::PdfTemplate(PdfGraphicsDocument* e, int32_t k)
    : PdfCharSeq(e, e != nullptr ? e->newContentResources() : nullptr), kind(k), made(e),
      boundingBox(std::make_unique<BorderRect>(0.0, 0.0)) {
    if (e == nullptr)
        return;
    // Reserved now so that other content can refer to the form while it is still being filled.
    reference = e->newReference();
    pendingTicket = e->addPendingForm(*this);
}

// A duplicate shares the original's resources and has the same reference, but gets its own copies
// of box and matrix. The original's content is not copied, and no pending form is registered for
// it.
PdfTemplate::PdfTemplate(DuplicateOf of, int32_t k)
    : PdfCharSeq(of.original.getEngine(), of.original.sharedResources()), kind(k),
      made(of.original.made), boundingBox(std::make_unique<BorderRect>(*of.original.boundingBox)) {
    if (of.original.reference != nullptr)
        reference = std::make_unique<PdfEngineRef>(*of.original.reference);
    if (of.original.matrix != nullptr)
        matrix = std::make_unique<PdfArr>(*of.original.matrix);
}

// A form that was not written explicitly is stored here, so destroying the template is enough to
// deliver it.
PdfTemplate::~PdfTemplate() {
    storeAndRelease();
}

std::unique_ptr<PdfTemplate> PdfTemplate::createTemplate(PdfGraphicsDocument* engine, double width,
                                                         double height, int32_t flag) {
    if (engine == nullptr)
        throw "PdfTemplate::createTemplate ::: no document";
    auto form = std::make_unique<PdfTemplate>(engine);
    form->setWidth(width);
    form->setHeight(height);
    engine->registerTemplate(*form, flag);
    return form;
}

// Also moves the left edge to 0: after a box from 10 to 50, a width of 200 gives 0 to 200.
// setHeight does the same with the bottom edge.
void PdfTemplate::setWidth(double width) {
    boundingBox->setLeft(0.0);
    boundingBox->setRight(width);
}

void PdfTemplate::setHeight(double height) {
    boundingBox->setBottom(0.0);
    boundingBox->setTop(height);
}

// Null keeps the present box, so makeObject can read it without a check.
void PdfTemplate::setBoundingBox(std::unique_ptr<BorderRect> box) {
    if (box != nullptr)
        boundingBox = std::move(box);
}

void PdfTemplate::setMatrix(double a, double b, double c, double d, double e, double f) {
    const double values[] = {a, b, c, d, e, f};
    // Built aside and moved in at the end, so a value that is not finite leaves the former matrix
    // in place.
    auto numbers = std::make_unique<PdfArr>();
    for (double v : values) {
        if (!std::isfinite(v))
            throw "PdfTemplate::setMatrix ::: the matrix should hold numbers";
        numbers->add(std::make_unique<PdfNumber>(v));
    }
    matrix = std::move(numbers);
}

std::unique_ptr<PdfResources> PdfTemplate::getResources() {
    if (sharedResources() == nullptr)
        throw "PdfTemplate::getResources ::: the template has no resources";
    return sharedResources()->createResources();
}

// Opens a marked-content section that endVariableText must close; the two calls have to be paired.
void PdfTemplate::beginVariableText() {
    addContent("/Tx BMC ");
}

void PdfTemplate::endVariableText() {
    addContent("EMC ");
}

std::unique_ptr<PdfTemplate> PdfTemplate::getDuplicate() const {
    return std::unique_ptr<PdfTemplate>(new PdfTemplate(DuplicateOf{*this}, kindTemplate));
}

std::unique_ptr<PdfStream> PdfTemplate::makeObject() {
    auto form = std::make_unique<PdfStream>(getContent());
    form->set(PdfNames::Type, std::make_unique<PdfIdentifier>(PdfNames::XObject));
    form->set(PdfNames::Subtype, std::make_unique<PdfIdentifier>("Form", true));
    form->set(PdfNames::BBox,
              std::make_unique<PdfRectangle>(boundingBox->getLeft(), boundingBox->getBottom(),
                                             boundingBox->getRight(), boundingBox->getTop(), 0));
    if (matrix != nullptr)
        form->set(PdfNames::Matrix, std::make_unique<PdfArr>(*matrix));
    form->set(PdfNames::Resources, getResources());
    // Compression comes last, after the content and all entries are in place.
    form->zip();
    return form;
}

void PdfTemplate::writeObject() {
    if (pendingTicket == 0)
        return;
    // A failure leaves the template to be stored again when it goes or the document ends.
    getEngine()->setObject(makeObject(), reference.get());
    stored = true;
    endPending(nullptr);
}

// The destructor's way to store. Unlike writeObject it lets no exception out, but passes the
// failure text to the document, and it gives the ticket back even on failure, so there is no
// second try.
void PdfTemplate::storeAndRelease() noexcept {
    if (pendingTicket == 0)
        return;
    const char* failure = nullptr;
    try {
        getEngine()->setObject(makeObject(), reference.get());
        stored = true;
    } catch (const char* text) {
        failure = text;
    } catch (...) {
        failure = "PdfTemplate::writeObject ::: the form cannot be stored";
    }
    endPending(failure);
}

void PdfTemplate::endPending(const char* failure) noexcept {
    const uint64_t ticket = pendingTicket;
    // Cleared before the document is told, so a call that came back into this template would find
    // nothing pending.
    pendingTicket = 0;
    getEngine()->endPendingForm(ticket, failure);
}

// Forgets the ticket without calling the document. The destructor then finds nothing pending and
// leaves the engine alone.
void PdfTemplate::releaseDocument() {
    pendingTicket = 0;
}
