/*
 * Gives each PDF value a kind code, a stored text and default behaviour built on that text. A leaf
 * only has to set its text, because write() appends it; containers override write(). Copies are
 * made through clone(), which relies on the doClone() of the actual class.
 */
#include "pdf/objects/PdfElem.h"

#include <typeinfo>

PdfElem::PdfElem() : kind(kindNull) {}

PdfElem::PdfElem(int32_t k) : kind(k) {}

// A null pointer becomes an empty text, since a std::string must not be built from null.
PdfElem::PdfElem(int32_t k, const char* t) : kind(k), text(t != nullptr ? t : "") {}

PdfElem::PdfElem(int32_t k, const std::string* t) : kind(k), text(t != nullptr ? *t : "") {}

PdfElem::PdfElem(const PdfElem& other) = default;

PdfElem::~PdfElem() = default;

void PdfElem::write(std::string* out, PdfWriteContext*) const {
    if (out != nullptr)
        out->append(text);
}

std::string PdfElem::toString() const {
    return text;
}

size_t PdfElem::length() const {
    return toString().size();
}

const std::string& PdfElem::getText() const {
    return text;
}

std::unique_ptr<PdfElem> PdfElem::clone() const {
    std::unique_ptr<PdfElem> copy = doClone();
    // A class without its own doClone would be sliced to its base here.
    if (copy == nullptr || typeid(*copy) != typeid(*this))
        throw "PdfElem::clone ::: value class cannot be copied";
    return copy;
}

std::unique_ptr<PdfElem> PdfElem::doClone() const {
    return std::make_unique<PdfElem>(*this);
}

bool PdfElem::needsBlankBefore(int32_t k) {
    // These four forms open with (, /, [ or <<, so a key and a string can touch.
    return !(k == kindString || k == kindName || k == kindArray || k == kindDict);
}
