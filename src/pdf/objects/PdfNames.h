// The shared constants of the PDF value model: every PDF name the library writes, built
// once when the module loads (before any other static of the module, see the .cpp), and
// the shared texts and values. Containers never own a constant: store a copy
// (PdfIdentifier / PdfBool copy constructors) and use the constants as keys directly.
#pragma once

#include "pdf/objects/PdfBool.h"
#include "pdf/objects/PdfIdentifier.h"
#include "pdf/objects/PdfNilRef.h"

#include <string>

// X(identifier, "name"), in build order. A "-" in a name is "_" in its identifier.
// ProcSet is there twice, as two distinct constants with the same text: ProcSet serves
// the image and text page builders, ProcSet2 the page resources.
#define QEL_PDF_NAMES(X)                                                                           \
    /* Blend modes */                                                                              \
    X(Normal, "Normal")                                                                            \
    X(Compatible, "Compatible")                                                                    \
    X(Multiply, "Multiply")                                                                        \
    X(Screen, "Screen")                                                                            \
    X(Overlay, "Overlay")                                                                          \
    X(Darken, "Darken")                                                                            \
    X(Lighten, "Lighten")                                                                          \
    X(ColorDodge, "ColorDodge")                                                                    \
    X(ColorBurn, "ColorBurn")                                                                      \
    X(HardLight, "HardLight")                                                                      \
    X(SoftLight, "SoftLight")                                                                      \
    X(Difference, "Difference")                                                                    \
    X(Exclusion, "Exclusion")                                                                      \
    /* Cross-reference, trailer, document and page structure */                                    \
    X(Prev, "Prev")                                                                                \
    X(Size, "Size")                                                                                \
    X(XRefStm, "XRefStm")                                                                          \
    X(Type, "Type")                                                                                \
    X(Subtype, "Subtype")                                                                          \
    X(Length, "Length")                                                                            \
    X(Height, "Height")                                                                            \
    X(Width, "Width")                                                                              \
    X(Root, "Root")                                                                                \
    X(Pages, "Pages")                                                                              \
    X(Count, "Count")                                                                              \
    X(MediaBox, "MediaBox")                                                                        \
    X(Rotate, "Rotate")                                                                            \
    X(Resources, "Resources")                                                                      \
    X(CropBox, "CropBox")                                                                          \
    X(Kids, "Kids")                                                                                \
    X(Page, "Page")                                                                                \
    X(Filter, "Filter")                                                                            \
    X(XRef, "XRef")                                                                                \
    X(Index, "Index")                                                                              \
    X(W, "W")                                                                                      \
    X(Info, "Info")                                                                                \
    X(Encrypt, "Encrypt")                                                                          \
    X(ID, "ID")                                                                                    \
    X(Contents, "Contents")                                                                        \
    X(ProcSet, "ProcSet")                                                                          \
    X(PDF, "PDF")                                                                                  \
    X(Parent, "Parent")                                                                            \
    X(ColorSpace, "ColorSpace")                                                                    \
    X(BitsPerComponent, "BitsPerComponent")                                                        \
    X(XObject, "XObject")                                                                          \
    /* Fonts and encodings */                                                                      \
    X(Type1, "Type1")                                                                              \
    X(TrueType, "TrueType")                                                                        \
    X(BaseFont, "BaseFont")                                                                        \
    X(Font, "Font")                                                                                \
    X(Courier, "Courier")                                                                          \
    X(Courier_Bold, "Courier-Bold")                                                                \
    X(Courier_BoldOblique, "Courier-BoldOblique")                                                  \
    X(Courier_Oblique, "Courier-Oblique")                                                          \
    X(Helvetica, "Helvetica")                                                                      \
    X(Helvetica_Bold, "Helvetica-Bold")                                                            \
    X(Helvetica_BoldOblique, "Helvetica-BoldOblique")                                              \
    X(Helvetica_Oblique, "Helvetica-Oblique")                                                      \
    X(Symbol, "Symbol")                                                                            \
    X(Times_Roman, "Times-Roman")                                                                  \
    X(Times_Bold, "Times-Bold")                                                                    \
    X(Times_BoldItalic, "Times-BoldItalic")                                                        \
    X(Times_Italic, "Times-Italic")                                                                \
    X(ZapfDingbats, "ZapfDingbats")                                                                \
    X(FontDescriptor, "FontDescriptor")                                                            \
    X(Ascent, "Ascent")                                                                            \
    X(CapHeight, "CapHeight")                                                                      \
    X(Descent, "Descent")                                                                          \
    X(FontBBox, "FontBBox")                                                                        \
    X(CIDSet, "CIDSet")                                                                            \
    X(FontName, "FontName")                                                                        \
    X(ItalicAngle, "ItalicAngle")                                                                  \
    X(StemV, "StemV")                                                                              \
    X(FontFile2, "FontFile2")                                                                      \
    X(FontFile3, "FontFile3")                                                                      \
    X(Flags, "Flags")                                                                              \
    X(Encoding, "Encoding")                                                                        \
    X(WinAnsiEncoding, "WinAnsiEncoding")                                                          \
    X(MacRomanEncoding, "MacRomanEncoding")                                                        \
    X(Differences, "Differences")                                                                  \
    X(FirstChar, "FirstChar")                                                                      \
    X(LastChar, "LastChar")                                                                        \
    X(Widths, "Widths")                                                                            \
    X(CIDFontType0, "CIDFontType0")                                                                \
    X(CIDFontType2, "CIDFontType2")                                                                \
    X(CIDToGIDMap, "CIDToGIDMap")                                                                  \
    X(Identity, "Identity")                                                                        \
    X(Registry, "Registry")                                                                        \
    X(Ordering, "Ordering")                                                                        \
    X(Supplement, "Supplement")                                                                    \
    X(CIDSystemInfo, "CIDSystemInfo")                                                              \
    X(DW, "DW")                                                                                    \
    X(Type0, "Type0")                                                                              \
    X(DescendantFonts, "DescendantFonts")                                                          \
    X(ToUnicode, "ToUnicode")                                                                      \
    X(FlateDecode, "FlateDecode")                                                                  \
    X(FontFile, "FontFile")                                                                        \
    /* Document information */                                                                     \
    X(Producer, "Producer")                                                                        \
    X(Creator, "Creator")                                                                          \
    X(Title, "Title")                                                                              \
    X(CreationDate, "CreationDate")                                                                \
    X(ModDate, "ModDate")                                                                          \
    X(Author, "Author")                                                                            \
    X(Subject, "Subject")                                                                          \
    X(Keywords, "Keywords")                                                                        \
    /* Functions */                                                                                \
    X(FunctionType, "FunctionType")                                                                \
    X(Domain, "Domain")                                                                            \
    X(Range, "Range")                                                                              \
    X(BitsPerSample, "BitsPerSample")                                                              \
    X(Order, "Order")                                                                              \
    X(Encode, "Encode")                                                                            \
    X(Decode, "Decode")                                                                            \
    X(Functions, "Functions")                                                                      \
    X(Bounds, "Bounds")                                                                            \
    X(C0, "C0")                                                                                    \
    X(C1, "C1")                                                                                    \
    X(N, "N")                                                                                      \
    /* Image attributes */                                                                         \
    X(DecodeParms, "DecodeParms")                                                                  \
    X(ImageMask, "ImageMask")                                                                      \
    X(Intent, "Intent")                                                                            \
    X(Interpolate, "Interpolate")                                                                  \
    /* Resources, patterns, shadings and colour spaces */                                          \
    X(ProcSet2, "ProcSet")                                                                         \
    X(Pattern, "Pattern")                                                                          \
    X(Shading, "Shading")                                                                          \
    X(ExtGState, "ExtGState")                                                                      \
    X(Properties, "Properties")                                                                    \
    X(S, "S")                                                                                      \
    X(Transparency, "Transparency")                                                                \
    X(I, "I")                                                                                      \
    X(K, "K")                                                                                      \
    X(ShadingType, "ShadingType")                                                                  \
    X(Function, "Function")                                                                        \
    X(Coords, "Coords")                                                                            \
    X(Extend, "Extend")                                                                            \
    X(AntiAlias, "AntiAlias")                                                                      \
    X(DeviceGray, "DeviceGray")                                                                    \
    X(DeviceRGB, "DeviceRGB")                                                                      \
    X(DeviceCMYK, "DeviceCMYK")                                                                    \
    X(XStep, "XStep")                                                                              \
    X(YStep, "YStep")                                                                              \
    X(PaintType, "PaintType")                                                                      \
    X(PatternType, "PatternType")                                                                  \
    X(TilingType, "TilingType")                                                                    \
    X(BBox, "BBox")                                                                                \
    X(Matrix, "Matrix")                                                                            \
    X(Separation, "Separation")                                                                    \
    /* Graphics-state parameters */                                                                \
    X(SM, "SM")                                                                                    \
    X(SA, "SA")                                                                                    \
    X(BM, "BM")                                                                                    \
    X(TK, "TK")                                                                                    \
    X(AIS, "AIS")                                                                                  \
    X(ca, "ca")                                                                                    \
    X(CA, "CA")                                                                                    \
    X(OPM, "OPM")                                                                                  \
    X(op, "op")                                                                                    \
    X(OP, "OP")                                                                                    \
    /* Logical structure and number trees */                                                       \
    X(P, "P")                                                                                      \
    X(StructTreeRoot, "StructTreeRoot")                                                            \
    X(RoleMap, "RoleMap")                                                                          \
    X(ParentTree, "ParentTree")                                                                    \
    X(Limits, "Limits")                                                                            \
    X(Nums, "Nums")                                                                                \
    /* Page boxes */                                                                               \
    X(TrimBox, "TrimBox")                                                                          \
    X(ArtBox, "ArtBox")                                                                            \
    X(BleedBox, "BleedBox")                                                                        \
    /* Encryption */                                                                               \
    X(Standard, "Standard")                                                                        \
    X(O, "O")                                                                                      \
    X(OE, "OE")                                                                                    \
    X(U, "U")                                                                                      \
    X(UE, "UE")                                                                                    \
    X(R, "R")                                                                                      \
    X(EncryptMetadata, "EncryptMetadata")                                                          \
    X(V, "V")                                                                                      \
    X(AuthEvent, "AuthEvent")                                                                      \
    X(DocOpen, "DocOpen")                                                                          \
    X(CFM, "CFM")                                                                                  \
    X(V2, "V2")                                                                                    \
    X(StdCF, "StdCF")                                                                              \
    X(CF, "CF")                                                                                    \
    X(StrF, "StrF")                                                                                \
    X(StmF, "StmF")                                                                                \
    X(AESV2, "AESV2")                                                                              \
    X(AESV3, "AESV3")                                                                              \
    X(Crypt, "Crypt")                                                                              \
    X(Perms, "Perms")                                                                              \
    /* Metadata, marking and language */                                                           \
    X(Metadata, "Metadata")                                                                        \
    X(MarkInfo, "MarkInfo")                                                                        \
    X(Marked, "Marked")                                                                            \
    X(XML, "XML")                                                                                  \
    X(Lang, "Lang")                                                                                \
    /* Output intent */                                                                            \
    X(OutputIntent, "OutputIntent")                                                                \
    X(OutputConditionIdentifier, "OutputConditionIdentifier")                                      \
    X(GTS_PDFA1, "GTS_PDFA1")                                                                      \
    X(DestOutputProfile, "DestOutputProfile")                                                      \
    X(OutputIntents, "OutputIntents")                                                              \
    X(ALTERNATE, "ALTERNATE")                                                                      \
    /* Image XObjects and filters */                                                               \
    X(Image, "Image")                                                                              \
    X(DCTDecode, "DCTDecode")                                                                      \
    X(JPXDecode, "JPXDecode")                                                                      \
    X(Indexed, "Indexed")                                                                          \
    X(CCITTFaxDecode, "CCITTFaxDecode")                                                            \
    X(BlackIs1, "BlackIs1")                                                                        \
    X(Columns, "Columns")                                                                          \
    X(Rows, "Rows")                                                                                \
    /* Further page, image and colour keys */                                                      \
    X(UserUnit, "UserUnit")                                                                        \
    X(SMask, "SMask")                                                                              \
    X(Gamma, "Gamma")                                                                              \
    X(WhitePoint, "WhitePoint")                                                                    \
    X(CalRGB, "CalRGB")                                                                            \
    X(DefaultRGB, "DefaultRGB")

