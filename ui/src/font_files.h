// The two font lists the user-interface library hands to the renderer: the
// font-list file of installed TrueType faces and the printer's font
// substitution table.
#pragma once

#include "model/modeldb.h"
#include "win/base.h"

// Writes the font-list file from the front end's enumeration of the screen's
// fonts. Called when the library is attached to a process.
void WriteInstalledFontList();
// Stores the model's substitution table as the printer's when the printer
// has no table of its own (a printer set up for the first time).
void SaveModelFontSubstitution(HANDLE printer, MODELDB* model);
