// The document and its object table: construction, a new document's first objects,
// storing and reserving numbers, resolving references, appending pages, releasing.
#include "pdf/document/PdfEngine.h"

#include "pdf/document/DocumentFont.h"
#include "pdf/document/OutputQueue.h"
#include "pdf/document/PageResources.h"
#include "pdf/objects/PdfArr.h"
#include "pdf/objects/PdfNames.h"
#include "pdf/objects/PdfNumber.h"
#include "pdf/objects/PdfStream.h"
#include "pdf/reader/PdfPageSet.h"
#include "platform/RegularFile.h"
#include "security/PdfSecurityHandler.h"

#include <algorithm>
#include <atomic>
#include <limits>

namespace {

// Documents of the process, counted from 1 across every engine.
std::atomic<uint64_t> documentsMade{0};

} // namespace

// Neither constructor starts a document: there is no trailer until newDocument or a read supplies
// one, and takeNumber refuses to work without it.
PdfEngine::PdfEngine(std::string c) : tokenizer(std::move(c)) {}

PdfEngine::PdfEngine(std::unique_ptr<RegularFileReader> file) : tokenizer(std::move(file)) {}

PdfEngine::~PdfEngine() {
    // A form that outlives the document must not reach for it.
    releasePendingForms();
    // What the flushes reported written reaches the file, as it would have without workers.
    try {
        // A destructor must not let an exception out, which would end the process, so a failure
        // here is dropped.
        finishQueue();
    } catch (...) {
    }
}

int32_t PdfEngine::newDocument(uint32_t) {
    // What is still queued belongs to the previous document, so it is written out before the table
    // and the offsets are cleared.
    finishQueue();
    objects.clear();
    objectOffsets.clear();
    flushFrom = 0;
    nextNumber = 1;
    pageList.clear();
    currentPage = 0;
    // Records name objects of one document, and so do the graphics objects made for it.
    resetRegistries();
    // The atomic increment keeps two engines on different threads from drawing the same key, and
    // an engine used again gets a new key for each document.
    documentKey = ++documentsMade;

    // Has to exist before the first addObject, because takeNumber throws without a trailer and
    // counts in its /Size. After the three objects stored below, /Size stands at 4.
    trailer = std::make_unique<PdfFrame>();
    // Counts the free entry 0; every number given out adds one.
    trailer->set(PdfNames::Size, std::make_unique<PdfNumber>(int32_t(1)));

    auto root = std::make_unique<PdfFrame>(PdfNames::Pages);
    root->set(PdfNames::Count, std::make_unique<PdfNumber>(int32_t(0)));
    root->set(PdfNames::Kids, std::make_unique<PdfArr>());
    // Taken before ownership moves into the table; moving a unique_ptr leaves the object at its
    // address, so the pointer stays good while the slot holds it. The catalog below is handled the
    // same way.
    pagesRoot = root.get();
    std::unique_ptr<PdfEngineRef> rootRef = addObject(std::move(root));

    auto cat = std::make_unique<PdfFrame>(PdfIdentifier("Catalog", true));
    cat->set(PdfNames::Pages, std::move(rootRef));
    catalog = cat.get();
    trailer->set(PdfNames::Root, addObject(std::move(cat)));

    conformance.clear();
    defaultColorSpaces = std::make_unique<PdfFrame>();

    // sRGB primaries as a calibrated colour space; the numbers are floats widened to
    // doubles, as the document has always written them.
    auto cal = std::make_unique<PdfFrame>();
    cal->set(PdfNames::Gamma, std::make_unique<PdfArr>(std::vector<float>{2.2f, 2.2f, 2.2f}));
    // Three numbers for each primary, the X, Y and Z of red, then green, then blue.
    cal->set(PdfNames::Matrix,
             std::make_unique<PdfArr>(std::vector<float>{
                 0.4124f, 0.2126f, 0.0193f, 0.3576f, 0.7152f, 0.1192f, 0.1805f, 0.0722f, 0.9505f}));
    // The white point is the sum of the three primaries above, so the two must change together: X
    // is 0.4124 + 0.3576 + 0.1805 = 0.9505, Y is 0.2126 + 0.7152 + 0.0722 = 1, and Z is 0.0193 +
    // 0.1192 + 0.9505 = 1.089.
    cal->set(PdfNames::WhitePoint,
             std::make_unique<PdfArr>(std::vector<float>{0.9505f, 1.0f, 1.089f}));
    auto calRgb = std::make_unique<PdfArr>(std::make_unique<PdfIdentifier>(PdfNames::CalRGB));
    calRgb->add(std::move(cal));
    setDefaultColorSpace(PdfNames::DefaultRGB, addObject(std::move(calRgb)));
    return 0;
}

