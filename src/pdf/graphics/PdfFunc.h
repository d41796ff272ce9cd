// PDF functions of the four types (sampled, exponential, stitching, PostScript calculator),
// which map input values to colour components for shadings and spot colour spaces. A
// function is built whole by one of the static builders and added to the document the first
// time its reference is asked for; its dictionary or stream then belongs to the document.
// Every builder checks the sizes the function types rely on and throws a message text for a
// function no reader could evaluate.
#pragma once

#include "pdf/graphics/PdfGraphicsDocument.h"
#include "pdf/objects/PdfEngineRef.h"

#include <memory>
#include <string>
#include <vector>

class PdfFunc {
public:
    // Type 0: /Size values per input, samples of bitsPerSample bits (1, 2, 4, 8, 12, 16, 24 or
    // 32) for every output at every grid point, packed in rows without padding; order 1
    // (linear) or 3 (cubic). The samples are Flate-compressed at once.
    static std::unique_ptr<PdfFunc>
    createSampled(PdfGraphicsDocument* engine, const std::vector<float>& domain,
                  const std::vector<float>& range, const std::vector<int32_t>& size,
                  int32_t bitsPerSample, int32_t order, const std::vector<float>& encode,
                  const std::vector<float>& decode, const std::string& samples);
    // Type 2: one input; C0 and C1 empty for their defaults [0] and [1].
    static std::unique_ptr<PdfFunc> createExponential(PdfGraphicsDocument* engine,
                                                      const std::vector<float>& domain,
                                                      const std::vector<float>& range,
                                                      const std::vector<float>& c0,
                                                      const std::vector<float>& c1, float n);
    // Type 3: one input split by bounds among one-input functions of the same document and
    // the same number of outputs, each added to the document now. The functions stay their
    // callers'.
    static std::unique_ptr<PdfFunc>
    createStitching(PdfGraphicsDocument* engine, const std::vector<float>& domain,
                    const std::vector<float>& range, const std::vector<PdfFunc*>& functions,
                    const std::vector<float>& bounds, const std::vector<float>& encode);
    // Type 4: the calculator program, braces included. Flate-compressed at once.
    static std::unique_ptr<PdfFunc> createPostScript(PdfGraphicsDocument* engine,
                                                     const std::vector<float>& domain,
                                                     const std::vector<float>& range,
                                                     const std::string& code);

    ~PdfFunc();
    PdfFunc(const PdfFunc&) = delete;
    PdfFunc& operator=(const PdfFunc&) = delete;

    // Adds the function to the document the first time; the same reference after that.
    const PdfEngineRef& getReference();
    PdfGraphicsDocument* getEngine() const { return engine; }
    // Made for the document the engine is making now (not an earlier one of it).
    bool isOfDocument(const PdfGraphicsDocument* document) const { return made.isOf(document); }
    size_t getInputCount() const { return inputs; }
    size_t getOutputCount() const { return outputs; }
    // The dictionary or stream until it is added to the document, then null.
    const PdfElem* getObject() const { return object.get(); }

private:
    PdfFunc(PdfGraphicsDocument* engine, std::unique_ptr<PdfElem> object, size_t inputs,
            size_t outputs);

    PdfGraphicsDocument* engine;
    PdfDocumentBond made;
    std::unique_ptr<PdfEngineRef> reference;
    std::unique_ptr<PdfElem> object;
    size_t inputs;
    size_t outputs;
};
