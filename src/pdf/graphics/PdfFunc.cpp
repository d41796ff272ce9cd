/*
 * Turns the parameters of a PDF function into a dictionary or stream ready for a document. Each
 * static builder checks its arguments, fills a new object and passes it to the private constructor
 * with the counts of inputs and outputs. The object stays with the function until getReference
 * moves it into the document and keeps the reference. createStitching makes that call on the
 * functions it joins, after comparing the counts their builders recorded.
 */
#include "pdf/graphics/PdfFunc.h"

#include "pdf/graphics/PdfGraphicsDocument.h"
#include "pdf/objects/PdfArr.h"
#include "pdf/objects/PdfNames.h"
#include "pdf/objects/PdfNumber.h"
#include "pdf/objects/PdfStream.h"

#include <cmath>

namespace {

// An empty list passes, so optional arrays can go through the same check. NaN and infinity are
// refused because PDF has no way to write them as numbers.
bool allFinite(const std::vector<float>& values) {
    for (float v : values)
        if (!std::isfinite(v))
            return false;
    return true;
}

// Pairs [low high] of finite numbers, low <= high, at least one pair.
bool isIntervals(const std::vector<float>& values) {
    // The even count must be known before the loop reads values[i + 1], and finiteness before it
    // compares, since a NaN never tests greater and would slip through.
    if (values.empty() || values.size() % 2 != 0 || !allFinite(values))
        return false;
    for (size_t i = 0; i < values.size(); i += 2)
        if (values[i] > values[i + 1])
            return false;
    return true;
}

void putType(PdfFrame& dict, int32_t type) {
    dict.set(PdfNames::FunctionType, std::make_unique<PdfNumber>(type));
}

void putArray(PdfFrame& dict, const PdfIdentifier& key, const std::vector<float>& values) {
    dict.set(key, std::make_unique<PdfArr>(values));
}

// The stream of a function's bytes, compressed, with /Length and /Filter first.
std::unique_ptr<PdfStream> zippedStream(const std::string& bytes) {
    auto stream = std::make_unique<PdfStream>(bytes);
    stream->zip();
    return stream;
}

bool isBitsPerSample(int32_t bits) {
    switch (bits) {
    case 1:
    case 2:
    case 4:
    case 8:
    case 12:
    case 16:
    case 24:
    case 32:
        return true;
    default:
        return false;
    }
}

// Whether the samples hold exactly the bits of every grid point's outputs, rounded up to
// whole bytes. Counted against the bits available, so no product overflows.
bool samplesFit(const std::vector<int32_t>& size, size_t outputs, int32_t bits, size_t bytes) {
    // Three outputs of 1 bit at 3 grid points need 1 x 3 x 3 = 9 bits. Two bytes offer 16, and 9
    // rounds up to 2 bytes, so they fit; 3 bytes are refused as surplus.
    const uint64_t available = static_cast<uint64_t>(bytes) * 8;
    uint64_t needed = static_cast<uint64_t>(bits);
    auto grow = [&](uint64_t factor) {
        // Dividing first lets needed grow only while the product stays within the available bits.
        // The factor must not be 0, which the caller ensures by checking Range and Size
        // beforehand.
        if (needed > available / factor)
            return false;
        needed *= factor;
        return true;
    };
    if (!grow(outputs))
        return false;
    for (int32_t s : size)
        if (!grow(static_cast<uint64_t>(s)))
            return false;
    return (needed + 7) / 8 == bytes;
}

} // namespace

PdfFunc::PdfFunc(PdfGraphicsDocument* e, std::unique_ptr<PdfElem> obj, size_t in, size_t out)
    : engine(e), made(e), object(std::move(obj)), inputs(in), outputs(out) {}

PdfFunc::~PdfFunc() = default;

