/*
 * Builds the four kinds of PDF function (sampled, exponential, stitching and PostScript) and
 * compares their dictionaries as text, reading stream data back where there is some. A factory
 * checks its arguments and builds the object without touching the document; getReference adds it
 * on the first call and returns the same number afterwards. Text can therefore be read from
 * getObject before that call and has to come from the document after it. The next free object
 * number, read beforehand, predicts the references and also shows that refused arguments leave the
 * document unchanged.
 */
#include "pdf/graphics/PdfFunc.h"

#include "GraphicsTestKit.h"

#include <functional>
#include <limits>

namespace {

// PDF has no way to write an infinite number, so this value has to be refused wherever it turns up
// in the arguments.
const float inf = std::numeric_limits<float>::infinity();
// Intervals are stored flat as lower and upper bound in turn: this is one interval, and rgbRange
// is three, one per colour component.
const std::vector<float> unit = {0.0f, 1.0f};
const std::vector<float> rgbRange = {0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f};

// Picks out the compressed length, which depends on the deflate output and so cannot be written
// into the expected text. In "<</Length 14/Filter" the key is at 2, the digits start at 2 + 8 = 10
// and the next slash is at 12, so 12 - 2 - 8 = 2 characters are taken. The key has to be there and
// another entry has to follow it.
std::string lengthOf(const std::string& dict) {
    size_t at = dict.find("/Length ");
    return dict.substr(at + 8, dict.find('/', at + 1) - at - 8);
}

} // namespace

TEST(PdfFunc, Exponential) {
    auto e = newEngine();
    const int32_t first = e->getNextNumber();
    // The empty vector means no Range, so the three outputs are counted from C0 and C1. The
    // function fades from red to blue; at 0.5 it gives [0.5 0 0.5].
    auto f = PdfFunc::createExponential(e.get(), unit, {}, {1, 0, 0}, {0, 0, 1}, 1.0f);
    EXPECT_EQ(e->getNextNumber(), first); // nothing in the document before it is asked for
    EXPECT_EQ(writeText(*f->getObject()),
              "<</FunctionType 2/Domain[0. 1.]/C0[1. 0. 0.]/C1[0. 0. 1.]/N 1.>>");
    EXPECT_EQ(f->getInputCount(), 1u);
    EXPECT_EQ(f->getOutputCount(), 3u);

    // Added once, the same reference after that.
    const int32_t number = f->getReference().getObjectNumber();
    EXPECT_EQ(number, first);
    EXPECT_EQ(f->getReference().getObjectNumber(), number);
    EXPECT_EQ(e->getNextNumber(), first + 1);
    // The object has moved into the document, so getObject has nothing left to give and the text
    // is read from there.
    EXPECT_EQ(f->getObject(), nullptr);
    EXPECT_EQ(storedText(*e, number),
              "<</FunctionType 2/Domain[0. 1.]/C0[1. 0. 0.]/C1[0. 0. 1.]/N 1.>>");

    // Defaults of C0 and C1 left out; a range written when there is one.
    auto g = PdfFunc::createExponential(e.get(), {0.0f, 2.0f}, unit, {}, {}, 2.5f);
    EXPECT_EQ(writeText(*g->getObject()), "<</FunctionType 2/Domain[0. 2.]/Range[0. 1.]/N 2.5>>");
    EXPECT_EQ(g->getOutputCount(), 1u);
}

