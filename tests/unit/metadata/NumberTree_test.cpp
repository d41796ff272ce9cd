#include "pdf/metadata/NumberTree.h"

#include "pdf/document/PdfEngine.h"
#include "pdf/objects/PdfArr.h"
#include "pdf/objects/PdfNames.h"
#include "pdf/objects/PdfNumber.h"
#include "pdf/objects/PdfStr.h"
#include "pdf/objects/PdfStream.h"
#include "util/StringUtil.h"

#include "RunTool.h"
#include "TempDir.h"
#include "ToolVerdicts.h"
#include "WriteText.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

namespace {

using Items = std::map<int32_t, std::unique_ptr<PdfElem>>;

// n keys in steps of three from -3000 up, each with the number twice its key.
Items numberItems(size_t n) {
    Items items;
    for (size_t i = 0; i < n; ++i) {
        const int32_t key = static_cast<int32_t>(3 * i) - 3000;
        items[key] = std::make_unique<PdfNumber>(2 * key);
    }
    return items;
}

PdfFrame& dictAt(const PdfElem* ref) {
    auto* d = dynamic_cast<PdfFrame*>(PdfEngine::getPdfObject(const_cast<PdfElem*>(ref)));
    if (d == nullptr)
        throw "not a stored dictionary";
    return *d;
}

const PdfArr& arrayIn(const PdfFrame& d, const PdfIdentifier& key) {
    auto* a = dynamic_cast<const PdfArr*>(d.get(key));
    if (a == nullptr)
        throw "no array";
    return *a;
}

int32_t intAt(const PdfArr& a, size_t i) {
    return dynamic_cast<const PdfNumber&>(*a.at(i)).intValue();
}

// Walks a written tree as a reader would, checking on the way that every node's /Limits
// are the first and last keys below it and that no node holds more than 64 entries or
// kids. Returns the keys in the order met and counts the nodes of each depth.
void walk(PdfFrame& node, int depth, bool isTop, std::vector<int32_t>& keys,
          std::map<int, size_t>& nodesAtDepth) {
    ++nodesAtDepth[depth];
    const size_t before = keys.size();
    if (node.get(PdfNames::Nums) != nullptr) {
        const PdfArr& nums = arrayIn(node, PdfNames::Nums);
        EXPECT_EQ(nums.size() % 2, 0u);
        EXPECT_LE(nums.size(), 2 * numberTreeFanOut);
        for (size_t i = 0; i < nums.size(); i += 2)
            keys.push_back(intAt(nums, i));
    } else {
        const PdfArr& kids = arrayIn(node, PdfNames::Kids);
        EXPECT_LE(kids.size(), numberTreeFanOut);
        for (size_t i = 0; i < kids.size(); ++i) {
            ASSERT_TRUE(kids.at(i)->isRef());
            walk(dictAt(kids.at(i)), depth + 1, false, keys, nodesAtDepth);
        }
    }
    if (isTop) {
        EXPECT_EQ(node.get(PdfNames::Limits), nullptr);
        return;
    }
    const PdfArr& lim = arrayIn(node, PdfNames::Limits);
    ASSERT_EQ(lim.size(), 2u);
    ASSERT_GT(keys.size(), before);
    EXPECT_EQ(intAt(lim, 0), keys[before]);
    EXPECT_EQ(intAt(lim, 1), keys.back());
    // /Limits is the first key written.
    EXPECT_EQ(writeText(node).rfind("<</Limits[", 0), 0u);
}

// Walks the number tree under a path of keys from the catalog with mupdf: key and value
// (the number, or a page label's /St) per line.
const char* const mupdfWalker = R"(
var doc = new PDFDocument(scriptArgs[0]); // held, or the collector closes it
var node = doc.getTrailer().get("Root");
var path = scriptArgs[1].split("/");
for (var i = 0; i < path.length; ++i) node = node.get(path[i]);
var lines = [];
function walk(n, depth) {
  if (depth > 64) throw new Error("too deep");
  var nums = n.get("Nums");
  if (nums !== undefined && nums.isArray()) {
    for (var i = 0; i + 1 < nums.length; i += 2) {
      var v = nums.get(i + 1);
      lines.push(nums.get(i).valueOf() + " " + (v.isDictionary() ? v.get("St") : v).valueOf());
    }
    return;
  }
  var kids = n.get("Kids");
  for (var i = 0; i < kids.length; ++i) walk(kids.get(i), depth + 1);
}
walk(node, 0);
print(lines.join("\n"));
)";

} // namespace

