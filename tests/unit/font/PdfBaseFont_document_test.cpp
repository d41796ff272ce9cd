// The simple fonts of a document's pages, found through their resources and the form
// XObjects placed on them, in a document built in memory.
#include "pdf/font/PdfBaseFont.h"

#include "pdf/document/PdfEngine.h"
#include "pdf/objects/PdfArr.h"
#include "pdf/objects/PdfNames.h"
#include "pdf/objects/PdfRef.h"
#include "pdf/objects/PdfStream.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// A font dictionary of the subtype and base font, stored in the document.
std::unique_ptr<PdfEngineRef> addFontDict(PdfEngine& e, const PdfIdentifier& subtype,
                                          const std::string& baseFont) {
    auto font = std::make_unique<PdfFrame>(PdfNames::Font);
    font->set(PdfNames::Subtype, std::make_unique<PdfIdentifier>(subtype));
    font->set(PdfNames::BaseFont, std::make_unique<PdfIdentifier>(baseFont, true));
    return e.addObject(std::move(font));
}

// Resources naming the fonts F0, F1, ... and the XObjects X0, X1, ...
std::unique_ptr<PdfFrame> resources(std::vector<std::unique_ptr<PdfElem>> fonts,
                                    std::vector<std::unique_ptr<PdfElem>> xobjects) {
    auto res = std::make_unique<PdfFrame>();
    if (!fonts.empty()) {
        auto dict = std::make_unique<PdfFrame>();
        for (size_t i = 0; i < fonts.size(); ++i)
            dict->set(PdfIdentifier("F" + std::to_string(i), true), std::move(fonts[i]));
        res->set(PdfNames::Font, std::move(dict));
    }
    if (!xobjects.empty()) {
        auto dict = std::make_unique<PdfFrame>();
        for (size_t i = 0; i < xobjects.size(); ++i)
            dict->set(PdfIdentifier("X" + std::to_string(i), true), std::move(xobjects[i]));
        res->set(PdfNames::XObject, std::move(dict));
    }
    return res;
}

template <class... T> std::vector<std::unique_ptr<PdfElem>> list(T... values) {
    std::vector<std::unique_ptr<PdfElem>> v;
    (v.push_back(std::move(values)), ...);
    return v;
}

void addPage(PdfEngine& e, std::unique_ptr<PdfFrame> res) {
    auto page = std::make_unique<PdfFrame>(PdfNames::Page);
    page->set(PdfNames::Resources, std::move(res));
    e.appendPage(std::move(page));
}

std::map<std::string, int32_t> numbers(const std::map<std::string, std::unique_ptr<PdfRef>>& m) {
    std::map<std::string, int32_t> out;
    for (const auto& [name, ref] : m)
        out[name] = ref->getObjectNumber();
    return out;
}

} // namespace