// Works like a namespace: every member is static, so no object is needed and a constant is reached
// as PdfNames::Type. The names come from one list that is expanded twice, here into declarations
// and in the .cpp into definitions, so a new name takes one added entry. The other members need a
// declaration here and a definition there by hand. The build order follows the definitions in the
// .cpp, not the declarations here: the texts and values for true and false come first, then the
// names, then null, the encodings and the stream lines.
struct PdfNames {
// Uses only the identifier; the text matters in the .cpp, where the same entry becomes a call of
// PdfIdentifier(name, true). X(Courier_Bold, "Courier-Bold") gives the member Courier_Bold here
// and, there, a value with the text "/Courier-Bold", since "-" needs no escape. Entries are listed
// without "/" because the constructor adds it; a "/" typed into the list would come out as "#2f".
// The check is on, so an entry of more than 127 bytes would throw while the module loads, where no
// caller can catch it, and the program would end.
#define QEL_DECLARE_PDF_NAME(id, name) static const PdfIdentifier id;
    // Identifiers must be unique or the struct does not compile, but texts may repeat: ProcSet and
    // ProcSet2 both hold "/ProcSet", compare equal and find the same dictionary entry, so only
    // their addresses tell them apart. Case counts: ca and CA, like op and OP, are separate
    // members, and "/CA" sorts before "/ca" because 0x43 is below 0x63. The preprocessor expands
    // an identifier before it lands in the declaration, so a macro of the same name from a header
    // included earlier, for instance one called I, would change or break that member.
    QEL_PDF_NAMES(QEL_DECLARE_PDF_NAME)
#undef QEL_DECLARE_PDF_NAME

