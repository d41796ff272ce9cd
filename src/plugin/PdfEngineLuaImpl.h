// The script module pdfengine: a document kept open across calls, keyed by its destination
// path (CreatePdfDoc, AddImage, ClosePdfDoc), and its registry metatable "pdfengine".
#pragma once

struct lua_State;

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