TEST(PdfFunc, Sampled) {
    auto e = newEngine();
    // The length is given because the literal holds zero bytes; without it the string would end
    // after the first byte. 2 points x 3 outputs x 8 bits make 48 bits, which is these 6 bytes.
    const std::string samples("\xff\x00\x00\x00\x00\xff", 6);
    auto f = PdfFunc::createSampled(e.get(), unit, rgbRange, {2}, 8, 1, {}, {}, samples);
    const int32_t n = f->getReference().getObjectNumber();
    const std::string dict = storedText(*e, n);
    // Order 1 and the empty encode and decode are PDF defaults, so none of them appears in the
    // dictionary.
    EXPECT_EQ(dict, "<</Length " + lengthOf(dict) +
                        "/Filter/FlateDecode/FunctionType 0/Domain[0. 1.]/Range[0. 1. 0. 1. 0. "
                        "1.]/Size[2]/BitsPerSample 8>>");
    // The comparison is with the data after Flate decoding, not with the stored bytes.
    EXPECT_EQ(storedStreamData(*e, n), samples);
    EXPECT_EQ(f->getOutputCount(), 3u);

    // Order 3 is written; an encode without a decode writes /Encode alone. Two inputs of
    // 3 x 2 points, one output of 4 bits: 6 samples in 3 bytes.
    auto g = PdfFunc::createSampled(e.get(), {0, 1, 0, 1}, unit, {3, 2}, 4, 3, {0, 2, 0, 1}, {},
                                    std::string(3, '\x5a'));
    const std::string gd = storedText(*e, g->getReference().getObjectNumber());
    EXPECT_NE(gd.find("/Size[3 2]/BitsPerSample 4/Order 3/Encode[0. 2. 0. 1.]>>"),
              std::string::npos)
        << gd;
    // The count comes from the Domain: four numbers are two intervals.
    EXPECT_EQ(g->getInputCount(), 2u);

    // A decode is written; the last byte is padded: 3 points x 1 output x 12 bits = 4.5 bytes.
    auto h =
        PdfFunc::createSampled(e.get(), unit, unit, {3}, 12, 1, {}, {1, 0}, std::string(5, '\0'));
    // A Decode pair may run downwards, unlike a Domain interval: the lowest sample value gives 1
    // and the highest gives 0.
    EXPECT_NE(storedText(*e, h->getReference().getObjectNumber()).find("/Decode[1. 0.]>>"),
              std::string::npos);
}

TEST(PdfFunc, StitchingAddsItsFunctionsFirst) {
    auto e = newEngine();
    auto a = PdfFunc::createExponential(e.get(), unit, {}, {1, 0, 0}, {0, 1, 0}, 1.0f);
    auto b = PdfFunc::createExponential(e.get(), unit, {}, {0, 1, 0}, {0, 0, 1}, 1.0f);
    // Creating a and b has used up no numbers, so this is the one that the first of them will get.
    const int32_t first = e->getNextNumber();
    // One bound splits the Domain between two functions, and each Encode pair stretches its half
    // back to 0 to 1. For x = 0.25 the first function is called with 0.5 and gives [0.5 0.5 0];
    // both functions give green where they meet.
    auto s = PdfFunc::createStitching(e.get(), unit, {}, {a.get(), b.get()}, {0.5f}, {0, 1, 0, 1});
    EXPECT_EQ(a->getReference().getObjectNumber(), first);
    EXPECT_EQ(b->getReference().getObjectNumber(), first + 1);
    // This has to come before the getReference call on s, after which getObject would return null.
    EXPECT_EQ(writeText(*s->getObject()),
              "<</FunctionType 3/Domain[0. 1.]/Functions[" + std::to_string(first) + " 0 R " +
                  std::to_string(first + 1) + " 0 R]/Bounds[0.5]/Encode[0. 1. 0. 1.]>>");
    EXPECT_EQ(s->getOutputCount(), 3u);
    // The parts are written as references, so they need their numbers first and the stitching
    // function comes after them.
    EXPECT_EQ(s->getReference().getObjectNumber(), first + 2);
}

TEST(PdfFunc, PostScript) {
    auto e = newEngine();
    // Leaves three results for one input, matching the three intervals of rgbRange: x = 0.25 gives
    // 0.25, 0.75 and 0.5. The braces belong to the stream data.
    const std::string code = "{dup 1 exch sub 0.5}";
    auto f = PdfFunc::createPostScript(e.get(), unit, rgbRange, code);
    const int32_t n = f->getReference().getObjectNumber();
    const std::string dict = storedText(*e, n);
    EXPECT_EQ(dict, "<</Length " + lengthOf(dict) +
                        "/Filter/FlateDecode/FunctionType 4/Domain[0. 1.]/Range[0. 1. 0. 1. 0. "
                        "1.]>>");
    EXPECT_EQ(storedStreamData(*e, n), code);
}

