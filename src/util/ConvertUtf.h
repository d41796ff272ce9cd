// Conversions between UTF-8, UTF-16 and UTF-32 in the manner of the reference routines
// published with the Unicode Standard, but with strict UTF-8 validation: every
// continuation byte must be 0x80-0xBF.
//
// Each routine converts from *sourceStart up to sourceEnd into *targetStart up to
// targetEnd, and leaves both pointers where it stopped.
#pragma once

#include <cstddef>
#include <cstdint>

enum ConversionResult {
    conversionOK = 0,    // the whole source was converted
    sourceExhausted = 1, // the source ends inside a sequence
    targetExhausted = 2, // no room left for the next character
    sourceIllegal = 3,   // an illegal sequence or a lone surrogate
};

enum ConversionFlags {
    strictConversion = 0,
    lenientConversion = 1,
};

ConversionResult convertUtf8ToUtf16(const unsigned char** sourceStart,
                                    const unsigned char* sourceEnd, char16_t** targetStart,
                                    char16_t* targetEnd, ConversionFlags flags);
ConversionResult convertUtf16ToUtf8(const char16_t** sourceStart, const char16_t* sourceEnd,
                                    unsigned char** targetStart, unsigned char* targetEnd,
                                    ConversionFlags flags);
ConversionResult convertUtf8ToUtf32(const unsigned char** sourceStart,
                                    const unsigned char* sourceEnd, char32_t** targetStart,
                                    char32_t* targetEnd, ConversionFlags flags);
ConversionResult convertUtf32ToUtf8(const char32_t** sourceStart, const char32_t* sourceEnd,
                                    unsigned char** targetStart, unsigned char* targetEnd,
                                    ConversionFlags flags);
ConversionResult convertUtf16ToUtf32(const char16_t** sourceStart, const char16_t* sourceEnd,
                                     char32_t** targetStart, char32_t* targetEnd,
                                     ConversionFlags flags);
ConversionResult convertUtf32ToUtf16(const char32_t** sourceStart, const char32_t* sourceEnd,
                                     char16_t** targetStart, char16_t* targetEnd,
                                     ConversionFlags flags);

// Whether the `length` bytes (1 to 4) at source form one legal UTF-8 sequence.
bool isLegalUtf8(const unsigned char* source, int length);

// Whether the sequence that starts at source is complete before sourceEnd and legal.
bool isLegalUtf8Sequence(const unsigned char* source, const unsigned char* sourceEnd);
