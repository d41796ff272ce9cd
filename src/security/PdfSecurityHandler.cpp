#include "security/PdfSecurityHandler.h"

void PdfSecurityHandler::encrypt(const std::vector<unsigned char>&, std::vector<unsigned char>&) {
    // Never reached while no engine installs a handler; plain text must not pass as
    // encrypted if it were.
    throw "PdfSecurityHandler::encrypt ::: no security handler";
}
