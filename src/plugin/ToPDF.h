// The global script functions ToPDF and SetPDFDocumentSize.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct ConversionOptions;
struct lua_State;

// The page size, in points, of the ToPDF conversions that follow SetPDFDocumentSize; A4
// unless both are above 0. (0, 0) when the module is loaded.
extern std::pair<int32_t, int32_t> toPdfPageSize;

// ToPDF(destination, sources, pdfa, secure [, author [, keywords [, subject]]]) -> boolean
int ToPDF(lua_State* L);

// SetPDFDocumentSize(width, height) -> boolean
int SetPDFDocumentSize(lua_State* L);

// The conversion behind ToPDF, on checked arguments: one page per source, progress
// reports, the document information, the end of the file, and the final report: ToPDF:OK,
// or one "ToPDF:FAIL - <source>: <message>" for each page left out, and ToPDF:FAIL for any
// other failure and for a cancellation. False when cancelled or when any step failed (a page that
// cannot be added still lets the rest be finished; a document of which no page could be written is
// removed).
bool runToPdf(lua_State* L, const std::u16string& destination,
              const std::vector<std::string>& sources, const ConversionOptions& options,
              const std::string& author, const std::string& keywords, const std::string& subject);

// Sets toPdfPageSize; the result of the progress report of 100 (false when cancelled).
bool setDocumentSize(lua_State* L, int32_t width, int32_t height);
