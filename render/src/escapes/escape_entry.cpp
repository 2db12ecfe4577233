// DrvEscape: the queries applications send the driver, the three private
// escapes of the watermark hook, and the door to direct drawing. Any
// application that can open a device context on the printer reaches this
// code, so every escape reads no more than the caller's input size says it
// passed and writes no more than its output size allows.
#include <cstring>

#include "escapes/escapes.h"
#include "kernel/last_error.h"
#include "model/model_query.h"
#include "render/driver.h"

namespace {

constexpr LONG kCopyQueryAnswer = 999;
constexpr LONG kTechnologyQueryAnswer = 4209;

LONG SetCopyCount(PDEV* pdev, ULONG cjIn, const BYTE* in, ULONG cjOut, BYTE* out) {
  if (in == nullptr || cjIn < sizeof(DWORD)) return -1;
  DWORD maximum = ReadModelHeaderWordOf(PdevModel(pdev));
  if (maximum == 0) return -1;
  DWORD copies = EscDword(in);
  if (copies > maximum) copies = maximum;
  if (copies == 0) copies = 1;
  pdev->dwCopyCount = copies;
  if (out != nullptr && cjOut >= sizeof(DWORD)) std::memcpy(out, &copies, sizeof(copies));
  return 1;
}

LONG GetTechnology(ULONG cjOut, BYTE* out) {
  if (out == nullptr || cjOut < sizeof(DRIVER_TECHNOLOGY)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::memcpy(out, DRIVER_TECHNOLOGY, sizeof(DRIVER_TECHNOLOGY));
  return 1;
}

LONG StampDrawing(PDEV* pdev, ULONG cjIn, const BYTE* in, ULONG cjOut, BYTE* out) {
  // The input is read before the output is written: they may be one buffer.
  DWORD old = pdev->bStampDrawing;
  if (in != nullptr && cjIn >= sizeof(DWORD)) pdev->bStampDrawing = EscDword(in);
  if (out != nullptr && cjOut >= sizeof(DWORD)) std::memcpy(out, &old, sizeof(old));
  return 1;
}

}  // namespace

LONG QueryEscapeSupport(PDEV* pdev, ULONG cjIn, const BYTE* in) {
  if (in == nullptr || cjIn < sizeof(WORD)) return 0;
  switch (EscWord(in)) {
    case ESC_GETTECHNOLOGY: return kTechnologyQueryAnswer;
    case ESC_SETCOPYCOUNT: return kCopyQueryAnswer;
    case ESC_QUERYESCSUPPORT:
    case ESC_GET_DRVDEVMODE:
    case ESC_GET_PAGENUMBER:
    case ESC_STAMP_DRAWING:
    case ESC_DIRECT_CONTROL:
      return 1;
    case ESC_DIRECT_JPEGIMAGE:
    case ESC_DIRECT_MODE:
    case ESC_DIRECT_STATE:
      // This query needs no PDEV, but the answer depends on one.
      return IsValidPdev(pdev) && pdev->bDirectEnabled ? 1 : 0;
    default:
      return 0;
  }
}

ULONG DrvEscape(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut) {
  const auto* in = static_cast<const BYTE*>(pvIn);
  auto* out = static_cast<BYTE*>(pvOut);
  PDEV* raw = pso != nullptr ? reinterpret_cast<PDEV*>(pso->dhpdev) : nullptr;
  if (iEsc == ESC_QUERYESCSUPPORT) return ULONG(QueryEscapeSupport(raw, cjIn, in));
  PDEV* pdev = PdevFromSurface(pso);
  if (pdev == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return iEsc == ESC_DIRECT_CONTROL && raw == nullptr ? ULONG(DIRECT_BADPOINTER) : 0;
  }
  LONG answer = 0;
  switch (iEsc) {
    case ESC_GETTECHNOLOGY:
      answer = GetTechnology(cjOut, out);
      break;
    case ESC_SETCOPYCOUNT:
      answer = SetCopyCount(pdev, cjIn, in, cjOut, out);
      break;
    case ESC_GET_DRVDEVMODE:
      if (out != nullptr && cjOut >= sizeof(DRVDEVMODE)) std::memcpy(out, &pdev->dmJob, sizeof(DRVDEVMODE));
      answer = 1;
      break;
    case ESC_GET_PAGENUMBER:
      if (out != nullptr && cjOut >= sizeof(LONG)) std::memcpy(out, &pdev->nPagesStarted, sizeof(LONG));
      answer = 1;
      break;
    case ESC_STAMP_DRAWING:
      answer = StampDrawing(pdev, cjIn, in, cjOut, out);
      break;
    case ESC_DIRECT_CONTROL:
      answer = DirectControl(pdev, cjIn, in, cjOut, out);
      break;
    case ESC_DIRECT_JPEGIMAGE:
      answer = DirectJpegImage(pdev, cjIn, in);
      break;
    case ESC_DIRECT_MODE:
      answer = DirectMode(pdev, cjIn, in);
      break;
    case ESC_DIRECT_STATE:
      answer = 1;
      break;
    default:
      break;
  }
  return ULONG(answer);
}