    static const std::string trueText;  // "true"
    // Both boolean texts are bare keywords. The missing "/" is what separates the boolean from a
    // name: PdfIdentifier("false", true) would hold "/false". In the .cpp the two texts are
    // defined ahead of sharedTrue and sharedFalse. Keep them there: a std::string must not be read
    // before its constructor has run, so code that runs while the booleans are built can use the
    // texts only because of this order.
    static const std::string falseText; // "false"
    // Lives in static storage, so it must not get into a unique_ptr, which would delete an object
    // that never came from new. PdfFrame::set takes ownership of the value it is given; an entry
    // therefore needs something like std::make_unique<PdfBool>(PdfNames::sharedTrue), which hands
    // the dictionary an object of its own and leaves this one as it is. Code that only reads or
    // writes the value can use a const reference to the constant and needs no copy.
    static const PdfBool sharedTrue;
    // A second object beside sharedTrue, not another state of it, so an expression such as flag ?
    // PdfNames::sharedTrue : PdfNames::sharedFalse picks one of the two by reference and copies
    // nothing. Like sharedTrue it is defined ahead of the name list in the .cpp. It is therefore
    // ready before the first name is constructed and still there when the last name is destroyed,
    // since statics are destroyed in the reverse of the order in which they were built.
    static const PdfBool sharedFalse;
    // Defined in the .cpp behind the whole name list and directly ahead of sharedNull, the same
    // order of text and then value as for the booleans. Keep that order, so that the text exists
    // when the null value is constructed. The names are built earlier, so nothing that runs in
    // their constructors may read this string. Like "true" and "false" it is a bare keyword;
    // written as "/null" it would be read back as a name.
    static const std::string nullText; // "null"
    // The elements of a PDF array are found by position, so an empty slot cannot simply be left
    // out: three slots holding 1, nothing and 3 have to come out as "1 null 3", because "1 3"
    // would move the 3 to the second place. One shared object serves any number of slots, as
    // write() is const and does not need a fresh value each time. The .cpp defines it without an
    // initializer, which C++ accepts for a const object only when the class provides its own
    // default constructor or default values for its members, so PdfNilRef has to keep that
    // property.
    static const PdfNilRef sharedNull; // written in place of an empty array slot

