/*
 * Converts text between the three Unicode encodings one character at a time, through a 32-bit code
 * value. Each conversion works on local copies of the caller's pointers and writes them back at
 * the end, on failure too, so a caller can take the finished part and go on from the stop. When a
 * character does not fit or stops the loop as illegal, source is left at its first unit, so no
 * character is half consumed or half written. UTF-8 input is validated before it is decoded;
 * UTF-16 input goes through one shared reader that joins surrogate pairs.
 */
#include "util/ConvertUtf.h"

namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kMaxLegal = 0x10FFFF;
constexpr char32_t kMaxBmp = 0xFFFF;
constexpr char32_t kHighFirst = 0xD800, kHighLast = 0xDBFF;
constexpr char32_t kLowFirst = 0xDC00, kLowLast = 0xDFFF;

// The high and low ranges touch (0xDBFF, then 0xDC00), so one range test covers both halves.
bool isSurrogate(char32_t c) {
    return c >= kHighFirst && c <= kLowLast;
}

// Trailing bytes announced by a lead byte (0x80-0xBF are no leads; they are rejected as
// illegal one-byte sequences).
int trailingBytes(unsigned char lead) {
    if (lead < 0xC0)
        return 0;
    if (lead < 0xE0)
        return 1;
    if (lead < 0xF0)
        return 2;
    if (lead < 0xF8)
        return 3;
    // Leads from 0xF8 up announce sequences of 5 or 6 bytes. isLegalUtf8 refuses those lengths, so
    // they are counted here but do not reach decodeUtf8.
    if (lead < 0xFC)
        return 4;
    return 5;
}

// Marks of the lead byte for a sequence of 1 to 6 bytes, removed when decoding.
constexpr char32_t kOffsets[6] = {0x00000000UL, 0x00003080UL, 0x000E2080UL,
                                  0x03C82080UL, 0xFA082080UL, 0x82082080UL};
// Indexed by the byte count itself, 1 to 4, hence the filler at index 0.
constexpr unsigned char kFirstByteMark[5] = {0x00, 0x00, 0xC0, 0xE0, 0xF0};

// Adds up the raw bytes, shifting by 6 between them, and takes off all their marker bits in one
// subtraction. E2 82 AC sums to 0xE412C; less kOffsets[2], 0xE2080, that is 0x20AC. source ends up
// behind the sequence, whose extra + 1 bytes must already be checked as present and legal.
char32_t decodeUtf8(const unsigned char*& source, int extra) {
    char32_t ch = 0;
    for (int i = 0; i <= extra; ++i) {
        ch += *source++;
        if (i < extra)
            ch <<= 6;
    }
    return ch - kOffsets[extra];
}

// Gives the shortest form, the only one that isLegalUtf8 accepts. The callers keep ch at or below
// 0x10FFFF, so four bytes are enough.
int utf8Length(char32_t ch) {
    if (ch < 0x80)
        return 1;
    if (ch < 0x800)
        return 2;
    if (ch < 0x10000)
        return 3;
    return 4;
}

// Writes backwards from the end, because the low six bits belong in the last byte. For 0x20AC in
// three bytes it stores AC, then 82, then 0x02 with the mark 0xE0, which is E2. target moves past
// the character at once; the caller has checked the room.
void encodeUtf8(char32_t ch, int bytes, unsigned char*& target) {
    target += bytes;
    unsigned char* p = target;
    for (int i = bytes; i > 1; --i) {
        *--p = static_cast<unsigned char>((ch | 0x80) & 0xBF);
        ch >>= 6;
    }
    *--p = static_cast<unsigned char>(ch | kFirstByteMark[bytes]);
}

} // namespace

bool isLegalUtf8(const unsigned char* source, int length) {
    if (source == nullptr || length < 1 || length > 4)
        return false;
    unsigned char lead = source[0];
    if (length == 1)
        return lead < 0x80;
    // Leads 0xC0 and 0xC1 could only start overlong two-byte forms, and those above 0xF4 only
    // values beyond U+10FFFF.
    if (trailingBytes(lead) + 1 != length || lead < 0xC2 || lead > 0xF4)
        return false;
    for (int i = 1; i < length; ++i)
        if (source[i] < 0x80 || source[i] > 0xBF)
            return false;
    // For four leads the general range of the second byte is too wide. ED A0 80, for example, has
    // proper continuation bytes but would decode to the surrogate 0xD800.
    unsigned char second = source[1];
    switch (lead) {
    case 0xE0:
        return second >= 0xA0; // no overlong three-byte forms
    case 0xED:
        return second <= 0x9F; // no encoded surrogates
    case 0xF0:
        return second >= 0x90; // no overlong four-byte forms
    case 0xF4:
        return second <= 0x8F; // nothing above U+10FFFF
    default:
        return true;
    }
}