// Only makes room; the number itself is given out by takeNumber. From an empty vector without
// capacity, number 1 reserves 4 slots and makes 3, number 2 fits and makes the fourth, and number
// 3 reserves 8.
void PdfEngine::reserveSlot() {
    // Keeps the increment in takeNumber from overflowing.
    if (nextNumber == std::numeric_limits<int32_t>::max())
        throw "PdfEngine::addObject ::: too many objects";
    size_t next = static_cast<size_t>(nextNumber);
    // Room for twice as many numbers, but only the slots given out are made: a long batch
    // touches no memory ahead of its objects.
    if (objects.size() <= next + 1) {
        if (objects.capacity() <= next + 1)
            objects.reserve(2 * next + 2);
        objects.resize(next + 2);
    }
}

// Callers run reserveSlot first, so that the number returned has a slot in the table.
int32_t PdfEngine::takeNumber() {
    if (trailer == nullptr)
        throw "PdfEngine::addObject ::: no document";
    int32_t n = nextNumber++;
    if (auto* size = dynamic_cast<PdfNumber*>(trailer->get(PdfNames::Size)))
        size->add(int32_t(1));
    return n;
}

std::unique_ptr<PdfEngineRef> PdfEngine::addObject(std::unique_ptr<PdfElem> obj) {
    reserveSlot();
    if (obj != nullptr && obj->isStream())
        static_cast<PdfStream*>(obj.get())->setEngine(this);
    // The number is taken only once the slot is there, so a failure leaves no gap.
    objects[static_cast<size_t>(nextNumber)] = std::move(obj);
    int32_t n = takeNumber();
    return std::make_unique<PdfEngineRef>(this, n, 0);
}

// The slot stays null until setObject fills it, so getObject gives null for the number in the
// meantime.
std::unique_ptr<PdfEngineRef> PdfEngine::newReference() {
    reserveSlot();
    int32_t n = takeNumber();
    return std::make_unique<PdfEngineRef>(this, n, 0);
}

PdfEngineRef* PdfEngine::setObject(std::unique_ptr<PdfElem> obj, PdfEngineRef* ref) {
    if (ref == nullptr)
        throw "PdfEngine::setObject ::: no reference";
    int32_t n = ref->getObjectNumber();
    // Numbers given out run from 1 to nextNumber - 1; 0 is the free entry. Right after
    // newDocument, 3 passes and 4 throws.
    if (n <= 0 || n >= nextNumber || static_cast<size_t>(n) >= objects.size())
        throw "PdfEngine::setObject ::: object number was not given out";
    size_t i = static_cast<size_t>(n);
    // A second frame under a written number would contradict the cross-reference table.
    if (i < objectOffsets.size() && objectOffsets[i] != 0)
        throw "PdfEngine::setObject ::: object was written already";
    // Assigning the slot its own pointer would delete the object and keep a dangling address, so
    // ownership is let go instead. Null given for an empty slot also ends here, changing nothing.
    if (objects[i].get() == obj.get()) {
        obj.release(); // already ours
        return ref;
    }
    // Both are held by address until the end of the document.
    if (objects[i] != nullptr && (objects[i].get() == pagesRoot || objects[i].get() == catalog))
        throw "PdfEngine::setObject ::: the pages root and the catalog cannot be replaced";
    objects[i] = std::move(obj);
    // A reserved number can lie below the mark, where a flush would pass over it. With the mark at
    // 10, an object stored under 6 brings it back to 6.
    flushFrom = std::min(flushFrom, i);
    return ref;
}

PdfElem* PdfEngine::getObject(int32_t n) const {
    if (n < 0 || static_cast<size_t>(n) >= objects.size())
        return nullptr;
    return objects[static_cast<size_t>(n)].get();
}

PdfElem* PdfEngine::getPdfObject(PdfElem* value) {
    return resolve(value);
}

const PdfElem* PdfEngine::getPdfObject(const PdfElem* value) {
    return resolve(value);
}

PdfEngineRef* PdfEngine::appendPage(std::unique_ptr<PdfFrame> page) {
    return attachPage(std::move(page), nullptr);
}

// Finds the pages root by way of the trailer's /Root and the catalog's /Pages, and adds the page
// to its /Kids and /Count. These lookups come before the page is stored, so a document without a
// pages root takes no page number.
PdfEngineRef* PdfEngine::attachPage(std::unique_ptr<PdfFrame> page, PdfEngineRef* reserved) {
    if (page == nullptr)
        throw "PdfEngine::appendPage ::: no page";
    if (trailer == nullptr)
        throw "PdfEngine::appendPage ::: no document";
    auto* cat = dynamic_cast<PdfFrame*>(getPdfObject(trailer->get(PdfNames::Root)));
    // A missing catalog or /Pages entry carries on as null, so the single test of root below
    // covers each broken link in the chain.
    auto* rootRef = cat != nullptr ? dynamic_cast<PdfRef*>(cat->get(PdfNames::Pages)) : nullptr;
    auto* root = dynamic_cast<PdfFrame*>(getPdfObject(rootRef));
    if (root == nullptr)
        throw "PdfEngine::appendPage ::: document has no pages root";
    auto* kids = dynamic_cast<PdfArr*>(root->get(PdfNames::Kids));
    if (kids == nullptr) {
        root->set(PdfNames::Kids, std::make_unique<PdfArr>());
        kids = static_cast<PdfArr*>(root->get(PdfNames::Kids));
    }

    // Set while the page is still owned here. The number comes from the catalog's reference, so it
    // follows a root put in by setPagesRoot.
    page->set(PdfNames::Parent,
              std::make_unique<PdfEngineRef>(this, rootRef->getObjectNumber(), 0));
    std::unique_ptr<PdfEngineRef> pageRef;
    if (reserved != nullptr) {
        // May throw, and so runs before /Count and /Kids change. The kids array gets a copy of the
        // reference, since the reserved one stays with its owner.
        setObject(std::move(page), reserved);
        pageRef = std::make_unique<PdfEngineRef>(*reserved);
    } else {
        pageRef = addObject(std::move(page));
    }

    if (auto* count = dynamic_cast<PdfNumber*>(root->get(PdfNames::Count)))
        count->add(int32_t(1));
    else
        root->set(PdfNames::Count, std::make_unique<PdfNumber>(int32_t(1)));
    // Taken before the move; from then on the array owns the reference, and the caller must not
    // delete it.
    PdfEngineRef* raw = pageRef.get();
    kids->add(std::move(pageRef));
    return raw;
}

