#include "pdf/objects/PdfNames.h"

// Built before the default-priority statics of every other file of the module, so that
// those may copy and compare the constants during their own construction; destroyed
// after them. Within this file, the order of the definitions is the build order.
#define QEL_EARLY __attribute__((init_priority(200)))

QEL_EARLY const std::string PdfNames::trueText = "true";
QEL_EARLY const std::string PdfNames::falseText = "false";
QEL_EARLY const PdfBool PdfNames::sharedTrue(true);
QEL_EARLY const PdfBool PdfNames::sharedFalse(false);

#define QEL_DEFINE_PDF_NAME(id, name) QEL_EARLY const PdfIdentifier PdfNames::id(name, true);
QEL_PDF_NAMES(QEL_DEFINE_PDF_NAME)
#undef QEL_DEFINE_PDF_NAME

QEL_EARLY const std::string PdfNames::nullText = "null";
QEL_EARLY const PdfNilRef PdfNames::sharedNull;
QEL_EARLY const std::string PdfNames::encodingPdf = "PDF";
QEL_EARLY const std::string PdfNames::encodingNone = "";
QEL_EARLY const std::string PdfNames::encodingUnicode = "UnicodeBig";
QEL_EARLY const std::string PdfNames::streamLine = "stream\n";
QEL_EARLY const std::string PdfNames::endstreamLine = "\nendstream";
