"""register_in_engine in the stock lua5.1: the script names it creates, its one line of
standard output, and the module's exported symbols and libraries."""

import subprocess

import qelhost


def sorted_keys(table_expr):
    return ("(function() local k = {} for name in pairs(%s) do k[#k + 1] = name end "
            "table.sort(k) return table.concat(k, ' ') end)()" % table_expr)


class Registration(qelhost.HostTestCase):
    def test_globals_module_and_metatable(self):
        r = self.run_clean(r"""
            assert(type(ToPDF) == "function", "ToPDF")
            assert(type(SetPDFDocumentSize) == "function", "SetPDFDocumentSize")
            assert(type(pdfengine) == "table", "pdfengine")
            assert(package.loaded.pdfengine == pdfengine, "module not in package.loaded")
            local mt = debug.getregistry().pdfengine
            assert(type(mt) == "table", "no registry metatable")
            assert(rawget(mt, "__index") == pdfengine, "__index")
            assert(rawget(mt, "__metatable") == pdfengine, "__metatable")
            io.write(%s, "\n", %s, "\n")
            for _, name in ipairs({"CreatePdfDoc", "ClosePdfDoc", "AddImage"}) do
              assert(type(pdfengine[name]) == "function", name)
            end
            assert(type(mt.__gc) == "function" and type(mt.__tostring) == "function")
            """ % (sorted_keys("pdfengine"), sorted_keys("debug.getregistry().pdfengine")))
        self.assertEqual(r.stdout.splitlines(), [
            "registered - PDF plug-in",
            "AddImage ClosePdfDoc CreatePdfDoc",
            "__gc __index __metatable __tostring",
        ])
        self.assertEqual(r.stderr, "")
        self.assertEqual(r.reports, [])

    def test_standard_output_is_exactly_one_line(self):
        r = self.run_clean("")
        self.assertEqual(r.stdout, "registered - PDF plug-in\n")

    def test_line_is_flushed_before_the_host_writes(self):
        # The host writes through its own descriptor: the module's line must already be out.
        r = self.run_clean('local f = io.open("/dev/stdout", "w") '
                           'f:write("host\\n") f:close()', register=True)
        self.assertEqual(r.stdout, "registered - PDF plug-in\nhost\n")

    def test_metatable_on_a_userdata(self):
        r = self.run_clean(r"""
            local mt = debug.getregistry().pdfengine
            local u = newproxy()
            debug.setmetatable(u, mt)
            io.write(tostring(u), "\n")
            assert(getmetatable(u) == pdfengine, "__metatable hides the metatable")
            assert(u.AddImage == pdfengine.AddImage, "__index reaches the module")
            assert(select("#", mt.__gc(u)) == 0, "__gc returns nothing")
            assert(tostring(mt.__tostring(42)):match("^PdfEngineLuaImpl: "), "non-userdata")
            u = nil
            collectgarbage()
            collectgarbage()
            io.write("collected\n")
            """)
        lines = r.stdout.splitlines()
        self.assertRegex(lines[1], r"^PdfEngineLuaImpl: 0x[0-9a-f]+$")
        self.assertEqual(lines[2], "collected")

    def test_second_registration_registers_again(self):
        r = self.run_clean(r"""
            local module, mt = pdfengine, debug.getregistry().pdfengine
            ToPDF, SetPDFDocumentSize = nil, nil
            QEL_REGISTER()
            assert(type(ToPDF) == "function" and type(SetPDFDocumentSize) == "function")
            assert(pdfengine == module and debug.getregistry().pdfengine == mt)
            assert(mt.__index == pdfengine and mt.__metatable == pdfengine)
            """)
        self.assertEqual(r.stdout, "registered - PDF plug-in\n" * 2)

    def test_nothing_happens_before_registration(self):
        r = self.run_clean('assert(ToPDF == nil and pdfengine == nil) io.write("clean\\n")',
                           register=False)
        self.assertEqual(r.stdout, "clean\n")


class ModuleFile(qelhost.HostTestCase):
    def test_exports_only_register_in_engine(self):
        out = subprocess.run(["nm", "-D", "--defined-only", qelhost.MODULE], capture_output=True,
                             text=True, check=True).stdout
        symbols = [line.split()[-1] for line in out.splitlines() if line.strip()]
        self.assertEqual(symbols, ["register_in_engine"])
        kinds = [line.split()[-2] for line in out.splitlines() if line.strip()]
        self.assertEqual(kinds, ["T"])

    def test_does_not_link_the_lua_library(self):
        out = subprocess.run(["readelf", "-d", qelhost.MODULE], capture_output=True, text=True,
                             check=True).stdout
        needed = [line for line in out.splitlines() if "(NEEDED)" in line]
        self.assertTrue(needed)
        for line in needed:
            self.assertNotIn("liblua", line)
        undefined = subprocess.run(["nm", "-D", "--undefined-only", qelhost.MODULE],
                                   capture_output=True, text=True, check=True).stdout
        self.assertIn("lua_pushcclosure", undefined)


if __name__ == "__main__":
    qelhost.main()