// All checks come before the first change, so a refusal leaves the old tree in place. After
// newDocument the root is object 1; giving a node under number 4 empties slot 1 and points the
// catalog at 4.
void PdfEngine::setPagesRoot(std::unique_ptr<PdfFrame> root, const PdfEngineRef& ref) {
    if (root == nullptr)
        throw "PdfEngine::setPagesRoot ::: no pages node";
    if (catalog == nullptr)
        throw "PdfEngine::setPagesRoot ::: no document";
    const int32_t n = ref.getObjectNumber();
    if (n <= 0 || n >= nextNumber || static_cast<size_t>(n) >= objects.size())
        throw "PdfEngine::setPagesRoot ::: object number was not given out";
    const size_t i = static_cast<size_t>(n);
    if (i < objectOffsets.size() && objectOffsets[i] != 0)
        throw "PdfEngine::setPagesRoot ::: object was written already";
    if (objects[i] != nullptr && objects[i].get() == catalog)
        throw "PdfEngine::setPagesRoot ::: the catalog cannot be replaced";
    if (pagesRoot != nullptr) {
        const auto* kids = dynamic_cast<const PdfArr*>(pagesRoot->get(PdfNames::Kids));
        if (kids != nullptr && kids->size() > 0)
            throw "PdfEngine::setPagesRoot ::: the pages root holds pages already";
    }
    // The previous root goes, unless it is the one replaced here.
    if (const auto* old = dynamic_cast<const PdfRef*>(catalog->get(PdfNames::Pages))) {
        const int32_t m = old->getObjectNumber();
        // The slot is emptied only if it really holds the old root. When both numbers are equal,
        // the assignment below deletes the old node instead.
        if (m != n && m > 0 && static_cast<size_t>(m) < objects.size() &&
            objects[static_cast<size_t>(m)].get() == pagesRoot)
            objects[static_cast<size_t>(m)].reset();
    }
    pagesRoot = root.get();
    objects[i] = std::move(root);
    flushFrom = std::min(flushFrom, i);
    catalog->set(PdfNames::Pages, std::make_unique<PdfEngineRef>(this, n, 0));
}

void PdfEngine::setDefaultColorSpace(const PdfIdentifier& name, std::unique_ptr<PdfElem> value) {
    // releaseObjects drops this dictionary, so it is made again on demand.
    if (defaultColorSpaces == nullptr)
        defaultColorSpaces = std::make_unique<PdfFrame>();
    if (value == nullptr || value->isNull())
        defaultColorSpaces->remove(name);
    else
        defaultColorSpaces->set(name, std::move(value));
}

DocumentFont* PdfEngine::addFontRecord(std::unique_ptr<DocumentFont> record) {
    if (record == nullptr)
        throw "PdfEngine::addFontRecord ::: no font record";
    // The vector holds pointers, so the address returned stays valid when the vector grows.
    fontRecords.push_back(std::move(record));
    return fontRecords.back().get();
}

void PdfEngine::setCurrentPageResources(std::shared_ptr<PageResources> resources) {
    // The engine lets go of its share only; a content builder that shares the previous registry
    // keeps it alive.
    currentResources = std::move(resources);
}

int32_t PdfEngine::releaseObjects() {
    // The workers are joined first, before the objects and the handler are deleted.
    finishQueue();
    releasePendingForms();
    pageSet.reset();
    objects.clear();
    // clear keeps the capacity; this asks for the memory of the table itself to be given back.
    objects.shrink_to_fit();
    trailer.reset();
    // Both pointed into the table just emptied. With catalog and trailer null, setPagesRoot,
    // attachPage and takeNumber throw instead of reaching for deleted objects.
    catalog = nullptr;
    pagesRoot = nullptr;
    handler.reset();
    defaultColorSpaces.reset();
    currentResources.reset();
    pageList.clear();
    currentPage = 0;
    return 0;
}
