// The banner (log) sheet: when it prints, its date and time, and its text
// lines.
#pragma once

#include <vector>

#include "render/pdev.h"

// The banner font's name for a job, or null while none is known; text
// output supplies it. Without one the sheet prints with its lines blank.
using BannerFontSource = const char* (*)(PDEV* pdev);
void SetBannerFontSource(BannerFontSource source);

// Whether the log sheet prints at the start (or end) of this job.
bool ShouldPrintLogSheet(PDEV* pdev, BOOL atStart);
// "MM/DD/YYYY" and "HH:MM:SS" of the local time, or empty texts.
void GetLogDateTime(char* date, size_t dateSize, char* time, size_t timeSize);
// The characters of a banner text and their advances for a font of `size`
// pixels: half the size a character, the full size for a double-byte
// character of code page 932. False when the text does not convert.
bool BannerTextRun(LPCWSTR text, FLOAT size, std::vector<WORD>* codes, std::vector<SHORT>* advances);
// One banner line: SetFont, SetCursor and Text; nothing for an empty text.
int DrawBannerText(PDEV* pdev, LONG x, LONG y, FLOAT size, LPCWSTR text);