TEST(PdfFunc, WrongSizesThrow) {
    auto e = newEngine();
    PdfEngine* d = e.get();
    // A second document with its own object numbers, where a reference from the first would mean
    // some other object.
    PdfEngine other;
    other.newDocument();
    // Valid functions that differ in one respect each: one output, three outputs, two inputs, and
    // another document. The stitching cases combine them so that a single rule is broken at a
    // time.
    auto one = PdfFunc::createExponential(d, unit, {}, {}, {}, 1.0f);
    auto three = PdfFunc::createExponential(d, unit, {}, {0, 0, 0}, {1, 1, 1}, 1.0f);
    auto twoIn = PdfFunc::createPostScript(d, {0, 1, 0, 1}, unit, "{add}");
    auto foreign = PdfFunc::createExponential(&other, unit, {}, {}, {}, 1.0f);
    // Exactly the data that Size 2, 8 bits and rgbRange call for, so a case using those values
    // fails for its other argument and not for the data.
    const std::string six(6, '\0');
    struct Case {
        // The lambdas capture by reference and run only in the loop at the end, so the functions
        // and documents above have to live until then.
        std::function<void()> call;
        const char* text;
    };
    const Case cases[] = {
        // exponential
        {[&] { PdfFunc::createExponential(nullptr, unit, {}, {}, {}, 1); },
         "PdfFunc::createExponential ::: no document"},
        {[&] {
             // Two intervals would mean two inputs, and an exponential function takes one.
             PdfFunc::createExponential(d, {0, 1, 0, 1}, {}, {}, {}, 1);
         },
         "PdfFunc::createExponential ::: Domain should be one interval"},
        {[&] {
             // The bounds are in the wrong order, which is refused with the same message as a
             // wrong count.
             PdfFunc::createExponential(d, {1, 0}, {}, {}, {}, 1);
         },
         "PdfFunc::createExponential ::: Domain should be one interval"},
        {[&] {
             PdfFunc::createExponential(d, unit, {}, {0, 0}, {1, 1, 1}, 1);
         },
         "PdfFunc::createExponential ::: C0 and C1 should have the same size"},
        {[&] {
             PdfFunc::createExponential(d, unit, {}, {0, 0, 0}, {}, 1);
         }, // C1 defaults to [1]
         "PdfFunc::createExponential ::: C0 and C1 should have the same size"},
        {[&] { PdfFunc::createExponential(d, unit, {}, {inf}, {1}, 1); },
         "PdfFunc::createExponential ::: C0 and C1 should hold numbers"},
        {[&] {
             // Two outputs need four numbers in the Range.
             PdfFunc::createExponential(d, unit, {0, 1}, {0, 0}, {1, 1}, 1);
         },
         "PdfFunc::createExponential ::: Range should hold an interval per output"},
        {[&] { PdfFunc::createExponential(d, unit, {}, {}, {}, inf); },
         "PdfFunc::createExponential ::: N should be a number"},
        {[&] {
             // A fractional exponent needs x from 0 upwards; the Domain [0 2] with N = 2.5 passes
             // in the first test.
             PdfFunc::createExponential(d, {-1, 1}, {}, {}, {}, 0.5f);
         }, // root of x < 0
         "PdfFunc::createExponential ::: Domain does not suit the exponent N"},
        {[&] { PdfFunc::createExponential(d, unit, {}, {}, {}, -1); }, // 1 / 0
         "PdfFunc::createExponential ::: Domain does not suit the exponent N"},
        // sampled
        {[&] {
             // Three numbers do not divide into pairs.
             PdfFunc::createSampled(d, {0, 1, 0}, unit, {2}, 8, 1, {}, {}, six);
         },
         "PdfFunc::createSampled ::: Domain should hold an interval per input"},
        {[&] { PdfFunc::createSampled(d, unit, {}, {2}, 8, 1, {}, {}, six); },
         "PdfFunc::createSampled ::: Range should hold an interval per output"},
        {[&] {
             // Two grid sizes for a Domain with one input.
             PdfFunc::createSampled(d, unit, rgbRange, {2, 2}, 8, 1, {}, {}, six);
         },
         "PdfFunc::createSampled ::: Size should hold a value per input"},
        {[&] { PdfFunc::createSampled(d, unit, rgbRange, {0}, 8, 1, {}, {}, ""); },
         "PdfFunc::createSampled ::: Size values should be positive"},
        {[&] { PdfFunc::createSampled(d, unit, rgbRange, {2}, 7, 1, {}, {}, six); },
         "PdfFunc::createSampled ::: BitsPerSample should be 1, 2, 4, 8, 12, 16, 24 or 32"},
        {[&] { PdfFunc::createSampled(d, unit, rgbRange, {2}, 8, 2, {}, {}, six); },
         "PdfFunc::createSampled ::: Order should be 1 or 3"},
        {[&] { PdfFunc::createSampled(d, unit, rgbRange, {2}, 8, 1, {0}, {}, six); },
         "PdfFunc::createSampled ::: Encode should hold two numbers per input"},
        {[&] {
             // Three outputs need six numbers, and one pair is not repeated for the others.
             PdfFunc::createSampled(d, unit, rgbRange, {2}, 8, 1, {}, {0, 1}, six);
         },
         "PdfFunc::createSampled ::: Decode should hold two numbers per output"},
        {[&] { PdfFunc::createSampled(d, unit, rgbRange, {2}, 8, 1, {}, {}, "12345"); },
         "PdfFunc::createSampled ::: sample data do not match Size, BitsPerSample and Range"},
        {[&] { PdfFunc::createSampled(d, unit, rgbRange, {2}, 8, 1, {}, {}, "1234567"); },
         "PdfFunc::createSampled ::: sample data do not match Size, BitsPerSample and Range"},
        {[&] { // a grid whose bit count overflows 64 bits
             // About 2^93 points of 32 bits each come to about 2^98 bits, so the size check must
             // not rely on a plain 64-bit product.
             PdfFunc::createSampled(d, {0, 1, 0, 1, 0, 1}, unit,
                                    {0x7fffffff, 0x7fffffff, 0x7fffffff}, 32, 1, {}, {}, six);
         },
         "PdfFunc::createSampled ::: sample data do not match Size, BitsPerSample and Range"},
        // stitching
        {[&] { PdfFunc::createStitching(d, unit, {}, {}, {}, {}); },
         "PdfFunc::createStitching ::: no functions"},
        {[&] {
             // A null entry gets the same message as a function of another document.
             PdfFunc::createStitching(d, unit, {}, {one.get(), nullptr}, {0.5f}, {0, 1, 0, 1});
         },
         "PdfFunc::createStitching ::: functions should be of the same document"},
        {[&] {
             PdfFunc::createStitching(d, unit, {}, {foreign.get()}, {}, {0, 1});
         },
         "PdfFunc::createStitching ::: functions should be of the same document"},
        {[&] {
             // One output against three: whichever function is chosen for x, the number of results
             // has to be the same.
             PdfFunc::createStitching(d, unit, {}, {one.get(), three.get()}, {0.5f}, {0, 1, 0, 1});
         },
         "PdfFunc::createStitching ::: functions should have one input and the same outputs"},
        {[&] {
             // A stitching function chooses its part by a single x, so even a lone part with two
             // inputs is refused.
             PdfFunc::createStitching(d, unit, {}, {twoIn.get()}, {}, {0, 1});
         },
         "PdfFunc::createStitching ::: functions should have one input and the same outputs"},
        {[&] {
             // Two functions need one bound between them, and none is given.
             PdfFunc::createStitching(d, unit, {}, {one.get(), one.get()}, {}, {0, 1, 0, 1});
         },
         "PdfFunc::createStitching ::: Bounds should hold one number less than Functions"},
        {[&] {
             // 1.5 lies outside the Domain [0 1].
             PdfFunc::createStitching(d, unit, {}, {one.get(), one.get()}, {1.5f}, {0, 1, 0, 1});
         },
         "PdfFunc::createStitching ::: Bounds should increase within the Domain"},
        {[&] {
             // Both bounds are within the Domain, but they fall from 0.6 to 0.4.
             PdfFunc::createStitching(d, unit, {}, {one.get(), one.get(), one.get()}, {0.6f, 0.4f},
                                      {0, 1, 0, 1, 0, 1});
         },
         "PdfFunc::createStitching ::: Bounds should increase within the Domain"},
        {[&] {
             // Two functions need four numbers, a pair for each.
             PdfFunc::createStitching(d, unit, {}, {one.get(), one.get()}, {0.5f}, {0, 1});
         },
         "PdfFunc::createStitching ::: Encode should hold two numbers per function"},
        {[&] {
             // The function has one output, while rgbRange describes three.
             PdfFunc::createStitching(d, unit, rgbRange, {one.get()}, {}, {0, 1});
         },
         "PdfFunc::createStitching ::: Range should hold an interval per output"},
        // PostScript
        {[&] { PdfFunc::createPostScript(d, {}, unit, "{}"); },
         "PdfFunc::createPostScript ::: Domain should hold an interval per input"},
        {[&] {
             // Two numbers make a pair, but an infinite bound does not make an interval.
             PdfFunc::createPostScript(d, unit, {0, inf}, "{}");
         },
         "PdfFunc::createPostScript ::: Range should hold an interval per output"},
    };
    // Read after the setup functions are built. Several stitching cases pass valid functions
    // beside a wrong argument, so an unchanged number also shows that those were not added before
    // the checks were done.
    const int32_t next = d->getNextNumber();
    for (const Case& c : cases)
        EXPECT_EQ(thrownText(c.call), c.text);
    // Nothing reached the document on the way.
    EXPECT_EQ(d->getNextNumber(), next);
}
