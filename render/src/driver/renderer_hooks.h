// Points where other parts of the renderer plug into the PDEV's life: the
// device fonts, the colour objects and the font substitution table. Each
// has a body here that does the least the PDEV needs until that code stands.
#pragma once

#include "render/pdev.h"

// Device fonts of the model, built at enable time; a failure leaves the
// PDEV without device fonts.
void BuildDeviceFonts(PDEV* pdev);
void FreeDeviceFonts(PDEV* pdev);

// Colour objects of a PDEV, built anew by a reset and freed with the PDEV.
void BuildColorObjects(PDEV* pdev);
void FreeColorObjects(PDEV* pdev);

// The PDEV's font substitution table slot: left empty at enable and filled
// with the stored table, else the model's, on first use; freed with the PDEV.
bool LoadPdevFontSubstitution(PDEV* pdev);
void FreePdevFontSubstitution(PDEV* pdev);

// Releases a document-monitor session without running it.
void ReleaseMonitorJob(PDEV* pdev);
