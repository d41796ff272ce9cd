// Base of every PDF value. Each value appends its own PDF syntax to a byte string; there
// is no separate serialiser. Leaf values keep their complete PDF form in the text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class PdfWriteContext;

class PdfElem {
public:
    // Kind codes, fixed by the constructor of each class.
    static constexpr int32_t kindBool = 0;
    static constexpr int32_t kindNumber = 1;
    static constexpr int32_t kindString = 2;
    static constexpr int32_t kindName = 3;
    static constexpr int32_t kindArray = 4;
    static constexpr int32_t kindDict = 5;
    static constexpr int32_t kindStream = 6;
    static constexpr int32_t kindNull = 7;
    static constexpr int32_t kindRef = 8; // references and ready-made text

    PdfElem();
    explicit PdfElem(int32_t kind);
    PdfElem(int32_t kind, const char* text);
    PdfElem(int32_t kind, const std::string* text);
    PdfElem(const PdfElem& other);
    virtual ~PdfElem();

    // Appends the PDF form to *out; nothing when out is null. The engine (or null) is the
    // document as the writer hands it over: strings and streams reach its encryption.
    virtual void write(std::string* out, PdfWriteContext* engine) const;
    // A diagnostic text.
    virtual std::string toString() const;
    // The length of toString().
    virtual size_t length() const;
    virtual const std::string& getText() const;

    // A deep copy of the same class: a copy never shares an owned value with its source.
    std::unique_ptr<PdfElem> clone() const;

    int32_t getKind() const { return kind; }
    bool isNull() const { return kind == kindNull; }
    bool isNumber() const { return kind == kindNumber; }
    bool isName() const { return kind == kindName; }
    bool isArray() const { return kind == kindArray; }
    bool isDict() const { return kind == kindDict; }
    bool isStream() const { return kind == kindStream; }
    bool isRef() const { return kind == kindRef; }

    void setText(const std::string& t) { text = t; }
    void appendText(const std::string& t) { text += t; }

    // Containers write a blank before values of these kinds; the other forms begin with
    // a delimiter of their own.
    static bool needsBlankBefore(int32_t kind);

protected:
    // Every class overrides this with a copy of its own type (checked by clone()).
    virtual std::unique_ptr<PdfElem> doClone() const;

    int32_t kind;
    std::string text;
};
