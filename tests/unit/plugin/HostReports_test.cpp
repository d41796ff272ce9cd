/*
 * Checks what a script's CallBack function receives from the report functions, when reportProgress
 * answers false, and how a Lua list becomes a vector of strings. Reports run through a
 * LuaTestHost, whose collected texts are compared with the exact strings expected. Two things
 * outlive a single call and link the tests: lastProgressPercent, which decides whether a percent
 * is sent again, and the cancel event named for this process, whose pending requests are consumed
 * by a progress report or a poll. Many tests therefore depend on the order of their calls. Stack
 * heights are compared as well, since the functions work on a Lua stack that belongs to the
 * caller.
 */
#include "plugin/HostReports.h"

#include "CancelEventHost.h"
#include "LuaTestHost.h"
#include "platform/CancelEvent.h"
#include "util/StringUtil.h"

#include <gtest/gtest.h>

#include <climits>

using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;
using Texts = std::vector<std::string>;

namespace {

class HostReportsTest : public ::testing::Test {
protected:
    LuaTestHost host;
    // Copied from host, so it must stay declared after it: members are initialised in order of
    // declaration.
    lua_State* L = host.L;
    const std::string cancelName = CancelEvent::nameForThisProcess();

    // Both values are shared by the whole process. A percent left by an earlier test could
    // suppress a report expected here, and a request left pending would make the first
    // reportProgress answer false.
    void SetUp() override {
        lastProgressPercent = 0;
        removeCancelEvent(cancelName);
    }
    void TearDown() override { removeCancelEvent(cancelName); }
};

} // namespace

TEST_F(HostReportsTest, EveryReportForm) {
    reportOk(L, "ToPDF");
    reportFail(L, "AddImage");
    reportFailText(L, "ToPDF", "no destination");
    reportError(L, "IsEqual", "No image");
    // The percents run 0, 50, -5, INT_MIN; each differs from the one before, otherwise it would
    // not be sent.
    EXPECT_TRUE(reportProgress(L, "ToPDF", 50));
    EXPECT_TRUE(reportProgress(L, "ToPDF", -5));
    EXPECT_TRUE(reportProgress(L, "ToPDF", INT_MIN));
    EXPECT_EQ(host.reports(), (Texts{"ToPDF:OK", "AddImage:FAIL", "ToPDF:FAIL - no destination",
                                     "Error in function IsEqual - No image", "ToPDF:%50",
                                     "ToPDF:%-5", "ToPDF:%-2147483648"}));
}

TEST_F(HostReportsTest, LengthLimitOfTheReportText) {
    struct Row {
        size_t length;
        int messages; // "String too long" lines on standard error
    };
    // 1987 bytes is the longest text delivered. At 1988 and 1989 one line goes to standard error,
    // from 1990 on two; in both cases the text is dropped whole, not shortened.
    const Row rows[] = {{1, 0}, {1987, 0}, {1988, 1}, {1989, 1}, {1990, 2}, {1999, 2}, {5000, 2}};
    for (const Row& r : rows) {
        host.clearReports();
        const std::string text(r.length, 'x');
        // Google Test allows one capture of standard error at a time, so each must be ended by
        // GetCapturedStderr before the next begins.
        CaptureStderr();
        runHostCallBack(L, text.c_str());
        std::string expected;
        for (int i = 0; i < r.messages; ++i)
            expected += "String too long\n";
        EXPECT_EQ(GetCapturedStderr(), expected) << r.length;
        EXPECT_EQ(host.reports(), r.messages ? Texts{} : Texts{text}) << r.length;
    }
}

TEST_F(HostReportsTest, ComposedReportsShareTheLimit) {
    // "ToPDF:FAIL - " is 13 bytes: a reason of 1974 bytes makes 1987, of 1975 one too many.
    const std::string fits(1974, 'r');
    const std::string tooLong(1975, 'r');
    CaptureStderr();
    reportFailText(L, "ToPDF", fits.c_str());
    EXPECT_EQ(GetCapturedStderr(), "");
    CaptureStderr();
    reportFailText(L, "ToPDF", tooLong.c_str());
    EXPECT_EQ(GetCapturedStderr(), "String too long\n");
    EXPECT_EQ(host.reports(), Texts{"ToPDF:FAIL - " + fits});
}

