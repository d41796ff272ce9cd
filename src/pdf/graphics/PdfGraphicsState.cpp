/*
 * Destroying a graphics state frees neither of the records it points to.
 */
#include "pdf/graphics/PdfGraphicsState.h"

PdfGraphicsState::~PdfGraphicsState() = default;
