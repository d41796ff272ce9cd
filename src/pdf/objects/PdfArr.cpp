/*
 * Keeps an ordered list of owned PDF values and writes them as array syntax. Elements come in
 * through the constructors, add() and replace(), and leave with their ownership through remove()
 * and replace(), while at() only lends a pointer. A slot may hold null, so code that walks the
 * list has to test for it before using the element.
 */
#include "pdf/objects/PdfArr.h"

#include "pdf/objects/PdfNames.h"
#include "pdf/objects/PdfNumber.h"
#include "pdf/objects/PdfRef.h"

PdfArr::PdfArr() : PdfElem(kindArray) {}

PdfArr::PdfArr(std::unique_ptr<PdfElem> element) : PdfElem(kindArray) {
    elements.push_back(std::move(element));
}

PdfArr::PdfArr(const std::vector<int32_t>& values) : PdfElem(kindArray) {
    elements.reserve(values.size());
    for (int32_t v : values)
        elements.push_back(std::make_unique<PdfNumber>(v));
}

PdfArr::PdfArr(const std::vector<float>& values) : PdfElem(kindArray) {
    elements.reserve(values.size());
    for (float v : values)
        elements.push_back(std::make_unique<PdfNumber>(v));
}

// The base copy takes kind and text. The elements are cloned one by one, and an empty slot stays
// empty so that indexes match the source.
PdfArr::PdfArr(const PdfArr& other) : PdfElem(other) {
    elements.reserve(other.elements.size());
    for (const auto& e : other.elements)
        elements.push_back(e != nullptr ? e->clone() : nullptr);
}

PdfArr::~PdfArr() = default;

void PdfArr::write(std::string* out, PdfWriteContext* engine) const {
    if (out == nullptr)
        return;
    out->push_back('[');
    bool first = true;
    for (const auto& slot : elements) {
        // The shared null object stands in for an empty slot, so the blank rule and the writing
        // below need no special case.
        const PdfElem& e =
            slot != nullptr ? *slot : static_cast<const PdfElem&>(PdfNames::sharedNull);
        // The numbers 1 and 2, the name A and the number 3 come out as [1 2/A 3]: the slash
        // already separates the name, but two numbers would run together.
        if (!first && needsBlankBefore(e.getKind()))
            out->push_back(' ');
        e.write(out, engine);
        first = false;
    }
    out->push_back(']');
}

std::string PdfArr::toString() const {
    std::string s = "[";
    for (size_t i = 0; i < elements.size(); ++i) {
        if (i > 0)
            s += ", ";
        s += elements[i] != nullptr ? elements[i]->toString() : PdfNames::nullText;
    }
    return s + "]";
}

bool PdfArr::add(std::unique_ptr<PdfElem> element) {
    elements.push_back(std::move(element));
    return true;
}

bool PdfArr::add(const std::vector<int32_t>& values) {
    for (int32_t v : values)
        elements.push_back(std::make_unique<PdfNumber>(v));
    return true;
}

// A null argument gives false even when the array has empty slots, since those are never compared.
bool PdfArr::contains(const PdfElem* element) const {
    if (element == nullptr)
        return false;
    // Ready-made text shares kindRef with real references, so the kind alone does not tell them
    // apart. The cast does, and a reference never matches such a text.
    const auto* ref = dynamic_cast<const PdfRef*>(element);
    for (const auto& e : elements) {
        if (e == nullptr || e->getKind() != element->getKind())
            continue;
        const auto* eRef = dynamic_cast<const PdfRef*>(e.get());
        if (ref != nullptr || eRef != nullptr) {
            // The generation is not compared.
            if (ref != nullptr && eRef != nullptr &&
                ref->getObjectNumber() == eRef->getObjectNumber())
                return true;
            continue;
        }
        if (e->getText() == element->getText())
            return true;
    }
    return false;
}

PdfElem* PdfArr::at(size_t index) const {
    // Throws a string literal, so a handler must catch const char*; one for std::exception would
    // not see it.
    if (index >= elements.size())
        throw "PdfArr::at ::: index out of range";
    return elements[index].get();
}

std::unique_ptr<PdfElem> PdfArr::remove(size_t index) {
    if (index >= elements.size())
        throw "PdfArr::remove ::: index out of range";
    // Moved out before the erase, which would otherwise destroy the element. Later elements move
    // down by one index.
    std::unique_ptr<PdfElem> e = std::move(elements[index]);
    elements.erase(elements.begin() + static_cast<std::ptrdiff_t>(index));
    return e;
}

std::unique_ptr<PdfElem> PdfArr::replace(size_t index, std::unique_ptr<PdfElem> element) {
    if (index >= elements.size())
        throw "PdfArr::replace ::: index out of range";
    // After the swap the parameter holds the old element. Passing null empties the slot without
    // changing the size.
    std::swap(elements[index], element);
    return element;
}

std::unique_ptr<PdfElem> PdfArr::doClone() const {
    return std::make_unique<PdfArr>(*this);
}