// A page's failure names the source as given and the message; a path too long for the limit
// keeps its end (the file's name), cut between two characters, and the report still arrives.
TEST_F(HostReportsTest, PageFailureNamesTheSourceWithinTheLimit) {
    const std::string message = "PdfImage::PdfImage ::: TIFF page is not bilevel";
    const std::string head = "AddImage:FAIL - ";
    // What is left for the source: the 2 is the ": " between source and message. With a source of
    // room + 1 bytes, "..." replaces its first four bytes, so the last room - 3 stay and the
    // report is exactly full again.
    const size_t room = maxReportLength - head.size() - 2 - message.size();
    std::string deep = "/scans";
    // Each step adds 6 bytes to the initial 6, ending at 3000, well over the limit. The cut then
    // falls among two-byte characters.
    while (deep.size() < 3000)
        deep += "/\u00e9t\u00e9"; // two bytes a character
    const struct {
        const char* what;
        std::string source;
        // Empty where the exact cut is not spelled out; the report is then checked by its head,
        // tail, length and encoding.
        std::string expected; // the source part of the report
    } rows[] = {
        {"short path", "/home/ann/scan 1.tif", "/home/ann/scan 1.tif"},
        {"a path that fills the report", "/" + std::string(room - 1, 'a'),
         "/" + std::string(room - 1, 'a')},
        {"one byte more", "/" + std::string(room, 'a'), "..." + std::string(room - 3, 'a')},
        {"a deep path of two-byte characters", deep + "/page.tif", ""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        host.clearReports();
        CaptureStderr();
        reportPageFail(L, "AddImage", r.source, message);
        EXPECT_EQ(GetCapturedStderr(), "");
        ASSERT_EQ(host.reports().size(), 1u);
        const std::string report = host.reports()[0];
        EXPECT_LE(report.size(), maxReportLength);
        if (!r.expected.empty()) {
            EXPECT_EQ(report, head + r.expected + ": " + message);
        } else {
            const std::string tail = "/page.tif: " + message;
            EXPECT_EQ(report.compare(0, head.size() + 3, head + "..."), 0) << report;
            EXPECT_EQ(report.compare(report.size() - tail.size(), tail.size(), tail), 0);
            // Moving the cut off the middle of a two-byte character costs one byte at most, so a
            // report shorter than this has dropped more of the path than needed.
            EXPECT_GE(report.size(), maxReportLength - 1);
            EXPECT_FALSE(utf8ToWide(report).empty()) << "not UTF-8";
        }
    }
}

TEST_F(HostReportsTest, TextReachesCallBackUnchanged) {
    // Each text would change or break if it were pasted into Lua source: quotes, escapes, closing
    // long brackets. The one with os.exit(3) would even end the test process.
    const Texts texts = {
        "it's",        "back\\slash \\n \\065", "\"double\" and ]] long ]=] brackets",
        "line\nbreak", "') os.exit(3) --",      "CallBack('x')",
    };
    for (const std::string& t : texts)
        runHostCallBack(L, t.c_str());
    EXPECT_EQ(host.reports(), texts);
}

TEST_F(HostReportsTest, CallBackErrorsAndOddHostsAreIgnored) {
    struct Row {
        const char* comment;
        const char* setup;
    };
    const Row rows[] = {
        {"raises", "function CallBack() error('host failure') end"},
        {"raises a table", "function CallBack() error({}) end"},
        {"absent", "CallBack = nil"},
        {"not a function", "CallBack = 42"},
        {"globals that raise on a missing name",
         "CallBack = nil setmetatable(_G, {__index = function() error('strict') end})"},
        {"returns many values", "function CallBack(t) return 1, 2, 3, t end"},
    };
    for (const Row& r : rows) {
        // A new state for each row, because the set-ups replace globals and one gives _G a
        // metatable.
        LuaTestHost odd;
        odd.run(r.setup);
        // Two values lie on the stack beforehand. Afterwards the height must still be 2 with
        // "sentinel" on top, so neither an error value nor a return value of CallBack may stay
        // behind.
        lua_pushinteger(odd.L, 7);
        lua_pushstring(odd.L, "sentinel");
        reportOk(odd.L, "ToPDF");
        // lastProgressPercent is shared by all states, so a fixed percent could equal the last one
        // and CallBack would not be tried.
        EXPECT_TRUE(reportProgress(odd.L, "ToPDF", 10 + lastProgressPercent)) << r.comment;
        ASSERT_EQ(lua_gettop(odd.L), 2) << r.comment;
        EXPECT_STREQ(lua_tostring(odd.L, -1), "sentinel") << r.comment;
    }
}

TEST_F(HostReportsTest, CallBackThatRaisesDoesNotStopLaterReports) {
    // The text is stored before the error is raised, so "A:OK" is listed although its call fails.
    host.run("function CallBack(t) reports[#reports + 1] = t if t == 'A:OK' then error('x') end "
             "end");
    reportOk(L, "A");
    reportOk(L, "B");
    EXPECT_EQ(host.reports(), (Texts{"A:OK", "B:OK"}));
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(HostReportsTest, ProgressIsSentOnlyWhenThePercentChanges) {
    EXPECT_TRUE(reportProgress(L, "ToPDF", 0)); // equals the value at load time
    EXPECT_TRUE(reportProgress(L, "ToPDF", 30));
    EXPECT_TRUE(reportProgress(L, "ToPDF", 30));
    // The comparison looks at the percent alone: a new function name with the same 30 sends
    // nothing.
    EXPECT_TRUE(reportProgress(L, "SetPDFDocumentSize", 30)); // another function, same value
    EXPECT_EQ(lastProgressPercent, 30);
    EXPECT_TRUE(reportProgress(L, "ToPDF", 100));
    EXPECT_TRUE(reportProgress(L, "SetPDFDocumentSize", 100));
    // A falling percent is a change too, so a second run starting at 0 is reported.
    EXPECT_TRUE(reportProgress(L, "SetPDFDocumentSize", 0));
    EXPECT_EQ(lastProgressPercent, 0);
    EXPECT_EQ(host.reports(), (Texts{"ToPDF:%30", "ToPDF:%100", "SetPDFDocumentSize:%0"}));
}

TEST_F(HostReportsTest, ProgressNameIsNeverAFormat) {
    EXPECT_TRUE(reportProgress(L, "To%s%n%d", 5));
    EXPECT_EQ(host.reports(), Texts{"To%s%n%d:%5"});
}

TEST_F(HostReportsTest, ProgressThatDoesNotFitIsRemembered) {
    // With ":%12" the text is 1994 bytes, in the range that writes two lines. The percent is
    // stored all the same, so a repeat of 12 counts as unchanged.
    const std::string name(1990, 'n');
    CaptureStderr();
    EXPECT_TRUE(reportProgress(L, name.c_str(), 12));
    EXPECT_EQ(GetCapturedStderr(), "String too long\nString too long\n");
    EXPECT_EQ(lastProgressPercent, 12);
    EXPECT_TRUE(host.reports().empty());
}

TEST_F(HostReportsTest, CancellationStopsProgressAndResetsTheEvent) {
    EXPECT_TRUE(reportProgress(L, "ToPDF", 30));
    // Two requests are pending, yet one refused report takes both: the count is 0 afterwards. The
    // refused 50 is not stored, which is why the later 50 still differs from 30 and is sent.
    ASSERT_TRUE(postCancelEvent(cancelName, 2));
    EXPECT_FALSE(reportProgress(L, "ToPDF", 50));
    EXPECT_EQ(lastProgressPercent, 30);
    EXPECT_EQ(cancelEventValue(cancelName), 0);
    // Also a percent equal to the last one is a cancellation point.
    ASSERT_TRUE(postCancelEvent(cancelName));
    EXPECT_FALSE(reportProgress(L, "ToPDF", 30));
    EXPECT_TRUE(reportProgress(L, "ToPDF", 50));
    EXPECT_EQ(host.reports(), (Texts{"ToPDF:%30", "ToPDF:%50"}));
}

TEST_F(HostReportsTest, PollCancelEvent) {
    EXPECT_FALSE(pollCancelEvent()); // no event at all
    // An event that exists with a count of zero is not a request; the poll turns true after a
    // post, and once.
    ASSERT_TRUE(createCancelEvent(cancelName));
    EXPECT_FALSE(pollCancelEvent());
    ASSERT_TRUE(postCancelEvent(cancelName));
    EXPECT_TRUE(pollCancelEvent());
    EXPECT_FALSE(pollCancelEvent());
}

// A conversion takes only the requests posted after it began; one posted as an inner
// conversion begins is the outer one's.
TEST_F(HostReportsTest, ConversionTakesOnlyRequestsPostedAfterItBegan) {
    ASSERT_TRUE(postCancelEvent(cancelName, 2));
    {
        // The scope's start discards the two requests posted before it, so the count is 0 and 30
        // goes through.
        ConversionCancelScope conversion;
        EXPECT_EQ(cancelEventValue(cancelName), 0);
        EXPECT_TRUE(reportProgress(L, "ToPDF", 30));
        ASSERT_TRUE(postCancelEvent(cancelName));
        EXPECT_FALSE(reportProgress(L, "ToPDF", 50));
        EXPECT_TRUE(reportProgress(L, "ToPDF", 50));
        // Pending when the inner scope starts. The inner one must not see it, so 90 passes; nor
        // may it be lost, so the outer report of 70 is refused once the inner scope has ended.
        ASSERT_TRUE(postCancelEvent(cancelName));
        {
            ConversionCancelScope inner;
            EXPECT_TRUE(reportProgress(L, "ToPDF", 90));
            ASSERT_TRUE(postCancelEvent(cancelName));
            // Takes the request posted inside the inner scope and leaves the outer one's pending.
            EXPECT_FALSE(reportProgress(L, "ToPDF", 100));
            EXPECT_TRUE(reportProgress(L, "ToPDF", 100));
        }
        EXPECT_FALSE(reportProgress(L, "ToPDF", 70));
        EXPECT_TRUE(reportProgress(L, "ToPDF", 70));
    }
    // Outside a conversion a report looks once, whenever the request was posted.
    ASSERT_TRUE(postCancelEvent(cancelName));
    EXPECT_FALSE(reportProgress(L, "SetPDFDocumentSize", 100));
    EXPECT_EQ(host.reports(),
              (Texts{"ToPDF:%30", "ToPDF:%50", "ToPDF:%90", "ToPDF:%100", "ToPDF:%70"}));
}

TEST_F(HostReportsTest, ConversionSeesASemaphoreMadeAfterItBegan) {
    // No event exists yet when the scope starts, so it has to be looked for again at later polls.
    ConversionCancelScope conversion;
    EXPECT_FALSE(pollCancelEvent());
    ASSERT_TRUE(createCancelEvent(cancelName));
    EXPECT_FALSE(pollCancelEvent());
    ASSERT_TRUE(postCancelEvent(cancelName));
    EXPECT_TRUE(pollCancelEvent());
    EXPECT_FALSE(pollCancelEvent());
}

TEST_F(HostReportsTest, ReadStringTableReadsTheListUpToTheFirstOtherValue) {
    struct Row {
        const char* table;
        Texts expected;
    };
    // Numbers take Lua's own text form of 14 significant digits: 123456789012345 has 15 and
    // becomes 1.2345678901234e+14. A value that is neither string nor number ends the list without
    // making the call fail. The last row shows that entries are read without calling __index,
    // which would raise.
    const Row rows[] = {
        {"{'a', 2, true, 'b'}", {"a", "2"}},
        {"{}", {}},
        {"{'secure', '', '', '', '', '', '', ''}", {"secure", "", "", "", "", "", "", ""}},
        {"{2.5, -0.125, 1e15, 123456789012345, 1/3}",
         {"2.5", "-0.125", "1e+15", "1.2345678901234e+14", "0.33333333333333"}},
        {"{'a', nil, 'c'}", {"a"}},     // a hole ends the list
        {"{x = 'named', 'a'}", {"a"}},  // only the list part counts
        {"{[2] = 'b', [3] = 'c'}", {}}, // no first entry
        {"{'a\\0b'}", {std::string("a\0b", 3)}},
        {"{'a', {}, 'c'}", {"a"}},
        {"setmetatable({}, {__index = function() error('x') end})", {}},
    };
    for (const Row& r : rows) {
        lua_pushstring(L, "below");
        host.run("value = " + std::string(r.table));
        lua_getglobal(L, "value");
        // Old contents must be replaced, not appended to.
        Texts out = {"stale"};
        EXPECT_TRUE(readStringTable(L, out)) << r.table;
        EXPECT_EQ(out, r.expected) << r.table;
        // The table has been popped and the value beneath it left alone.
        ASSERT_EQ(lua_gettop(L), 1) << r.table;
        EXPECT_STREQ(lua_tostring(L, 1), "below");
        lua_settop(L, 0);
    }
}

TEST_F(HostReportsTest, ReadStringTableRefusesOtherValues) {
    // The string and the number are refused as well: neither is taken for a list of one. The
    // output is still emptied and the refused value popped.
    for (const char* value : {"nil", "'a string'", "42", "function() end", "true"}) {
        lua_pushstring(L, "below");
        host.run(std::string("value = ") + value);
        lua_getglobal(L, "value");
        Texts out = {"stale"};
        EXPECT_FALSE(readStringTable(L, out)) << value;
        EXPECT_TRUE(out.empty()) << value;
        ASSERT_EQ(lua_gettop(L), 1) << value;
        lua_settop(L, 0);
    }
}

TEST_F(HostReportsTest, ReadStringTableOnAnEmptyStack) {
    Texts out;
    // With nothing to pop the height must remain 0; the push that follows shows the stack still
    // works.
    EXPECT_FALSE(readStringTable(L, out));
    EXPECT_EQ(lua_gettop(L), 0);
    lua_pushstring(L, "still usable");
    EXPECT_EQ(lua_gettop(L), 1);
}
