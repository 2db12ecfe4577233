// The model paper records the paper set-up reads: by identifier (the paper
// code), by position, the default paper of the paper-size feature, and the
// model strings. Records come from the model reader and are freed with
// FreeModelRecord.
#pragma once

#include "model/modeldb.h"
#include "win/base.h"

MODELREC* ReadPaperRecord(MODELDB* model, WORD id);
// The paper record at 1-based position n, or null past the last.
MODELREC* ReadPaperRecordAt(MODELDB* model, WORD n);
// The paper of the paper-size feature's default: the user's country paper
// (Letter or A4) when the model offers it, else the model's default option.
MODELREC* ReadDefaultPaper(MODELDB* model);
// A model string (type 19) as a new allocation (FreeModelMemory), or null.
WCHAR* ReadModelString(MODELDB* model, WORD id);