bool isLegalUtf8Sequence(const unsigned char* source, const unsigned char* sourceEnd) {
    if (source == nullptr || source >= sourceEnd)
        return false;
    int length = trailingBytes(*source) + 1;
    // Compared before isLegalUtf8 runs, since that reads all length bytes without knowing where
    // the source ends.
    if (length > sourceEnd - source)
        return false;
    return isLegalUtf8(source, length);
}

ConversionResult convertUtf8ToUtf16(const unsigned char** sourceStart,
                                    const unsigned char* sourceEnd, char16_t** targetStart,
                                    char16_t* targetEnd, ConversionFlags flags) {
    ConversionResult result = conversionOK;
    const unsigned char* source = *sourceStart;
    char16_t* target = *targetStart;
    while (source < sourceEnd) {
        int extra = trailingBytes(*source);
        // A sequence needs extra + 1 bytes: E2 82 at the end has extra 2 and 2 bytes left, so it
        // is exhausted. This comes before the legality check to keep that check inside the source;
        // a cut sequence therefore reports sourceExhausted even if the bytes present are already
        // wrong.
        if (extra >= sourceEnd - source) {
            result = sourceExhausted;
            break;
        }
        if (!isLegalUtf8(source, extra + 1)) {
            result = sourceIllegal;
            break;
        }
        const unsigned char* start = source;
        char32_t ch = decodeUtf8(source, extra);
        if (target >= targetEnd) {
            // decodeUtf8 has moved source past the character, so it goes back for the caller to
            // retry with more room.
            source = start;
            result = targetExhausted;
            break;
        }
        if (ch <= kMaxBmp) {
            if (isSurrogate(ch)) {
                if (flags == strictConversion) {
                    source = start;
                    result = sourceIllegal;
                    break;
                }
                *target++ = static_cast<char16_t>(kReplacement);
            } else {
                *target++ = static_cast<char16_t>(ch);
            }
        } else if (ch > kMaxLegal) {
            if (flags == strictConversion) {
                source = start;
                result = sourceIllegal;
                break;
            }
            *target++ = static_cast<char16_t>(kReplacement);
        } else {
            // A pair needs two free units; with only one left nothing is written, so the output
            // cannot end in half a pair.
            if (target + 1 >= targetEnd) {
                source = start;
                result = targetExhausted;
                break;
            }
            // Leaves 20 bits, ten for each half: 0x1F600 becomes 0xF600, which splits into 0x3D
            // and 0x200 and gives D83D DE00.
            ch -= 0x10000;
            *target++ = static_cast<char16_t>((ch >> 10) + kHighFirst);
            *target++ = static_cast<char16_t>((ch & 0x3FF) + kLowFirst);
        }
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

ConversionResult convertUtf8ToUtf32(const unsigned char** sourceStart,
                                    const unsigned char* sourceEnd, char32_t** targetStart,
                                    char32_t* targetEnd, ConversionFlags flags) {
    ConversionResult result = conversionOK;
    const unsigned char* source = *sourceStart;
    char32_t* target = *targetStart;
    while (source < sourceEnd) {
        int extra = trailingBytes(*source);
        // The same order as in convertUtf8ToUtf16: completeness first, then legality, then
        // decoding.
        if (extra >= sourceEnd - source) {
            result = sourceExhausted;
            break;
        }
        if (!isLegalUtf8(source, extra + 1)) {
            result = sourceIllegal;
            break;
        }
        const unsigned char* start = source;
        char32_t ch = decodeUtf8(source, extra);
        // One free slot is enough for any character here, so this is the only check of the room.
        if (target >= targetEnd) {
            source = start;
            result = targetExhausted;
            break;
        }
        if (ch <= kMaxLegal) {
            if (isSurrogate(ch)) {
                if (flags == strictConversion) {
                    source = start;
                    result = sourceIllegal;
                    break;
                }
                *target++ = kReplacement;
            } else {
                *target++ = ch;
            }
        } else {
            result = sourceIllegal;
            *target++ = kReplacement;
        }
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

namespace {

// Reads one character from UTF-16, joining surrogate pairs. Returns false (with result
// set and source left on the offending unit) when the conversion has to stop.
bool readUtf16(const char16_t*& source, const char16_t* sourceEnd, ConversionFlags flags,
               char32_t& ch, ConversionResult& result) {
    // The caller guarantees at least one unit. start allows going back after the unit has been
    // read.
    const char16_t* start = source;
    ch = *source++;
    if (ch >= kHighFirst && ch <= kHighLast) {
        if (source < sourceEnd) {
            char32_t ch2 = *source;
            if (ch2 >= kLowFirst && ch2 <= kLowLast) {
                // The reverse of the split in convertUtf8ToUtf16: D83D DE00 gives (0x3D << 10) +
                // 0x200 + 0x10000 = 0x1F600.
                ch = ((ch - kHighFirst) << 10) + (ch2 - kLowFirst) + 0x10000;
                ++source;
            } else if (flags == strictConversion) {
                source = start;
                result = sourceIllegal;
                return false;
            }
        } else {
            // A high half at the very end stops lenient conversion too, because its partner may
            // come with the next part of the text.
            source = start;
            result = sourceExhausted;
            return false;
        }
    } else if (flags == strictConversion && ch >= kLowFirst && ch <= kLowLast) {
        source = start;
        result = sourceIllegal;
        return false;
    }
    // In lenient mode a lone surrogate also gets here and is passed on as its own value; the unit
    // after an unpaired high half is not consumed.
    return true;
}

} // namespace

ConversionResult convertUtf16ToUtf8(const char16_t** sourceStart, const char16_t* sourceEnd,
                                    unsigned char** targetStart, unsigned char* targetEnd,
                                    ConversionFlags flags) {
    ConversionResult result = conversionOK;
    const char16_t* source = *sourceStart;
    unsigned char* target = *targetStart;
    while (source < sourceEnd) {
        const char16_t* start = source;
        char32_t ch;
        if (!readUtf16(source, sourceEnd, flags, ch, result))
            break;
        int bytes = utf8Length(ch);
        // Compares with the distance left, so the whole character fits before encodeUtf8 writes
        // its first byte.
        if (bytes > targetEnd - target) {
            source = start;
            result = targetExhausted;
            break;
        }
        encodeUtf8(ch, bytes, target);
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

ConversionResult convertUtf16ToUtf32(const char16_t** sourceStart, const char16_t* sourceEnd,
                                     char32_t** targetStart, char32_t* targetEnd,
                                     ConversionFlags flags) {
    ConversionResult result = conversionOK;
    const char16_t* source = *sourceStart;
    char32_t* target = *targetStart;
    while (source < sourceEnd) {
        const char16_t* start = source;
        char32_t ch;
        if (!readUtf16(source, sourceEnd, flags, ch, result))
            break;
        if (target >= targetEnd) {
            source = start;
            result = targetExhausted;
            break;
        }
        *target++ = ch;
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

ConversionResult convertUtf32ToUtf16(const char32_t** sourceStart, const char32_t* sourceEnd,
                                     char16_t** targetStart, char16_t* targetEnd,
                                     ConversionFlags flags) {
    ConversionResult result = conversionOK;
    const char32_t* source = *sourceStart;
    char16_t* target = *targetStart;
    while (source < sourceEnd) {
        // Tested before source is read, so this stop has nothing to step back over.
        if (target >= targetEnd) {
            result = targetExhausted;
            break;
        }
        char32_t ch = *source++;
        if (ch <= kMaxBmp) {
            if (isSurrogate(ch)) {
                if (flags == strictConversion) {
                    --source;
                    result = sourceIllegal;
                    break;
                }
                *target++ = static_cast<char16_t>(kReplacement);
            } else {
                *target++ = static_cast<char16_t>(ch);
            }
        } else if (ch > kMaxLegal) {
            // Unlike a surrogate in strict mode, such a value does not end the loop. source moves
            // past it, and sourceIllegal is still returned at the end unless a later stop for lack
            // of room replaces it.
            if (flags == strictConversion)
                result = sourceIllegal; // nothing written for it; go on
            else
                *target++ = static_cast<char16_t>(kReplacement);
        } else {
            if (target + 1 >= targetEnd) {
                --source;
                result = targetExhausted;
                break;
            }
            ch -= 0x10000;
            *target++ = static_cast<char16_t>((ch >> 10) + kHighFirst);
            *target++ = static_cast<char16_t>((ch & 0x3FF) + kLowFirst);
        }
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

ConversionResult convertUtf32ToUtf8(const char32_t** sourceStart, const char32_t* sourceEnd,
                                    unsigned char** targetStart, unsigned char* targetEnd,
                                    ConversionFlags flags) {
    ConversionResult result = conversionOK;
    const char32_t* source = *sourceStart;
    unsigned char* target = *targetStart;
    while (source < sourceEnd) {
        char32_t ch = *source++;
        // Only strict conversion stops here; lenient conversion encodes the surrogate like any
        // other three-byte value, 0xD800 as ED A0 80.
        if (flags == strictConversion && isSurrogate(ch)) {
            --source;
            result = sourceIllegal;
            break;
        }
        int bytes;
        if (ch <= kMaxLegal) {
            bytes = utf8Length(ch);
        } else {
            // U+FFFD takes three bytes. The loop goes on in both modes, so sourceIllegal can come
            // back with the whole source consumed.
            ch = kReplacement;
            bytes = 3;
            result = sourceIllegal;
        }
        if (bytes > targetEnd - target) {
            --source;
            result = targetExhausted;
            break;
        }
        encodeUtf8(ch, bytes, target);
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}
