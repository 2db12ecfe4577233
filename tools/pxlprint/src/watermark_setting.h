// The watermark a document asks for: one of the stored watermarks of the
// printer's model (the default set while the model has no store yet),
// found by its number or its text, made the job's watermark.
#pragma once

#include <string>

#include "model/drvdevmode.h"
#include "model/modeldb.h"
#include "watermarks/stamp_record.h"
#include "win/wingdi.h"

namespace pxlprint {

// Writes the watermark `wanted` ("none", a number 1-20 or a text, in any
// case) into the settings as the active and custom watermark, and the
// record chosen into *chosen (number 0 and no text for "none"). The store
// and the default set come from the resource library beside the printer's
// user-interface library `uiLibrary`; the default set stands in only for a
// store that was never written, not for one whose watermarks were all
// deleted. False with a message naming the watermarks there are when there
// is no such watermark.
bool SetWatermark(MODELDB* model, const std::u16string& uiLibrary, const std::string& wanted, DRVDEVMODE* dm,
                  STAMPRECORD* chosen, std::string* error);

// Why the job's watermark draws nothing on the printer of `dc` (it has no
// text, no size, or a face the system lacks), read from the job's settings
// as the driver holds them; empty when it draws.
std::string WhyWatermarkDrawsNothing(HDC dc);

// The watermark as a message names it: "watermark 3 'COPY'".
std::string WatermarkName(const STAMPRECORD& record);

}  // namespace pxlprint
