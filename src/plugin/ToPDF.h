// The global script functions ToPDF and SetPDFDocumentSize.
#pragma once

struct lua_State;

// ToPDF(destination, sources, pdfa, secure [, author [, keywords [, subject]]]) -> boolean
int ToPDF(lua_State* L);

// SetPDFDocumentSize(width, height) -> boolean
int SetPDFDocumentSize(lua_State* L);