TEST(NumberTree, EmptyMapGivesNoTree) {
    PdfEngine e;
    e.newDocument();
    EXPECT_EQ(writeNumberTree(Items(), e), nullptr);
}

TEST(NumberTree, ShapeByEntryCount) {
    struct Row {
        size_t entries;
        std::map<int, size_t> nodesAtDepth; // the top at depth 0
    };
    const Row rows[] = {
        {1, {{0, 1}}},
        {64, {{0, 1}}},
        {65, {{0, 1}, {1, 2}}},
        {4096, {{0, 1}, {1, 64}}},
        // 65 leaves under two intermediate nodes (64 and 1 leaves).
        {4097, {{0, 1}, {1, 2}, {2, 65}}},
        {10000, {{0, 1}, {1, 3}, {2, 157}}},
        // Three levels above the leaves.
        {262145, {{0, 1}, {1, 2}, {2, 65}, {3, 4097}}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.entries);
        PdfEngine e;
        e.newDocument();
        const int32_t firstNumber = e.getNextNumber();
        std::unique_ptr<PdfFrame> top = writeNumberTree(numberItems(r.entries), e);
        ASSERT_NE(top, nullptr);

        std::vector<int32_t> keys;
        std::map<int, size_t> nodesAtDepth;
        walk(*top, 0, true, keys, nodesAtDepth);
        EXPECT_EQ(nodesAtDepth, r.nodesAtDepth);
        std::vector<int32_t> expected;
        for (const auto& [key, value] : numberItems(r.entries))
            expected.push_back(key);
        EXPECT_EQ(keys, expected);
        // Every node but the top is stored; the top is the caller's.
        size_t stored = 0;
        for (const auto& [depth, count] : r.nodesAtDepth)
            stored += depth > 0 ? count : 0;
        EXPECT_EQ(static_cast<size_t>(e.getNextNumber() - firstNumber), stored);
    }
}

TEST(NumberTree, SmallTreesAndTheFirstLeaves) {
    PdfEngine e;
    e.newDocument();
    Items items;
    items[7] = std::make_unique<PdfStr>("seven");
    items[-2] = std::make_unique<PdfNumber>(int32_t(-20));
    items[0] = nullptr; // written as null
    EXPECT_EQ(writeText(*writeNumberTree(std::move(items), e)),
              "<</Nums[-2 -20 0 null 7(seven)]>>");

    // 65 entries: leaves of 64 and 1 under a top of two kids.
    const int32_t first = e.getNextNumber();
    std::unique_ptr<PdfFrame> top = writeNumberTree(numberItems(65), e);
    EXPECT_EQ(writeText(*top),
              "<</Kids[" + std::to_string(first) + " 0 R " + std::to_string(first + 1) + " 0 R]>>");
    EXPECT_EQ(writeText(*e.getObject(first + 1)), "<</Limits[-2808 -2808]/Nums[-2808 -5616]>>");
    EXPECT_EQ(writeText(arrayIn(*static_cast<PdfFrame*>(e.getObject(first)), PdfNames::Limits)),
              "[-3000 -2811]");
}

