// Reading the script functions' arguments, and the checks of the files they name before
// anything is written. Arguments are read from the top of the stack and popped once read.
// Nothing here calls a Lua operation that can raise an error (a number's text is made here,
// not by Lua), so the C++ strings it fills are safe from Lua's longjmp.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ConversionOptions;
struct lua_State;

// The text of a number as Lua writes it ("%.14g"), free of the locale.
std::string luaNumberText(double value);

// Copies the text of the top value (a string, or a number as Lua writes it) and pops it.
// False, with nothing popped, when the top value is neither (or the stack is empty).
bool takeText(lua_State* L, std::string& out);

// Fits the arguments of a function that takes `declared` arguments, the first `required` of
// them always: nils behind the last declared argument are dropped (a trailing nil stands for
// nothing), and missing required arguments are filled in as nil, so that each argument read
// from the top is the one at its place and a missing one reads as nil. A nil at a declared
// place stays there: Lua code passes nil for a value it does not have.
void fitArguments(lua_State* L, int required, int declared);

// Takes at most three strings (or numbers) from the top, while they are above the stack
// index `floor`: the first taken is the subject, the second the keywords, the third the
// author. A nil is the empty text; those not given stay "".
void takeDocumentTexts(lua_State* L, int floor, std::string& author, std::string& keywords,
                       std::string& subject);

// The "secure" and "pdfa" tables on top of the stack, each read and popped, into the options:
//   {"secure", method, user password, owner password, print level, changes level,
//    copy flag, accessibility flag}   (method "" means no encryption; levels are decimal
//                                      texts; a flag is on when it is "1")
//   {"pdfa", ICC profile path}         (path "" means no PDF/A)
// Null when the table is well formed, else the reason: "no security params" / "invalid security
// parameters", "no pdfa params" / malformedPdfaTable.
const char* readSecureTable(lua_State* L, ConversionOptions& options);
const char* readPdfaTable(lua_State* L, ConversionOptions& options);
inline constexpr const char* malformedPdfaTable = "invalid pdfa parameters";

// The checks of a source image, on the UTF-8 path that the engine will open: null when it
// is a readable regular file that begins as a TIFF or a JPEG does, else the reason:
// "invalid source file path" or "invalid source jpeg file".
const char* checkSourceFile(const std::string& utf8Path);

// Whether the ICC profile at the path can be read.
bool canReadProfile(const std::string& utf8Path);

// Whether writing the destination would overwrite one of the files: the same text or the
// same existing file.
bool isOneOf(const std::string& utf8Destination, const std::vector<std::string>& utf8Paths);

// A UTF-8 path as the engine sees it: invalid UTF-8 becomes "".
std::string enginePath(const std::string& utf8Path);
