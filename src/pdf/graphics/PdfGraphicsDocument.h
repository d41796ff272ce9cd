// The document as the graphics objects see it: the object table in which functions, shadings,
// patterns and colour spaces are stored, and its records of the resources that content
// streams name. The document implements it.
#pragma once

#include "pdf/objects/PdfObjectTable.h"

class PdfColorSpaceDetails;
class PdfColorSpot;

class PdfGraphicsDocument : public PdfObjectTable {
public:
    // Stores the object under the next number; the reference belongs to the caller.
    virtual std::unique_ptr<PdfEngineRef> addObject(std::unique_ptr<PdfElem> obj) = 0;
    // The document's one record of the spot colour space, its object stored.
    virtual PdfColorSpaceDetails* getColorSpace(const PdfColorSpot* spot) = 0;
};
