// Colour matching: the per-job objects that turn the application's RGB into
// the printer's RGB, built either from a white point and a gamma preset or
// from ICC profiles the user names, and the colour-balance objects of the
// three object classes. The drawing and image code reach them through
// ClassColorMatch / MatchClassColor and MatchColors.
#pragma once

#include "model/conversions.h"
#include "render/pdev.h"
#include "win/base.h"

// Modes of a COLORMATCH.
inline constexpr LONG COLORMATCH_MATRIX = 0;    // input curves, 3 x 3 matrix
inline constexpr LONG COLORMATCH_LUT = 1;       // input curves, 17^3 look-up table
inline constexpr LONG COLORMATCH_UNUSABLE = -1; // pixels pass unchanged

inline constexpr int COLORMATCH_GRID = 17;
inline constexpr SIZE_T COLORMATCH_LUT_ENTRIES = COLORMATCH_GRID * COLORMATCH_GRID * COLORMATCH_GRID * 3;

struct COLORMATCH {
  WORD awCurve[3][256];  // red, green, blue: 8-bit channel to 16-bit linear
  LONG alMatrix[9];      // 16.16; row i gives output channel i (red, green, blue)
  WORD* pLut;            // global memory, red index slowest, three outputs a node
  LONG lMode;
  // The matrix outputs at the eight corners of the cell [0xEFFF, 0xFFFF]^3,
  // corner index red * 4 + green * 2 + blue (0 low, 1 high), three outputs each.
  LONG alNearWhite[24];
  LONG bNearWhite;
};

// Gain and offset of a gray value, 16.16: value x gain + offset.
struct GRAYADJUST {
  LONG lGain;
  LONG lOffset;
};
static_assert(sizeof(GRAYADJUST) == 8);

// Answers of LoadIccProfile.
inline constexpr LONG ICC_OK = 0;
inline constexpr LONG ICC_CANNOT_OPEN = -2;
inline constexpr LONG ICC_CLOSE_FAILED = -4;
inline constexpr LONG ICC_NO_MEMORY = 248;
inline constexpr LONG ICC_UNSUPPORTED = 249;  // connection space, or the tags needed are missing
inline constexpr LONG ICC_NOT_RGB = 250;      // data space or class
inline constexpr LONG ICC_NO_SIGNATURE = 251;
inline constexpr LONG ICC_READ_ERROR = 253;   // read, seek, or a layout that lies about the file

// Longest profile path in the ANSI code page, with its NUL.
inline constexpr int ICC_PATH_BYTES = 129;

// Per job, at the opening of the job stream: 1 ready, 0 the job cannot start
// (no memory, a setting out of range, or Cancel at the profile warning).
int SetupColorMatching(PDEV* pdev);
// Frees every colour object of the PDEV and clears its members.
void FreeColorMatching(PDEV* pdev);

// Pixels are three bytes, blue, green, red, in and out; src may equal dst.
// A null object, or one in the unusable mode, copies.
void MatchColors(const COLORMATCH* cm, const BYTE* src, BYTE* dst, DWORD count);

// 0, or -1 (mode unusable) for a white point other than 5000, 6500, 9300
// kelvin or a gamma code other than 10, 14, 18, 22, 26.
LONG InitPresetColorMatch(COLORMATCH* cm, LONG kelvin, LONG gammaCode);
// Reads the profile at an ANSI path; one of the ICC_ answers.
LONG LoadIccProfile(COLORMATCH* cm, LPCSTR path);
// Frees the look-up table; the object is left unusable.
void FreeColorMatch(COLORMATCH* cm);
// 0, or -1 without a pair.
LONG SetupGrayAdjust(GRAYADJUST* pair, LONG brightness, LONG contrast);

// A profile path from the settings in the ANSI code page: false when the
// text is empty, has a character the page lacks, or does not fit in
// ICC_PATH_BYTES (a shortened path would name another file).
bool ProfilePathToAnsi(LPCWSTR wide, char out[ICC_PATH_BYTES]);

// The profile reader over any byte source, for the file and for tests.
struct ICCSOURCE {
  void* context;
  ULONGLONG size;
  // Exactly `count` bytes at `offset`, inside the size; false on failure.
  bool (*read)(void* context, ULONGLONG offset, void* buffer, DWORD count);
};
LONG ReadIccProfile(COLORMATCH* cm, const ICCSOURCE* source);

// The object classes whose colours are matched apart.
enum class ColorClass { Graphics, Text, Image };

// The COLORMATCH a class's colours go through, or null when the job does not
// match that class: text, graphics and palette entries use pColorMatch,
// direct-colour image rows pImageColorMatch, both only while the job's
// colour-matching mode is on.
const COLORMATCH* ClassColorMatch(PDEV* pdev, ColorClass cls);
// The colour to send for one device colour (0x00RRGGBB) of a class.
ULONG MatchClassColor(PDEV* pdev, ColorClass cls, ULONG color);