TEST(PdfBaseFontDocument, FontsOfPagesAndForms) {
    PdfEngine e;
    e.newDocument();
    auto helv = addFontDict(e, PdfNames::Type1, "Helvetica");
    // Written /DejaVu#20Sans: the name is decoded.
    auto sans = addFontDict(e, PdfNames::TrueType, "DejaVu Sans");
    ASSERT_EQ(PdfIdentifier("DejaVu Sans", true).getText(), "/DejaVu#20Sans");
    auto cid = addFontDict(e, PdfIdentifier("Type0", true), "Noto");
    auto late = addFontDict(e, PdfNames::TrueType, "Late");
    const int32_t helvNo = helv->getObjectNumber();
    const int32_t sansNo = sans->getObjectNumber();
    const int32_t lateNo = late->getObjectNumber();

    // A form that places itself: read once, no endless walk.
    std::unique_ptr<PdfEngineRef> formRef = e.newReference();
    auto form = std::make_unique<PdfStream>("BT /F0 1 Tf ET");
    form->set(PdfNames::Resources,
              resources(list(sans->clone()), list(formRef->clone(), formRef->clone())));
    e.setObject(std::move(form), formRef.get());

    // Page 1: a simple font, a Type0 font (left out) and a direct font dictionary (not a
    // reference: left out). Page 2: the form, and a font given twice under two names.
    auto direct = std::make_unique<PdfFrame>(PdfNames::Font);
    direct->set(PdfNames::Subtype, std::make_unique<PdfIdentifier>(PdfNames::Type1));
    direct->set(PdfNames::BaseFont, std::make_unique<PdfIdentifier>("Direct", true));
    addPage(e, resources(list(helv->clone(), std::move(cid), std::move(direct)), {}));
    addPage(e, resources(list(late->clone(), late->clone()), list(formRef->clone())));

    const std::map<std::string, int32_t> all{
        {"Helvetica", helvNo}, {"DejaVu Sans", sansNo}, {"Late", lateNo}};
    EXPECT_EQ(numbers(PdfBaseFont::getDocumentFonts(e)), all);
    EXPECT_EQ(numbers(PdfBaseFont::getDocumentFonts(e, 1)),
              (std::map<std::string, int32_t>{{"Helvetica", helvNo}}));
    EXPECT_EQ(numbers(PdfBaseFont::getDocumentFonts(e, 2)),
              (std::map<std::string, int32_t>{{"DejaVu Sans", sansNo}, {"Late", lateNo}}));
    EXPECT_TRUE(PdfBaseFont::getDocumentFonts(e, 3).empty());
    EXPECT_TRUE(PdfBaseFont::getDocumentFonts(e, -1).empty());
}

TEST(PdfBaseFontDocument, DeeplyNestedFormsContributeNothing) {
    PdfEngine e;
    e.newDocument();
    // Level L (1 is the form on the page) uses the font "L<L>"; every form places the next.
    constexpr int levels = 60;
    std::vector<std::unique_ptr<PdfEngineRef>> forms;
    for (int i = 0; i < levels; ++i)
        forms.push_back(e.newReference());
    for (int i = 0; i < levels; ++i) {
        auto font = addFontDict(e, PdfNames::Type1, "L" + std::to_string(i + 1));
        auto form = std::make_unique<PdfStream>("");
        std::vector<std::unique_ptr<PdfElem>> next;
        if (i + 1 < levels)
            next.push_back(forms[i + 1]->clone());
        form->set(PdfNames::Resources, resources(list(std::move(font)), std::move(next)));
        e.setObject(std::move(form), forms[i].get());
    }
    addPage(e, resources({}, list(forms[0]->clone())));
    const auto found = PdfBaseFont::getDocumentFonts(e);
    // The page is read at depth 2 and each form one deeper; nothing beyond depth 50.
    EXPECT_EQ(found.size(), 48u);
    EXPECT_EQ(found.count("L48"), 1u);
    EXPECT_EQ(found.count("L49"), 0u);
    EXPECT_EQ(found.count("L60"), 0u);
}

TEST(PdfBaseFontDocument, PageTreeLoopsAndEmptyDocuments) {
    PdfEngine none;
    EXPECT_TRUE(PdfBaseFont::getDocumentFonts(none).empty());

    PdfEngine e;
    e.newDocument();
    auto font = addFontDict(e, PdfNames::TrueType, "Inner");
    const int32_t fontNo = font->getObjectNumber();
    // An intermediate node whose kids hold itself and a page.
    std::unique_ptr<PdfEngineRef> nodeRef = e.newReference();
    auto page = std::make_unique<PdfFrame>(PdfNames::Page);
    page->set(PdfNames::Resources, resources(list(std::move(font)), {}));
    auto node = std::make_unique<PdfFrame>(PdfNames::Pages);
    auto kids = std::make_unique<PdfArr>(nodeRef->clone());
    kids->add(e.addObject(std::move(page)));
    node->set(PdfNames::Kids, std::move(kids));
    e.setObject(std::move(node), nodeRef.get());
    static_cast<PdfArr*>(e.getPagesRoot()->get(PdfNames::Kids))->add(nodeRef->clone());
    EXPECT_EQ(numbers(PdfBaseFont::getDocumentFonts(e)),
              (std::map<std::string, int32_t>{{"Inner", fontNo}}));
}
