// The watermark a document asks for: one of the stored watermarks of the
// printer's model (the default set while the model has no store yet),
// found by its number or its text, made the job's watermark.
#pragma once

#include <string>

#include "model/drvdevmode.h"
#include "model/modeldb.h"

namespace pxlprint {

// Writes the watermark `wanted` ("none", a number 1-20 or a text, in any
// case) into the settings as the active and custom watermark. The store
// and the default set come from the resource library beside the printer's
// user-interface library `uiLibrary`. False with a message naming the
// watermarks there are when there is no such watermark.
bool SetWatermark(MODELDB* model, const std::u16string& uiLibrary, const std::string& wanted, DRVDEVMODE* dm,
                  std::string* error);

}  // namespace pxlprint
