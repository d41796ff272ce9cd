/*
 * Runs the helpers that take a script call's arguments off a Lua stack and the checks on the paths
 * such a call names. For the stack helpers, pushArgs evaluates a Lua expression list so that its
 * values lie as a call would leave them; a table row then holds the expected texts or types and
 * the stack height left over, because these helpers pop what they take. The path checks run
 * against real files, links and a pipe in a TempDir.
 */
#include "plugin/ScriptArgs.h"

#include "LuaTestHost.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <sys/stat.h>

namespace {

// Pushes the values of a Lua expression list, as a call would leave them on the stack.
void pushArgs(LuaTestHost& host, const std::string& args) {
    // An empty stack puts the first value of the list at index 1, so one host serves all rows and
    // heights can be compared as absolute numbers.
    lua_settop(host.L, 0);
    ASSERT_EQ(luaL_loadstring(host.L, ("return " + args).c_str()), 0) << args;
    // LUA_MULTRET keeps every result, trailing nils included: "nil, nil, nil" leaves three slots,
    // which the FitArguments rows depend on.
    lua_call(host.L, 0, LUA_MULTRET);
}

} // namespace

TEST(ScriptArgs, TakeTextCopiesStringsAndNumbersOnly) {
    LuaTestHost host;
    struct Row {
        // Lua source, not the value itself: the doubled backslash of the first row reaches Lua as
        // its own \0 escape and makes a string of three bytes.
        const char* value;
        bool taken;
        std::string text;
    } rows[] = {
        {"'a\\0b'", true, std::string("a\0b", 3)},
        {"''", true, ""},
        {"12", true, "12"},
        {"2.5", true, "2.5"},
        {"1e20", true, "1e+20"},
        {"-0.1", true, "-0.1"},
        {"nil", false, ""},
        {"true", false, ""},
        {"{}", false, ""},
    };
    for (const Row& r : rows) {
        // 'below' lies under the tested value: a height of 1 afterwards means that just the top
        // was popped, 2 that nothing was.
        pushArgs(host, std::string("'below', ") + r.value);
        // A prefilled text shows whether the row '' really writes the empty text.
        std::string out = "unchanged";
        EXPECT_EQ(takeText(host.L, out), r.taken) << r.value;
        if (r.taken) {
            EXPECT_EQ(out, r.text) << r.value;
        }
        // Taken values are popped, others stay.
        EXPECT_EQ(lua_gettop(host.L), r.taken ? 1 : 2) << r.value;
    }
    // With no value at all the call must refuse and pop nothing.
    lua_settop(host.L, 0);
    std::string out;
    EXPECT_FALSE(takeText(host.L, out));
    EXPECT_EQ(lua_gettop(host.L), 0);
}

// Texts are taken from the top down, subject first, then keywords, then author, so a short list
// leaves the author empty. For 'dest', 'K', 'S' with floor 1, S and K are popped and the height is
// then 1, where taking stops.
TEST(ScriptArgs, DocumentTextsComeFromTheTop) {
    LuaTestHost host;
    struct Row {
        const char* args;
        int floor;
        const char *author, *keywords, *subject;
        // Stack height afterwards. For 'dest', 'A', {}, 'S' it is 3: S is popped, the table stops
        // the rest and A is not reached.
        int left;
    } rows[] = {
        {"{}, 'A', 'K', 'S'", 0, "A", "K", "S", 1},
        {"{}, 'K', 'S'", 0, "", "K", "S", 1},
        {"{}, 'S'", 0, "", "", "S", 1},
        {"{}", 0, "", "", "", 1},
        {"'x', 'A', 'K', 'S'", 0, "A", "K", "S", 1}, // at most three
        {"'dest', 'K', 'S'", 1, "", "K", "S", 1},    // the floor is never taken
        {"'dest'", 1, "", "", "", 1},
        {"'dest', 'A', nil, 'S'", 1, "A", "", "S", 1}, // a nil is the empty text
        {"'dest', nil, nil, nil", 1, "", "", "", 1},
        {"'dest', 'A', {}, 'S'", 1, "", "", "S", 3}, // stops at a value that is no text
        {"'dest', 1, 2, 3", 1, "1", "2", "3", 1},
        {"'a', 'b'", 0, "", "a", "b", 0},
    };
    for (const Row& r : rows) {
        pushArgs(host, r.args);
        // No row expects "?", so a text that is not given must be set to empty, not left alone.
        std::string author = "?", keywords = "?", subject = "?";
        takeDocumentTexts(host.L, r.floor, author, keywords, subject);
        EXPECT_EQ(author, r.author) << r.args;
        EXPECT_EQ(keywords, r.keywords) << r.args;
        EXPECT_EQ(subject, r.subject) << r.args;
        EXPECT_EQ(lua_gettop(host.L), r.left) << r.args;
    }
}

