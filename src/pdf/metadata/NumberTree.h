// PDF number trees: a map from 32-bit signed keys to values, written as one /Nums dictionary
// or as a balanced tree of leaves and intermediate nodes with /Limits, and read back from
// such a tree (ours or another writer's) into a map.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>

class PdfElem;
class PdfObjectTable;
class PdfFrame;

// Entries of a leaf and kids of an intermediate node at most.
constexpr size_t numberTreeFanOut = 64;
// Levels below the node given to readNumberTree at most: with 64 entries a node six levels
// hold every 32-bit key, with two entries a node 32 levels do.
constexpr int maxNumberTreeDepth = 64;

// The tree's top dictionary, which the caller stores; null for an empty map. Up to 64
// entries it is one dictionary with /Nums in ascending key order. Beyond, the leaves and the
// intermediate nodes are stored in the engine as indirect objects and the top holds /Kids
// alone. The values pass into the tree.
std::unique_ptr<PdfFrame> writeNumberTree(std::map<int32_t, std::unique_ptr<PdfElem>> items,
                                          PdfObjectTable& engine);

// Adds every key and value of the tree below node to out, the values as they stand in /Nums
// (unresolved, still owned by the tree); a later key replaces an earlier one. A node with
// /Nums is read through it alone, else through /Kids; /Limits is not read. Keys that are not
// numbers are skipped with their values, and so are a last key without a value, kids that
// are no dictionaries and a node met a second time (a cycle). Throws a message text for a
// tree deeper than maxNumberTreeDepth.
void readNumberTree(PdfFrame& node, std::map<int32_t, PdfElem*>& out);
// readNumberTree when node is not null; nothing otherwise.
void readNumberTreeRoot(PdfFrame* node, std::map<int32_t, PdfElem*>& out);
