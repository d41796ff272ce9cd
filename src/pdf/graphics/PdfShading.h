// Shadings: smooth colour transitions painted through a function, of the function-based (1),
// axial (2) and radial (3) types, with builders of a two-colour axial or radial shading in
// one call. A shading is made and owned by its user; its dictionary passes to the document
// when it is stored (writeObject), exactly once, under the reference reserved on the first
// request. Its colour space follows the kind of the colour that chose it; the colour (and a
// spot colour's space) must outlive the shading.
#pragma once

#include "pdf/graphics/PdfGraphicsDocument.h"
#include "pdf/graphics/PdfResourceKey.h"
#include "pdf/objects/PdfEngineRef.h"
#include "pdf/objects/PdfFrame.h"

#include <memory>
#include <vector>

class ColorOneRaw;
class PdfColorSpaceDetails;
class PdfFunc;

class PdfShading : public PdfResourceKey {
public:
    explicit PdfShading(PdfGraphicsDocument* engine);
    ~PdfShading();
    PdfShading(const PdfShading&) = delete;
    PdfShading& operator=(const PdfShading&) = delete;

    // /ColorSpace by the colour's kind: /DeviceGray, /DeviceCMYK, the document's spot colour
    // space (its record kept here), /DeviceRGB for RGB and any kind without a meaning;
    // pattern kinds throw.
    void setColorSpace(const ColorOneRaw* color);
    [[noreturn]] static void throwColorSpaceError();
    // Throws unless both colours can share one colour space: the same kind, and for spot
    // colours the same spot colour space.
    static void checkCompatibleColors(const ColorOneRaw* color0, const ColorOneRaw* color1);
    // Appends the colour's components in its colour space (the tint of a spot colour).
    static void getColorComponents(const ColorOneRaw* color, std::vector<float>& out);

    // Type 1 over a two-input function; domain empty or four values, matrix empty or six.
    static std::unique_ptr<PdfShading> createFunctionShading(PdfGraphicsDocument* engine,
                                                             const ColorOneRaw* color,
                                                             const std::vector<float>& domain,
                                                             const std::vector<float>& matrix,
                                                             PdfFunc* function);
    // Type 2 from [x0 y0 x1 y1] over a one-input function; domain empty or two values;
    // extend empty or two values, written when one of them is true.
    static std::unique_ptr<PdfShading>
    createAxial(PdfGraphicsDocument* engine, const ColorOneRaw* color,
                const std::vector<float>& coords, const std::vector<float>& domain,
                PdfFunc* function, const std::vector<bool>& extend);
    // Type 3 from [x0 y0 r0 x1 y1 r1], radii not negative; otherwise as createAxial.
    static std::unique_ptr<PdfShading>
    createRadial(PdfGraphicsDocument* engine, const ColorOneRaw* color,
                 const std::vector<float>& coords, const std::vector<float>& domain,
                 PdfFunc* function, const std::vector<bool>& extend);
    // From colour 0 to colour 1 through an exponential function (N 1), in colour 0's space.
    static std::unique_ptr<PdfShading> simpleAxial(PdfGraphicsDocument* engine, double x0,
                                                   double y0, double x1, double y1,
                                                   const ColorOneRaw* color0,
                                                   const ColorOneRaw* color1, bool extendStart,
                                                   bool extendEnd);
    // Extends both ends.
    static std::unique_ptr<PdfShading> simpleAxial(PdfGraphicsDocument* engine, float x0, float y0,
                                                   float x1, float y1, const ColorOneRaw* color0,
                                                   const ColorOneRaw* color1);
    static std::unique_ptr<PdfShading> simpleRadial(PdfGraphicsDocument* engine, double x0,
                                                    double y0, double r0, double x1, double y1,
                                                    double r1, const ColorOneRaw* color0,
                                                    const ColorOneRaw* color1, bool extendStart,
                                                    bool extendEnd);
    static std::unique_ptr<PdfShading> simpleRadial(PdfGraphicsDocument* engine, float x0, float y0,
                                                    float r0, float x1, float y1, float r1,
                                                    const ColorOneRaw* color0,
                                                    const ColorOneRaw* color1);

    // Sh and the number the document's shading registry gives.
    const PdfIdentifier* getName() const { return name.get(); }
    void setName(int32_t number);
    // Reserved in the document on the first call.
    const PdfEngineRef& getReference();
    PdfGraphicsDocument* getEngine() const { return engine; }
    // Made for the document the engine is making now (not an earlier one of it).
    bool isOfDocument(const PdfGraphicsDocument* document) const { return made.isOf(document); }
    int32_t getShadingType() const { return shadingType; }
    PdfColorSpaceDetails* getColorSpaceDetails() const { return colorSpaceDetails; }
    const ColorOneRaw* getColor() const { return color; }

    // Exactly four values.
    void setBBox(const std::vector<float>& box);
    std::vector<float> getBBox() const { return bbox; }
    void setAntiAlias(bool on);

    // Stores the dictionary (with /BBox and /AntiAlias when set) under the reference; a
    // stored shading is not stored again, and its setters throw.
    void writeObject();
    bool isStored() const { return dictionary == nullptr; }
    // The dictionary until it is stored, then null.
    const PdfFrame* getDictionary() const { return dictionary.get(); }

private:
    static std::unique_ptr<PdfShading>
    createGradient(PdfGraphicsDocument* engine, const ColorOneRaw* color,
                   const std::vector<float>& coords, const std::vector<float>& domain,
                   PdfFunc* function, const std::vector<bool>& extend, int32_t type);
    static std::unique_ptr<PdfShading> simpleGradient(PdfGraphicsDocument* engine,
                                                      const std::vector<float>& coords,
                                                      const ColorOneRaw* color0,
                                                      const ColorOneRaw* color1, bool extendStart,
                                                      bool extendEnd, int32_t type);
    // The dictionary, or a throw of the method's text when the shading is stored.
    PdfFrame& openDictionary(const char* storedText);
    void putFunction(PdfFunc* function, size_t inputs, const char* text);

    std::unique_ptr<PdfFrame> dictionary;
    PdfGraphicsDocument* engine;
    PdfDocumentBond made;
    int32_t shadingType = 0;
    PdfColorSpaceDetails* colorSpaceDetails = nullptr;
    std::unique_ptr<PdfIdentifier> name;
    std::unique_ptr<PdfEngineRef> reference;
    const ColorOneRaw* color = nullptr;
    std::vector<float> bbox;
    bool antiAlias = false;
};