// Trailing nils behind the declared arguments go; missing required ones come as nil; nils at
// declared places stay.
TEST(ScriptArgs, FitArguments) {
    LuaTestHost host;
    struct Row {
        const char* args;
        // Fewer values than required are filled up with nils, 2 becoming 4 in the second row; nils
        // beyond declared are cut, 9 values becoming 7.
        int required, declared;
        const char* types; // of the values left, bottom first
    } rows[] = {
        {"", 4, 7, "nil nil nil nil"},
        {"'d', {}", 4, 7, "string table nil nil"},
        {"'d', {}, {}, {}", 4, 7, "string table table table"},
        {"'d', {}, {}, {}, nil", 4, 7, "string table table table nil"},
        {"'d', {}, {}, {}, 'a', nil, nil", 4, 7, "string table table table string nil nil"},
        {"'d', {}, {}, {}, 'a', 'k', 's', nil, nil", 4, 7,
         "string table table table string string string"},
        {"'d', {}, {}, {}, nil, nil, nil, nil", 4, 7, "string table table table nil nil nil"},
        {"'d', nil, {}", 1, 2, "string nil table"},
        {"'d', nil, nil", 1, 1, "string"},
        {"'d', nil, 'x'", 1, 1, "string nil string"}, // beyond the declared, but no nil
        {"300, 400, nil", 0, 2, "number number"},
        {"nil", 0, 2, "nil"},
        {"nil, nil, nil", 0, 0, ""},
    };
    for (const Row& r : rows) {
        pushArgs(host, r.args);
        fitArguments(host.L, r.required, r.declared);
        std::string types;
        for (int i = 1; i <= lua_gettop(host.L); ++i)
            types += std::string(i > 1 ? " " : "") + lua_typename(host.L, lua_type(host.L, i));
        EXPECT_EQ(types, r.types) << r.args;
    }
}

// The first bytes decide and the extension does not: FF D8 is enough for a JPEG, a lone FF is not.
// A path that is no regular file gets a different reason from a file of the wrong kind.
TEST(ScriptArgs, SourcesAreCheckedBySignature) {
    TempDir dir;
    const std::string fifo = (dir.path() / "pipe.jpg").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const char* badPath = "invalid source file path";
    const char* badJpeg = "invalid source jpeg file";
    struct Row {
        std::string path;
        // Null means that the source is accepted; EXPECT_STREQ holds null equal to null alone.
        const char* reason;
    } rows[] = {
        {dir.write("intel.tif", std::string("II*\0\x08\0\0\0", 8)), nullptr},
        {dir.write("motorola", std::string("MM\0*\0\0\0\x08", 8)), nullptr},
        {dir.write("page.TIF", std::string("II*\0", 4)), nullptr},
        {dir.write("scan.tif", "\xFF\xD8\xFF\xE0"), nullptr}, // a JPEG whatever its name
        {dir.write("short.jpg", "\xFF\xD8"), nullptr},
        {dir.write("one.jpg", "\xFF"), badJpeg},
        {dir.write("empty.jpg", ""), badJpeg},
        {dir.write("gif.tif", "GIF89a\1\0\1\0"), badJpeg},
        {dir.write("big.tif", std::string("II+\0\x08\0\0\0", 8)), nullptr}, // BigTIFF
        {dir.write("bigbe.tif", std::string("MM\0+\0\x08\0\0", 8)), nullptr},
        {dir.write("doc.pdf", "%PDF-1.7\n"), badJpeg},
        {(dir.path() / "none.jpg").string(), badPath},
        {dir.path().string(), badPath},
        {fifo, badPath}, // and it does not wait for a writer
        {"", badPath},
    };
    for (const Row& r : rows) {
        const char* reason = checkSourceFile(r.path);
        EXPECT_STREQ(reason, r.reason) << r.path;
    }
}

TEST(ScriptArgs, DestinationOverAnInputIsFound) {
    TempDir dir;
    const std::string scan = dir.write("scan.jpg", "\xFF\xD8");
    const std::string other = dir.write("other.jpg", "\xFF\xD8");
    const std::string link = (dir.path() / "link.pdf").string();
    const std::string hard = (dir.path() / "hard.pdf").string();
    std::filesystem::create_symlink(scan, link);
    std::filesystem::create_hard_link(scan, hard);
    // The match stands second, so the search has to go beyond the first input.
    const std::vector<std::string> inputs{other, scan};
    EXPECT_TRUE(isOneOf(scan, inputs));
    EXPECT_TRUE(isOneOf((dir.path() / "." / "scan.jpg").string(), inputs));
    EXPECT_TRUE(isOneOf(link, inputs));
    EXPECT_TRUE(isOneOf(hard, inputs));
    EXPECT_FALSE(isOneOf((dir.path() / "new.pdf").string(), inputs));
    // A path that names no file yet is still the same text.
    EXPECT_TRUE(isOneOf("missing.pdf", {"missing.pdf"}));
    // An empty path matches nothing, not even an equal empty text.
    EXPECT_FALSE(isOneOf("", {""}));
    EXPECT_FALSE(isOneOf(scan, {}));
}

// FF occurs nowhere in UTF-8, and C3 needs a continuation byte where a point follows. One bad byte
// empties the whole path.
TEST(ScriptArgs, EnginePathDropsInvalidUtf8) {
    EXPECT_EQ(enginePath("/tmp/Größe.pdf"), "/tmp/Größe.pdf");
    EXPECT_EQ(enginePath("/tmp/\xFF.pdf"), "");
    EXPECT_EQ(enginePath("/tmp/\xC3.pdf"), "");
}
