/*
 * Stores a dictionary and writes it in the order its keys were listed. entryMap owns the values
 * and serves lookups, keyOrder names the keys that are written, and unlisted names those that can
 * be looked up but are left out of the output. A key in the map belongs to exactly one of the two
 * lists; the methods that add or remove entries keep this, or an entry would be lost or written
 * twice. Both write methods share writeEntries().
 */
#include "pdf/objects/PdfFrame.h"

#include "pdf/objects/PdfNames.h"

#include <algorithm>

PdfFrame::PdfFrame() : PdfElem(kindDict) {}

PdfFrame::PdfFrame(int32_t k) : PdfElem(k) {}

// The type is kept in typeName and also as the /Type entry, which is written first because it is
// the first key listed.
PdfFrame::PdfFrame(const PdfIdentifier& type) : PdfElem(kindDict), typeName(type) {
    set(PdfNames::Type, std::make_unique<PdfIdentifier>(type));
}

PdfFrame::PdfFrame(const PdfFrame& other)
    : PdfElem(other), keyOrder(other.keyOrder), unlisted(other.unlisted), typeName(other.typeName) {
    // Values are cloned so that both dictionaries own their own; the copied lists keep the written
    // order and the unlisted keys.
    for (const auto& [key, value] : other.entryMap)
        entryMap.emplace(key, value != nullptr ? value->clone() : nullptr);
}

PdfFrame::~PdfFrame() = default;

void PdfFrame::write(std::string* out, PdfWriteContext* engine) const {
    writeEntries(out, engine, nullptr, nullptr);
}

// Writes the dictionary as if the key had the replacement value, without changing the stored
// entry.
void PdfFrame::writeReplacing(std::string* out, PdfWriteContext* engine, const PdfIdentifier& key,
                              const PdfElem& replacement) const {
    writeEntries(out, engine, &key, &replacement);
}

// A null key means plain writing. With a key, the replacement must not be null, since it is
// dereferenced when the key is not listed.
void PdfFrame::writeEntries(std::string* out, PdfWriteContext* engine, const PdfIdentifier* key,
                            const PdfElem* replacement) const {
    if (out == nullptr)
        return;
    out->append("<<");
    bool replaced = false;
    for (const PdfIdentifier& k : keyOrder) {
        auto it = entryMap.find(k);
        if (it == entryMap.end())
            continue;
        const PdfElem* value = it->second.get();
        if (key != nullptr && k == *key) {
            value = replacement;
            replaced = true;
        }
        // An empty value is written as null, as an empty array slot is.
        if (value == nullptr)
            value = &PdfNames::sharedNull;
        writeEntry(out, k, *value, engine);
    }
    // A key that is absent or unlisted was not met in the loop, so its replacement is written as
    // the last entry.
    if (key != nullptr && !replaced)
        writeEntry(out, *key, *replacement, engine);
    out->append(">>");
}

void PdfFrame::writeEntry(std::string* out, const PdfIdentifier& key, const PdfElem& value,
                          PdfWriteContext* engine) {
    key.write(out, engine);
    if (needsBlankBefore(value.getKind()))
        out->push_back(' ');
    value.write(out, engine);
}

std::string PdfFrame::toString() const {
    const PdfElem* type = get(PdfNames::Type);
    if (type != nullptr)
        return "Dictionary of type: " + type->toString();
    return "Dictionary";
}

// Null means either that the key is absent or that its value is empty. The dictionary keeps
// ownership.
PdfElem* PdfFrame::get(const PdfIdentifier& key) {
    auto it = entryMap.find(key);
    return it != entryMap.end() ? it->second.get() : nullptr;
}

const PdfElem* PdfFrame::get(const PdfIdentifier& key) const {
    auto it = entryMap.find(key);
    return it != entryMap.end() ? it->second.get() : nullptr;
}

// Returns the previous value to the caller, or null for a new key. A listed key keeps its position
// when its value changes.
std::unique_ptr<PdfElem> PdfFrame::set(const PdfIdentifier& key, std::unique_ptr<PdfElem> value) {
    auto it = entryMap.find(key);
    if (it == entryMap.end()) {
        entryMap.emplace(key, std::move(value));
        keyOrder.push_back(key);
        return nullptr;
    }
    // Setting an unlisted key makes it a written one, placed at the end.
    if (unlisted.erase(key) > 0)
        keyOrder.push_back(key);
    std::unique_ptr<PdfElem> old = std::move(it->second);
    it->second = std::move(value);
    return old;
}

// set() copies the key, so the object passed in is destroyed on return.
std::unique_ptr<PdfElem> PdfFrame::setOwnedKey(std::unique_ptr<PdfIdentifier> key,
                                               std::unique_ptr<PdfElem> value) {
    if (key == nullptr)
        throw "PdfFrame::setOwnedKey ::: no key";
    return set(*key, std::move(value));
}

// A key that is not unlisted must be found in keyOrder, because erasing at end() is undefined;
// this relies on each map key being in one of the two lists.
std::unique_ptr<PdfElem> PdfFrame::remove(const PdfIdentifier& key) {
    auto it = entryMap.find(key);
    if (it == entryMap.end())
        return nullptr;
    // The key may be the map's own (entries().begin()->first): use it before its node goes.
    if (unlisted.erase(key) == 0)
        keyOrder.erase(std::find(keyOrder.begin(), keyOrder.end(), key));
    std::unique_ptr<PdfElem> old = std::move(it->second);
    entryMap.erase(it);
    return old;
}

// Existing values win and only missing ones are cloned from the other dictionary. Keys present in
// both are listed if they were not, so all entries taken over are written. New keys follow the
// iteration order of the other map, not its written order.
void PdfFrame::merge(const PdfFrame& other) {
    for (const auto& [key, value] : other.entryMap) {
        auto it = entryMap.find(key);
        if (it == entryMap.end()) {
            entryMap.emplace(key, value != nullptr ? value->clone() : nullptr);
            keyOrder.push_back(key);
        } else if (unlisted.erase(key) > 0) {
            keyOrder.push_back(key);
        }
    }
}

// Adds defaults for lookup only: with A = 1 here and A = 2, B = 3 in the other, get() finds 3 for
// B, but the output still holds just A. A later set() or a merge() containing B lists it.
void PdfFrame::addMissing(const PdfFrame& other) {
    for (const auto& [key, value] : other.entryMap) {
        if (entryMap.find(key) != entryMap.end())
            continue;
        entryMap.emplace(key, value != nullptr ? value->clone() : nullptr);
        unlisted.insert(key);
    }
}

std::unique_ptr<PdfElem> PdfFrame::doClone() const {
    return std::make_unique<PdfFrame>(*this);
}
