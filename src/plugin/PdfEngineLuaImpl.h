// The script module pdfengine: a document kept open across calls, keyed by its destination
// path (CreatePdfDoc, AddImage, ClosePdfDoc), and its registry metatable "pdfengine".
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>

class OrvalisPdfEngine;
struct lua_State;

// The open documents and their page sizes (A4 unless both are at least 1), keyed by the
// destination path as given. An entry lives from a successful CreatePdfDoc to the
// ClosePdfDoc of the same path; what is still open when the module is unloaded is left
// unfinished.
extern std::map<std::u16string, std::shared_ptr<OrvalisPdfEngine>> openDocuments;
extern std::map<std::u16string, std::pair<int32_t, int32_t>> documentPageSizes;

// Whether the UTF-8 path names the destination of a document held open (the same text, or the
// same entry of the same folder once symbolic links are followed).
bool isOpenDocument(const std::string& utf8Path);

// Named only by the metatable's __tostring; the module makes no instance of it.
class PdfEngineLuaImpl {
public:
    virtual ~PdfEngineLuaImpl() = default;
};

// CreatePdfDoc(destination, pdfa, secure, width, height)
int CreatePdfDoc(lua_State* L);

// AddImage(destination, source)
int AddImage(lua_State* L);

// ClosePdfDoc(destination [, author [, keywords [, subject]]])
int ClosePdfDoc(lua_State* L);

// The metatable's __gc: nothing to release.
int pdfEngineGc(lua_State* L);

// The metatable's __tostring: "PdfEngineLuaImpl: <address of the first argument>".
int pdfEngineToString(lua_State* L);

// Opens the global module table "pdfengine" and the registry metatable "pdfengine", whose
// __index and __metatable are the module table. Leaves the module table on the stack.
int registerPdfEngineModule(lua_State* L);
