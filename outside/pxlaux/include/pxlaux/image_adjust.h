// The image-adjustment library as its callers bind it: six operations
// reached by ordinal. A batch is SetMode, Analyze for every image, Prepare,
// Apply for every image and Close; the handle from Open serves batch after
// batch. Pixels are 24-bit, blue, green, red, rows one after the other.
#pragma once

#include <cstddef>
#include <string>

#include "win/base.h"

inline constexpr WORD kImgAdjOpenOrdinal = 1;
inline constexpr WORD kImgAdjSetModeOrdinal = 3;
inline constexpr WORD kImgAdjAnalyzeOrdinal = 4;
inline constexpr WORD kImgAdjPrepareOrdinal = 5;
inline constexpr WORD kImgAdjCloseOrdinal = 6;
inline constexpr WORD kImgAdjApplyOrdinal = 7;

// Opens the adjustment data file (full path): a handle, or null.
using PFN_IMGADJOPEN = HANDLE (*)(LPCWSTR dataFile);
// Chooses the adjustment (1-6) for the next batch: 0 when accepted.
using PFN_IMGADJSETMODE = WORD (*)(HANDLE handle, BYTE mode);
// Adds the pixels of one image to the batch's analysis.
using PFN_IMGADJANALYZE = WORD (*)(HANDLE handle, const BYTE* pixels, DWORD width, DWORD rows);
// Ends the analysis: 0 when the adjustment may be applied.
using PFN_IMGADJPREPARE = WORD (*)(HANDLE handle);
// Writes the adjusted pixels of one image into `output`: 0 when done.
using PFN_IMGADJAPPLY = WORD (*)(HANDLE handle, const BYTE* input, BYTE* output, DWORD width, DWORD rows);
// Ends the batch; the handle stays open for the next one.
using PFN_IMGADJCLOSE = WORD (*)(HANDLE handle);

// Test controls of the stand-in, exported by name.
// The calls made since the last reset, one line each ("open", "mode 3",
// "analyze 10x4", "prepare", "apply 10x4", "close"), copied into `out` (at
// most `capacity` bytes with the ending NUL); the length of the whole log.
// The library is loaded and unloaded at run time, so it keeps no
// thread-local copy for its callers.
using PFN_PXLAUXCALLS = size_t (*)(char* out, size_t capacity);
// The whole log through that call.
inline std::string PxlAuxCallLog(PFN_PXLAUXCALLS calls) {
  std::string log(calls(nullptr, 0), '\0');
  log.resize(calls(log.data(), log.size() + 1));
  return log;
}
// Forgets the calls and the failures asked for.
using PFN_PXLAUXRESET = void (*)();
// The `nth` call from now (1 = the next) of the operation `ordinal` fails.
using PFN_PXLAUXFAILCALL = void (*)(WORD ordinal, DWORD nth);
inline constexpr char kPxlAuxCalls[] = "PxlAuxCalls";
inline constexpr char kPxlAuxReset[] = "PxlAuxReset";
inline constexpr char kPxlAuxFailCall[] = "PxlAuxFailCall";
