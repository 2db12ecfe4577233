// The item providers: defaults, checks and choices of the items that the
// model description does not describe.
#pragma once

#include "model/defaults.h"

BOOL StandardItemProvider(const ITEMENTRY* row, MODELDB* model, int message, ITEMID item,
                          PROVIDERFRAME* frame);