    // Encoding names.
    static const std::string encodingPdf;     // "PDF"
    // The encoding names are std::string and not PdfIdentifier, so they carry no "/" and do not
    // fit as dictionary keys. The compiler does not convert them silently either: the
    // PdfIdentifier constructor that takes a string also wants the check argument, so turning one
    // into a name has to be spelled out. They are compared by content, which means that an equal
    // string from elsewhere matches as well as the constant itself.
    static const std::string encodingNone;    // ""
    // The leading FE FF is the byte order mark by which a PDF reader tells UTF-16BE text from text
    // in the single-byte PDF encoding; without it each byte would be taken for a character. "A"
    // (U+0041) becomes FE FF 00 41. A character above U+FFFF takes a surrogate pair, so U+1F600
    // becomes FE FF D8 3D DE 00. Text of n characters up to U+FFFF thus takes 2 + 2n bytes, and a
    // buffer sized by character count alone would be too small.
    static const std::string encodingUnicode; // "UnicodeBig": FE FF, then UTF-16BE

    // Stream keyword lines.
    static const std::string streamLine;    // "stream\n"
    // The data begin right behind the line feed of streamLine, and the line feed at the front here
    // parts them from the keyword; without it, data ending in "x" would run into it as
    // "xendstream". Neither line belongs to the data, so /Length must not count them: 5 bytes of
    // data are written as 7 + 5 + 10 = 22 bytes, with a /Length of 5. There is no line feed at the
    // end, so whatever is written next has to bring its own separator. In the .cpp this is the
    // last definition, which makes it the last of these constants to be built and the first to be
    // destroyed.
    static const std::string endstreamLine; // "\nendstream"
};