std::unique_ptr<PdfFunc>
PdfFunc::createSampled(PdfGraphicsDocument* engine, const std::vector<float>& domain,
                       const std::vector<float>& range, const std::vector<int32_t>& size,
                       int32_t bitsPerSample, int32_t order, const std::vector<float>& encode,
                       const std::vector<float>& decode, const std::string& samples) {
    if (engine == nullptr)
        throw "PdfFunc::createSampled ::: no document";
    if (!isIntervals(domain))
        throw "PdfFunc::createSampled ::: Domain should hold an interval per input";
    // Range is required here and for type 4 because the output count comes from it; the other two
    // builders take that count elsewhere and accept an empty Range.
    if (!isIntervals(range))
        throw "PdfFunc::createSampled ::: Range should hold an interval per output";
    const size_t inputs = domain.size() / 2;
    const size_t outputs = range.size() / 2;
    if (size.size() != inputs)
        throw "PdfFunc::createSampled ::: Size should hold a value per input";
    // A zero would make samplesFit divide by 0, and a negative value would become a huge factor
    // there, so this check has to come before it.
    for (int32_t s : size)
        if (s < 1)
            throw "PdfFunc::createSampled ::: Size values should be positive";
    if (!isBitsPerSample(bitsPerSample))
        throw "PdfFunc::createSampled ::: BitsPerSample should be 1, 2, 4, 8, 12, 16, 24 or 32";
    if (order != 1 && order != 3)
        throw "PdfFunc::createSampled ::: Order should be 1 or 3";
    if (!(encode.empty() || encode.size() == 2 * inputs) || !allFinite(encode))
        throw "PdfFunc::createSampled ::: Encode should hold two numbers per input";
    if (!(decode.empty() || decode.size() == 2 * outputs) || !allFinite(decode))
        throw "PdfFunc::createSampled ::: Decode should hold two numbers per output";
    if (!samplesFit(size, outputs, bitsPerSample, samples.size()))
        throw "PdfFunc::createSampled ::: sample data do not match Size, BitsPerSample and "
              "Range";

    std::unique_ptr<PdfStream> stream = zippedStream(samples);
    putType(*stream, 0);
    putArray(*stream, PdfNames::Domain, domain);
    putArray(*stream, PdfNames::Range, range);
    stream->set(PdfNames::Size, std::make_unique<PdfArr>(size));
    stream->set(PdfNames::BitsPerSample, std::make_unique<PdfNumber>(bitsPerSample));
    // 1 is the default of /Order, so the entry is written for cubic alone. Encode and Decode are
    // likewise left out when empty, and a reader then uses 0 to Size - 1 for each input, and the
    // Range.
    if (order != 1)
        stream->set(PdfNames::Order, std::make_unique<PdfNumber>(order));
    if (!encode.empty())
        putArray(*stream, PdfNames::Encode, encode);
    if (!decode.empty())
        putArray(*stream, PdfNames::Decode, decode);
    return std::unique_ptr<PdfFunc>(new PdfFunc(engine, std::move(stream), inputs, outputs));
}

std::unique_ptr<PdfFunc> PdfFunc::createExponential(PdfGraphicsDocument* engine,
                                                    const std::vector<float>& domain,
                                                    const std::vector<float>& range,
                                                    const std::vector<float>& c0,
                                                    const std::vector<float>& c1, float n) {
    if (engine == nullptr)
        throw "PdfFunc::createExponential ::: no document";
    if (domain.size() != 2 || !isIntervals(domain))
        throw "PdfFunc::createExponential ::: Domain should be one interval";
    if (!allFinite(c0) || !allFinite(c1))
        throw "PdfFunc::createExponential ::: C0 and C1 should hold numbers";
    // An empty one stands for its default of one value.
    const size_t outputs = std::max<size_t>(c0.size(), 1);
    // An empty C0 with a three-value C1 is refused, 1 against 3.
    if (std::max<size_t>(c1.size(), 1) != outputs)
        throw "PdfFunc::createExponential ::: C0 and C1 should have the same size";
    if (!range.empty() && (range.size() != 2 * outputs || !isIntervals(range)))
        throw "PdfFunc::createExponential ::: Range should hold an interval per output";
    // This must come before the domain test: on [0 1] a NaN would pass it. That test refuses N =
    // 0.5 on [-1 1], a root of negative numbers, and N = -1 on [0 1], a division by zero.
    if (!std::isfinite(n))
        throw "PdfFunc::createExponential ::: N should be a number";
    // x to the power N must be defined over the whole domain.
    if ((n != std::trunc(n) && domain[0] < 0.0f) ||
        (n < 0.0f && domain[0] <= 0.0f && domain[1] >= 0.0f))
        throw "PdfFunc::createExponential ::: Domain does not suit the exponent N";

    auto dict = std::make_unique<PdfFrame>();
    putType(*dict, 2);
    putArray(*dict, PdfNames::Domain, domain);
    if (!range.empty())
        putArray(*dict, PdfNames::Range, range);
    if (!c0.empty())
        putArray(*dict, PdfNames::C0, c0);
    if (!c1.empty())
        putArray(*dict, PdfNames::C1, c1);
    dict->set(PdfNames::N, std::make_unique<PdfNumber>(n));
    return std::unique_ptr<PdfFunc>(new PdfFunc(engine, std::move(dict), 1, outputs));
}

