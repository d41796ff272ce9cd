// Four Lua states of one process, each in a thread of its own, as a host with several script
// threads runs them, through the built qel_PDF.so: pdfengine create/add/close cycles and ToPDF
// conversions, with and without AES-256, all at once. The module's calls wait for each other:
// every call reports OK, and every file passes qpdf --check. scripts/test.sh runs it under
// ThreadSanitizer as well as in the normal and the AddressSanitizer build.
#include "LoadModule.h"
#include "LuaTestHost.h"
#include "RunTool.h"
#include "ScanFixtures.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <latch>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string luaString(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

constexpr int cycles = 4;
const std::string plainPdfa = "{'pdfa', ''}";
const std::string plainSecure = "{'secure', '', '', '', '', '', '', ''}";
const std::string aes256 = "{'secure', 'AESV3 (AES256 SHA256)', 'user', 'owner', '2', '4', '1', "
                           "'1'}";

// One thread's script state: what it runs, the files it writes (each with its password and its
// number of pages) and the reports it must see besides the progress.
struct Worker {
    std::string script;
    struct File {
        std::string path, password;
        int pages;
    };
    std::vector<File> files;
    std::vector<std::string> expected;
    std::vector<std::string> reports;
    std::string error;
};

void runWorker(RegisterFn reg, Worker& w, std::latch& start) {
    LuaTestHost host;
    reg(host.L);
    lua_settop(host.L, 0);
    start.arrive_and_wait();
    try {
        host.run(w.script);
    } catch (const std::exception& e) {
        w.error = e.what();
    }
    for (const std::string& r : host.reports())
        if (r.find(":%") == std::string::npos)
            w.reports.push_back(r);
}

} // namespace

TEST(ScriptThreads, FourStatesConvertAtOnce) {
    RegisterFn reg = loadRegister();
    ASSERT_NE(reg, nullptr);
    TempDir dir;
    const std::string jpeg = fixtures::render("jpeg", 150, 1240, 1754).string();
    const std::string gray = fixtures::render("jpeggray", 50, 413, 585).string();
    const std::string tiff = fixtures::render("tiffg4", 100, 827, 1169).string();
    auto out = [&](const std::string& name) { return (dir.path() / name).string(); };

    std::vector<Worker> workers(4);
    for (int i = 1; i <= cycles; ++i) {
        const std::string n = std::to_string(i);
        // pdfengine, plain, and a CallBack that calls in again while the document is open.
        {
            Worker& w = workers[0];
            const std::string d = luaString(out("engine" + n + ".pdf"));
            w.script += "pdfengine.CreatePdfDoc(" + d + ", " + plainPdfa + ", " + plainSecure +
                        ", 0, 0)\npdfengine.AddImage(" + d + ", " + luaString(jpeg) +
                        ")\npdfengine.AddImage(" + d + ", " + luaString(tiff) +
                        ")\npdfengine.ClosePdfDoc(" + d + ", 'a', 'k', 's')\n";
            w.files.push_back({out("engine" + n + ".pdf"), "", 2});
            w.expected.insert(w.expected.end(),
                              {"CreatePdfDoc:OK", "AddImage:OK", "SetPDFDocumentSize:OK",
                               "AddImage:OK", "SetPDFDocumentSize:OK", "ClosePdfDoc:OK"});
        }
        // pdfengine, AES-256, its own page size.
        {
            Worker& w = workers[1];
            const std::string d = luaString(out("secret" + n + ".pdf"));
            w.script += "pdfengine.CreatePdfDoc(" + d + ", " + plainPdfa + ", " + aes256 +
                        ", 300, 400)\npdfengine.AddImage(" + d + ", " + luaString(gray) +
                        ")\npdfengine.AddImage(" + d + ", " + luaString(jpeg) +
                        ")\npdfengine.ClosePdfDoc(" + d + ")\n";
            w.files.push_back({out("secret" + n + ".pdf"), "user", 2});
            w.expected.insert(w.expected.end(),
                              {"CreatePdfDoc:OK", "AddImage:OK", "AddImage:OK", "ClosePdfDoc:OK"});
        }
        // ToPDF, plain.
        {
            Worker& w = workers[2];
            const std::string d = out("plain" + n + ".pdf");
            w.script += "assert(ToPDF(" + luaString(d) + ", {" + luaString(tiff) + ", " +
                        luaString(gray) + ", " + luaString(jpeg) + "}, " + plainPdfa + ", " +
                        plainSecure + ", 'Anna', 'k', 's'))\n";
            w.files.push_back({d, "", 3});
            w.expected.push_back("ToPDF:OK");
        }
        // ToPDF, AES-256: large pages go to the encryption workers.
        {
            Worker& w = workers[3];
            const std::string d = out("aes" + n + ".pdf");
            w.script += "assert(ToPDF(" + luaString(d) + ", {" + luaString(jpeg) + ", " +
                        luaString(tiff) + ", " + luaString(jpeg) + ", " + luaString(jpeg) + "}, " +
                        plainPdfa + ", " + aes256 + "))\n";
            w.files.push_back({d, "user", 4});
            w.expected.push_back("ToPDF:OK");
        }
    }
    workers[0].script = "local report = CallBack\n"
                        "function CallBack(t) report(t) if t == 'AddImage:OK' then "
                        "assert(SetPDFDocumentSize(0, 0)) end end\n" +
                        workers[0].script;

    std::latch start(static_cast<std::ptrdiff_t>(workers.size()));
    std::vector<std::thread> threads;
    for (Worker& w : workers)
        threads.emplace_back(runWorker, reg, std::ref(w), std::ref(start));
    for (std::thread& t : threads)
        t.join();

    for (size_t i = 0; i < workers.size(); ++i) {
        const Worker& w = workers[i];
        SCOPED_TRACE("state " + std::to_string(i));
        EXPECT_EQ(w.error, "");
        EXPECT_EQ(w.reports, w.expected);
        for (const Worker::File& f : w.files) {
            const std::string password =
                f.password.empty() ? "" : " --password=" + shellQuote(f.password);
            const ToolResult check = runTool("qpdf --check" + password + " " + shellQuote(f.path));
            EXPECT_EQ(check.status, 0) << f.path << "\n" << check.output;
            const ToolResult pages =
                runTool("qpdf --show-npages" + password + " " + shellQuote(f.path));
            EXPECT_EQ(pages.output, std::to_string(f.pages) + "\n") << f.path;
        }
    }
}
