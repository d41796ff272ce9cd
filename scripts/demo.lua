-- How a host uses qel_PDF: load the module beside the interpreter, register it, give it a
-- global CallBack for its reports, then convert scans with ToPDF (one call per document) or
-- with the pdfengine module (a document kept open over several calls).
--
--   lua5.1 scripts/demo.lua <path of qel_PDF.so> <folder with scans/>
local module, folder = arg[1], arg[2]
assert(module and folder, "usage: lua5.1 demo.lua <qel_PDF.so> <folder>")

-- Every report arrives here as one string: "ToPDF:%50", "ToPDF:OK", "AddImage:FAIL - ...".
function CallBack(text)
  print("  report: " .. text)
end

local register = assert(package.loadlib(module, "register_in_engine"))
register()

local scans = folder .. "/scans/"
local pages = { scans .. "page1.tif", scans .. "page2.tif", scans .. "page3.tif",
                scans .. "photo.jpg" }
local noPdfA = { "pdfa", "" }
local noSecurity = { "secure", "", "", "", "", "", "", "" }

print("ToPDF: the batch as one A4 document")
print("  result: " .. tostring(ToPDF(folder .. "/batch.pdf", pages, noPdfA, noSecurity,
                                     "Demo Author", "demo, scans", "A sample batch")))

print("SetPDFDocumentSize and ToPDF: A5 pages, AES-256, user password \"user\"")
SetPDFDocumentSize(420, 595)
-- method, user password, owner password, print level (2: high quality), changes level,
-- copy flag, accessibility flag
local aes256 = { "secure", "AESV3 (AES256 SHA256)", "user", "owner", "2", "0", "0", "1" }
print("  result: " .. tostring(ToPDF(folder .. "/batch-aes256.pdf", pages, noPdfA, aes256)))
SetPDFDocumentSize(0, 0)

print("pdfengine: a PDF/A-1b document built page by page")
local letter = folder .. "/letter-pdfa.pdf"
pdfengine.CreatePdfDoc(letter, { "pdfa", "/usr/share/color/icc/sRGB.icc" }, noSecurity, 0, 0)
for _, page in ipairs(pages) do
  pdfengine.AddImage(letter, page)
end
pdfengine.ClosePdfDoc(letter, "Demo Author", "letter", "The sample letter as PDF/A")

print("a refused call: the reason comes with the report")
print("  result: " .. tostring(ToPDF(folder .. "/none.pdf", { scans .. "letter.ps" }, noPdfA,
                                     noSecurity)))
