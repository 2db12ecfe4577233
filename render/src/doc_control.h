// Document and page control as far as the PDEV, the output router and the
// reorder file need it. The stream content of a document (job header,
// session, pages) is written by the document code built on top of these.
#pragma once

#include "render/pdev.h"

// Restores the graphics-state cache to its page-start values.
void ResetPageGState(PDEV* pdev);
