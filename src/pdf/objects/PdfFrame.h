// The PDF dictionary value. Keys are written in the order in which they were first set;
// the dictionary owns its values. Setting a key again or removing it hands the old value
// back to the caller instead of deleting it.
#pragma once

#include "pdf/objects/PdfIdentifier.h"

#include <map>
#include <set>
#include <vector>

class PdfFrame : public PdfElem {
public:
    using Map = std::map<PdfIdentifier, std::unique_ptr<PdfElem>>;

    PdfFrame();
    // /Type is set to a copy of the type and is the first key written.
    explicit PdfFrame(const PdfIdentifier& type);
    // A deep copy: the copy owns copies of the values.
    PdfFrame(const PdfFrame& other);
    PdfFrame& operator=(const PdfFrame&) = delete;
    ~PdfFrame() override;

    void write(std::string* out, PdfWriteContext* engine) const override;
    std::string toString() const override;

    // Every entry, ordered by name (also the keys that addMissing put in unwritten).
    const Map& entries() const { return entryMap; }

    // The value under the key, or null.
    PdfElem* get(const PdfIdentifier& key);
    const PdfElem* get(const PdfIdentifier& key) const;

    // Stores the value under a copy of the key (a new key goes to the end of the written
    // order). Returns the value that was stored under the key before, or null.
    std::unique_ptr<PdfElem> set(const PdfIdentifier& key, std::unique_ptr<PdfElem> value);
    std::unique_ptr<PdfElem> setOwnedKey(std::unique_ptr<PdfIdentifier> key,
                                         std::unique_ptr<PdfElem> value);
    // Takes the entry out; its value passes to the caller (null when there was none).
    std::unique_ptr<PdfElem> remove(const PdfIdentifier& key);

    // Every entry of other whose key is absent here is added as a copy of the value;
    // entries present here keep their values. The keys of other that are not written
    // here yet are appended to the written order, in name order.
    void merge(const PdfFrame& other);
    // Like merge, but the added entries are found without being written.
    void addMissing(const PdfFrame& other);

protected:
    // For dictionaries of another kind (streams).
    explicit PdfFrame(int32_t kind);

    std::unique_ptr<PdfElem> doClone() const override;

    // write(), with `replacement` written in place of the value under `key` (after the
    // other keys when the key is absent). The dictionary itself is not changed.
    void writeReplacing(std::string* out, PdfWriteContext* engine, const PdfIdentifier& key,
                        const PdfElem& replacement) const;

private:
    void writeEntries(std::string* out, PdfWriteContext* engine, const PdfIdentifier* key,
                      const PdfElem* replacement) const;
    static void writeEntry(std::string* out, const PdfIdentifier& key, const PdfElem& value,
                           PdfWriteContext* engine);

    Map entryMap;
    std::vector<PdfIdentifier> keyOrder;
    // Keys in the map but not in the written order (put there by addMissing).
    std::set<PdfIdentifier> unlisted;
    PdfIdentifier typeName;
};
