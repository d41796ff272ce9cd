// Number trees, written balanced from the keys in ascending order and read back from any
// tree with the guards an outside file needs.
#include "pdf/metadata/NumberTree.h"

#include "pdf/objects/PdfArr.h"
#include "pdf/objects/PdfEngineRef.h"
#include "pdf/objects/PdfFrame.h"
#include "pdf/objects/PdfNames.h"
#include "pdf/objects/PdfNumber.h"
#include "pdf/objects/PdfObjectTable.h"

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

namespace {

// The lowest and highest key below a node, in that order, as its /Limits array.
std::unique_ptr<PdfArr> limits(int32_t first, int32_t last) {
    return std::make_unique<PdfArr>(std::vector<int32_t>{first, last});
}

// Walks depth-first in array order, so where a key occurs twice the one met last stays in out. The
// set is shared by the whole walk, not just by one branch.
void readNode(PdfFrame& node, std::map<int32_t, PdfElem*>& out, int depth,
              std::set<const PdfFrame*>& seen) {
    // The top is depth 0, so nodes at depth 64 are still read and one at 65 throws.
    if (depth > maxNumberTreeDepth)
        throw "readNumberTree ::: the number tree is too deep";
    // A file may make a node its own descendant; each node is read once.
    if (!seen.insert(&node).second)
        return;
    if (auto* nums = dynamic_cast<PdfArr*>(PdfObjectTable::resolve(node.get(PdfNames::Nums)))) {
        // Keys and values alternate. Testing i + 1 drops a trailing key: of five entries the pairs
        // at 0 and 2 are read and the fifth is left. It also copes with an empty array, where
        // size() - 1 would wrap around.
        for (size_t i = 0; i + 1 < nums->size(); i += 2) {
            auto* key = dynamic_cast<const PdfNumber*>(PdfObjectTable::resolve(nums->at(i)));
            if (key != nullptr)
                out[key->intValue()] = nums->at(i + 1);
        }
        return;
    }
    auto* kids = dynamic_cast<PdfArr*>(PdfObjectTable::resolve(node.get(PdfNames::Kids)));
    if (kids == nullptr)
        return;
    for (size_t i = 0; i < kids->size(); ++i) {
        if (auto* kid = dynamic_cast<PdfFrame*>(PdfObjectTable::resolve(kids->at(i))))
            readNode(*kid, out, depth + 1, seen);
    }
}

} // namespace

std::unique_ptr<PdfFrame> writeNumberTree(std::map<int32_t, std::unique_ptr<PdfElem>> items,
                                          PdfObjectTable& engine) {
    if (items.empty())
        return nullptr;
    if (items.size() <= numberTreeFanOut) {
        auto nums = std::make_unique<PdfArr>();
        for (auto& [key, value] : items) {
            nums->add(std::make_unique<PdfNumber>(key));
            nums->add(std::move(value));
        }
        auto top = std::make_unique<PdfFrame>();
        top->set(PdfNames::Nums, std::move(nums));
        return top;
    }

    // All keys are kept in ascending order beside the kids, so that the levels above can find
    // their limits by index without looking into the nodes below.
    const size_t n = items.size();
    std::vector<int32_t> keys;
    keys.reserve(n);
    std::vector<std::unique_ptr<PdfElem>> kids;
    // Division rounded up: 130 entries give (130 + 63) / 64 = 3 leaves, holding 64, 64 and 2.
    kids.reserve((n + numberTreeFanOut - 1) / numberTreeFanOut);
    auto it = items.begin();
    for (size_t start = 0; start < n; start += numberTreeFanOut) {
        const size_t end = std::min(start + numberTreeFanOut, n);
        auto nums = std::make_unique<PdfArr>();
        for (size_t i = start; i < end; ++i, ++it) {
            keys.push_back(it->first);
            nums->add(std::make_unique<PdfNumber>(it->first));
            // Only the value is moved out; the map keeps its node and key, so the iterator stays
            // usable.
            nums->add(std::move(it->second));
        }
        auto leaf = std::make_unique<PdfFrame>();
        leaf->set(PdfNames::Limits, limits(keys[start], keys[end - 1]));
        leaf->set(PdfNames::Nums, std::move(nums));
        // The leaf becomes an object of the engine, and what addObject returns for it stands in
        // the parent's /Kids.
        kids.push_back(engine.addObject(std::move(leaf)));
    }

    // Each level above covers 64 times the keys of the one below.
    size_t skip = numberTreeFanOut;
    // Runs only while the kids do not fit in the top, so up to 4096 entries the top points
    // straight at the leaves. Here skip becomes the number of keys under one node of the new
    // level. With 5000 entries there are 79 leaves and skip is 4096: node 0 covers keys[0] to
    // keys[4095], node 1 keys[4096] to keys[4999], where min stops at n. Two kids remain and the
    // loop ends.
    while (kids.size() > numberTreeFanOut) {
        skip *= numberTreeFanOut;
        std::vector<std::unique_ptr<PdfElem>> level;
        level.reserve((kids.size() + numberTreeFanOut - 1) / numberTreeFanOut);
        for (size_t start = 0, k = 0; start < kids.size(); start += numberTreeFanOut, ++k) {
            const size_t end = std::min(start + numberTreeFanOut, kids.size());
            auto refs = std::make_unique<PdfArr>();
            for (size_t i = start; i < end; ++i)
                refs->add(std::move(kids[i]));
            auto node = std::make_unique<PdfFrame>();
            node->set(PdfNames::Limits,
                      limits(keys[k * skip], keys[std::min((k + 1) * skip, n) - 1]));
            node->set(PdfNames::Kids, std::move(refs));
            level.push_back(engine.addObject(std::move(node)));
        }
        kids = std::move(level);
    }

    auto refs = std::make_unique<PdfArr>();
    for (auto& kid : kids)
        refs->add(std::move(kid));
    // The top gets no /Limits, which PDF asks for only in the nodes below the root.
    auto top = std::make_unique<PdfFrame>();
    top->set(PdfNames::Kids, std::move(refs));
    return top;
}

void readNumberTree(PdfFrame& node, std::map<int32_t, PdfElem*>& out) {
    // A new set for each call, so the same tree can be read again into another map.
    std::set<const PdfFrame*> seen;
    readNode(node, out, 0, seen);
}

void readNumberTreeRoot(PdfFrame* node, std::map<int32_t, PdfElem*>& out) {
    if (node != nullptr)
        readNumberTree(*node, out);
}