TEST(NumberTree, ReadsBackWhatWasWritten) {
    for (size_t n : {1u, 64u, 65u, 4097u, 10000u}) {
        SCOPED_TRACE(n);
        PdfEngine e;
        e.newDocument();
        Items items = numberItems(n);
        std::map<int32_t, const PdfElem*> values;
        for (const auto& [key, value] : items)
            values[key] = value.get();
        std::unique_ptr<PdfFrame> top = writeNumberTree(std::move(items), e);
        std::map<int32_t, PdfElem*> out;
        readNumberTreeRoot(top.get(), out);
        ASSERT_EQ(out.size(), values.size());
        auto v = values.begin();
        for (const auto& [key, value] : out) {
            EXPECT_EQ(key, v->first);
            // The very values, left where they stand in the tree.
            EXPECT_EQ(value, v->second);
            ++v;
        }
    }
    std::map<int32_t, PdfElem*> none;
    readNumberTreeRoot(nullptr, none);
    EXPECT_TRUE(none.empty());
}

TEST(NumberTree, ReadingForeignTrees) {
    PdfEngine e;
    e.newDocument();
    auto num = [](double v) { return std::make_unique<PdfNumber>(v); };
    auto integer = [](int32_t v) { return std::make_unique<PdfNumber>(v); };

    // Keys that are no numbers are skipped with their values; real keys are truncated
    // toward zero; a later key replaces an earlier one; a last key alone is ignored.
    auto nums = std::make_unique<PdfArr>();
    nums->add(std::make_unique<PdfStr>("a"));
    nums->add(integer(1));
    nums->add(num(2.9));
    nums->add(integer(2));
    nums->add(std::make_unique<PdfIdentifier>(PdfNames::Type));
    nums->add(integer(3));
    nums->add(num(-2.9));
    nums->add(integer(4));
    nums->add(num(2.0));
    nums->add(integer(5));
    nums->add(e.addObject(num(9.0))); // a key by reference
    nums->add(integer(6));
    nums->add(num(11.0));
    PdfFrame node;
    // /Nums by reference; /Kids beside it is not read.
    node.set(PdfNames::Nums, e.addObject(std::move(nums)));
    node.set(PdfNames::Kids, std::make_unique<PdfArr>(std::make_unique<PdfNumber>(int32_t(0))));
    std::map<int32_t, PdfElem*> out;
    readNumberTree(node, out);
    std::map<int32_t, std::string> texts;
    for (const auto& [key, value] : out)
        texts[key] = writeText(*value);
    EXPECT_EQ(texts, (std::map<int32_t, std::string>{{-2, "4"}, {2, "5"}, {9, "6"}}));

    // Kids that are no dictionaries, and references that lead nowhere, are passed over.
    PdfFrame kids;
    auto list = std::make_unique<PdfArr>();
    list->add(std::make_unique<PdfNumber>(int32_t(1)));
    list->add(std::make_unique<PdfEngineRef>(&e, 9999, 0));
    auto leaf = std::make_unique<PdfFrame>();
    leaf->set(PdfNames::Nums, std::make_unique<PdfArr>(std::vector<int32_t>{5, 50}));
    list->add(e.addObject(std::move(leaf)));
    kids.set(PdfNames::Kids, std::move(list));
    out.clear();
    readNumberTree(kids, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(writeText(*out[5]), "50");
}

TEST(NumberTree, CyclesAndDepthOfForeignTrees) {
    PdfEngine e;
    e.newDocument();
    // A node among its own kids, beside a leaf: read once, the leaf too.
    std::unique_ptr<PdfEngineRef> self = e.newReference();
    auto node = std::make_unique<PdfFrame>();
    auto kids = std::make_unique<PdfArr>(self->clone());
    auto leaf = std::make_unique<PdfFrame>();
    leaf->set(PdfNames::Nums, std::make_unique<PdfArr>(std::vector<int32_t>{1, 10}));
    kids->add(e.addObject(std::move(leaf)));
    node->set(PdfNames::Kids, std::move(kids));
    e.setObject(std::move(node), self.get());
    std::map<int32_t, PdfElem*> out;
    readNumberTree(*static_cast<PdfFrame*>(e.getObject(self->getObjectNumber())), out);
    EXPECT_EQ(out.size(), 1u);

    // A chain of nodes, each the only kid of the one above, ending in a leaf: the leaf may lie
    // 64 levels below the top, not 65.
    for (int levels : {64, 65}) {
        SCOPED_TRACE(levels);
        auto below = std::make_unique<PdfFrame>();
        below->set(PdfNames::Nums, std::make_unique<PdfArr>(std::vector<int32_t>{3, 30}));
        for (int i = 0; i < levels; ++i) {
            auto up = std::make_unique<PdfFrame>();
            up->set(PdfNames::Kids, std::make_unique<PdfArr>(e.addObject(std::move(below))));
            below = std::move(up);
        }
        out.clear();
        if (levels == 64) {
            readNumberTree(*below, out);
            EXPECT_EQ(out.size(), 1u);
        } else {
            try {
                readNumberTree(*below, out);
                ADD_FAILURE() << "no failure";
            } catch (const char* message) {
                EXPECT_STREQ(message, "readNumberTree ::: the number tree is too deep");
            }
        }
    }
}

// The trees written into a document as its page labels: qpdf finds nothing to complain of,
// and mupdf and the module's own reader read every entry back in order.
TEST(NumberTree, RealToolsReadTheWrittenTrees) {
    TempDir dir;
    const std::string walker = dir.write("walk.js", mupdfWalker);
    for (size_t n : {1u, 64u, 65u, 10000u}) {
        SCOPED_TRACE(n);
        const std::string path = (dir.path() / ("tree" + std::to_string(n) + ".pdf")).string();
        PdfEngine e;
        e.newDocument();
        ASSERT_TRUE(e.beginDocument(utf8ToWide(path)));
        auto content = std::make_unique<PdfStream>("0 0 m 10 10 l S");
        auto page = std::make_unique<PdfFrame>(PdfNames::Page);
        page->set(PdfNames::MediaBox,
                  std::make_unique<PdfArr>(std::vector<int32_t>{0, 0, 200, 200}));
        page->set(PdfNames::Contents, e.addObject(std::move(content)));
        e.appendPage(std::move(page));
        ASSERT_TRUE(e.flushObjects());

        Items labels;
        std::string expected;
        for (size_t i = 0; i < n; ++i) {
            const int32_t key = static_cast<int32_t>(2 * i);
            auto label = std::make_unique<PdfFrame>();
            label->set(PdfNames::S, std::make_unique<PdfIdentifier>("D", true));
            label->set(PdfIdentifier("St", true), std::make_unique<PdfNumber>(key + 1));
            labels[key] = std::move(label);
            expected += std::to_string(key) + " " + std::to_string(key + 1) + "\n";
        }
        e.getCatalog()->set(PdfIdentifier("PageLabels", true),
                            e.addObject(writeNumberTree(std::move(labels), e)));
        ASSERT_TRUE(e.endDocument());

        expectToolsAccept(path, 1);
        ToolResult m =
            runTool("mutool run " + shellQuote(walker) + " " + shellQuote(path) + " PageLabels");
        EXPECT_EQ(m.status, 0) << m.output.substr(0, 2000);
        EXPECT_TRUE(m.output == expected) << m.output.substr(0, 2000);

        // And the file read back by the module's own reader.
        std::ifstream in(path, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        PdfEngine reader(bytes.str());
        ASSERT_EQ(reader.readDocument(), 0) << reader.getReadFailure();
        auto* top = dynamic_cast<PdfFrame*>(
            PdfEngine::getPdfObject(reader.getCatalog()->get(PdfIdentifier("PageLabels", true))));
        ASSERT_NE(top, nullptr);
        std::map<int32_t, PdfElem*> read;
        readNumberTree(*top, read);
        std::string readBack;
        for (const auto& [key, label] : read) {
            auto* dict = dynamic_cast<PdfFrame*>(label);
            ASSERT_NE(dict, nullptr) << key;
            readBack +=
                std::to_string(key) + " " + writeText(*dict->get(PdfIdentifier("St", true))) + "\n";
        }
        EXPECT_TRUE(readBack == expected) << readBack.substr(0, 2000);
    }
}