std::unique_ptr<PdfFunc>
PdfFunc::createStitching(PdfGraphicsDocument* engine, const std::vector<float>& domain,
                         const std::vector<float>& range, const std::vector<PdfFunc*>& functions,
                         const std::vector<float>& bounds, const std::vector<float>& encode) {
    if (engine == nullptr)
        throw "PdfFunc::createStitching ::: no document";
    if (domain.size() != 2 || !isIntervals(domain))
        throw "PdfFunc::createStitching ::: Domain should be one interval";
    if (functions.empty())
        throw "PdfFunc::createStitching ::: no functions";
    // A null first function gets a count of 0 only to avoid reading through it; the loop then
    // throws on it at once.
    const size_t outputs = functions[0] != nullptr ? functions[0]->getOutputCount() : 0;
    for (const PdfFunc* f : functions) {
        // A reference is an object number, which has meaning only within its own document. The
        // null test goes first because the rest calls the function.
        if (f == nullptr || !f->isOfDocument(engine))
            throw "PdfFunc::createStitching ::: functions should be of the same document";
        if (f->getInputCount() != 1 || f->getOutputCount() != outputs)
            throw "PdfFunc::createStitching ::: functions should have one input and the same "
                  "outputs";
    }
    // There is at least one function here, so the subtraction cannot wrap. Three functions need
    // two bounds.
    if (bounds.size() != functions.size() - 1 || !allFinite(bounds))
        throw "PdfFunc::createStitching ::: Bounds should hold one number less than Functions";
    // Each bound is held against the one before, starting from the low end of the domain: on [0
    // 1], 0.25 then 0.5 passes, while 0.5 then 0.25 throws.
    float previous = domain[0];
    for (float b : bounds) {
        if (b < previous || b > domain[1])
            throw "PdfFunc::createStitching ::: Bounds should increase within the Domain";
        previous = b;
    }
    if (encode.size() != 2 * functions.size() || !allFinite(encode))
        throw "PdfFunc::createStitching ::: Encode should hold two numbers per function";
    if (!range.empty() && (range.size() != 2 * outputs || !isIntervals(range)))
        throw "PdfFunc::createStitching ::: Range should hold an interval per output";

    // Asking for a reference stores a function that is not stored yet, so this waits until every
    // check has passed and a refused call adds nothing. The array gets clones because each
    // function keeps its own reference.
    auto refs = std::make_unique<PdfArr>();
    for (PdfFunc* f : functions)
        refs->add(f->getReference().clone());
    auto dict = std::make_unique<PdfFrame>();
    putType(*dict, 3);
    putArray(*dict, PdfNames::Domain, domain);
    if (!range.empty())
        putArray(*dict, PdfNames::Range, range);
    dict->set(PdfNames::Functions, std::move(refs));
    putArray(*dict, PdfNames::Bounds, bounds);
    putArray(*dict, PdfNames::Encode, encode);
    return std::unique_ptr<PdfFunc>(new PdfFunc(engine, std::move(dict), 1, outputs));
}

std::unique_ptr<PdfFunc> PdfFunc::createPostScript(PdfGraphicsDocument* engine,
                                                   const std::vector<float>& domain,
                                                   const std::vector<float>& range,
                                                   const std::string& code) {
    if (engine == nullptr)
        throw "PdfFunc::createPostScript ::: no document";
    if (!isIntervals(domain))
        throw "PdfFunc::createPostScript ::: Domain should hold an interval per input";
    if (!isIntervals(range))
        throw "PdfFunc::createPostScript ::: Range should hold an interval per output";

    // The program goes in as given, without being parsed, so its syntax is the caller's to get
    // right.
    std::unique_ptr<PdfStream> stream = zippedStream(code);
    putType(*stream, 4);
    putArray(*stream, PdfNames::Domain, domain);
    putArray(*stream, PdfNames::Range, range);
    return std::unique_ptr<PdfFunc>(
        new PdfFunc(engine, std::move(stream), domain.size() / 2, range.size() / 2));
}

const PdfEngineRef& PdfFunc::getReference() {
    if (reference != nullptr)
        return *reference;
    // Reached with no object only after an earlier attempt failed: the move below empties the
    // member even when addObject throws, so a failed function cannot be added again and each later
    // call ends here.
    if (object == nullptr)
        throw "PdfFunc::getReference ::: error while getting indirect ref";
    try {
        reference = engine->addObject(std::move(object));
    } catch (...) {
        throw "PdfFunc::getReference ::: error while getting indirect ref";
    }
    return *reference;
}
