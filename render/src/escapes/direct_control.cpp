// The direct-drawing switches: DIRECT_CONTROL (enable, disable, the
// capability rows, the identification code) and DIRECT_MODE (the job's
// colour handling under direct drawing).
#include <cstring>

#include "escapes/escapes.h"

namespace {

// The capability rows an outside application reads; their meaning is its
// own. Constant: what one job's settings change is computed per answer.
struct ESCAPECAPS {
  WORD queryId;
  WORD escape;
  DWORD flags;
  DWORD third;
  DWORD fourth;
};
constexpr ESCAPECAPS kEscapeCaps[] = {
    {4353, 4209, 7, 0xFF00, 0xFF00}, {4354, 4210, 16, 0, 0}, {4355, 4211, 31, 0, 0},
    {4356, 4212, 783, 0, 0},         {4357, 4213, 783, 11, 0}, {4358, 4215, 0, 0, 0},
    {4359, 4215, 0, 0, 0},
};
// Cleared in row 4353 for a job whose direct drawing is switched off.
constexpr WORD kControlRow = 4353;
constexpr DWORD kDirectFlag = 0x4;

LONG QueryCaps(PDEV* pdev, WORD queryId, ULONG cjOut, BYTE* out) {
  if (out == nullptr) return DIRECT_BADPOINTER;
  if (cjOut < DIRECT_QUERYCAPS_OUTPUT) return DIRECT_BADSIZE;
  if (cjOut != DIRECT_QUERYCAPS_OUTPUT && EscDword(out) != DIRECT_QUERYCAPS_OUTPUT) return DIRECT_BADSIZE;
  for (const ESCAPECAPS& row : kEscapeCaps) {
    if (row.queryId != queryId) continue;
    DWORD flags = row.flags;
    if (row.queryId == kControlRow && !PdevGetItemFlag(pdev, kItemDirectDrawing)) flags &= ~kDirectFlag;
    std::memcpy(out + 4, &row.escape, 2);
    std::memcpy(out + 6, &flags, 4);
    std::memcpy(out + 10, &row.third, 4);
    std::memcpy(out + 14, &row.fourth, 4);
    return 1;
  }
  return DIRECT_UNKNOWN;
}

}  // namespace

LONG DirectControl(PDEV* pdev, ULONG cjIn, const BYTE* in, ULONG cjOut, BYTE* out) {
  if (in == nullptr) return DIRECT_BADPOINTER;
  if (cjIn < DIRECT_CONTROL_INPUT || EscDword(in) != DIRECT_CONTROL_INPUT) return DIRECT_BADSIZE;
  switch (EscWord(in + 4)) {
    case DIRECT_ENABLE:
      pdev->bDirectEnabled = TRUE;
      return 1;
    case DIRECT_DISABLE:
      pdev->bDirectEnabled = FALSE;
      FreeDirectPacket(pdev);
      return 1;
    case DIRECT_QUERYCAPS:
      return QueryCaps(pdev, EscWord(in + 6), cjOut, out);
    case DIRECT_IDENTIFY:
      if (out == nullptr) return DIRECT_BADPOINTER;
      if (cjOut < sizeof(DIRECT_DRIVER_ID)) return DIRECT_BADSIZE;
      std::memcpy(out, DIRECT_DRIVER_ID, sizeof(DIRECT_DRIVER_ID));
      return 1;
    default:
      return DIRECT_UNKNOWN;
  }
}

LONG DirectMode(PDEV* pdev, ULONG cjIn, const BYTE* in) {
  if (!PdevGetItemFlag(pdev, kItemDirectDrawing)) return 0;
  if (in == nullptr || cjIn < sizeof(WORD)) return DIRECT_BADPOINTER;
  WORD code = EscWord(in);
  if (code < DIRECT_MODE_ON || code > DIRECT_MODE_AUTO) return DIRECT_UNKNOWN;
  if (code == DIRECT_MODE_ON || code == DIRECT_MODE_OFF) {
    if (pdev->dwFlags & PDEVF_DOCSTARTED) return DIRECT_BADSTATE;
    pdev->bDirectMode = code == DIRECT_MODE_ON;
    if (code == DIRECT_MODE_ON) pdev->wDirectSubMode = 2;
    return 1;
  }
  if (!pdev->bDirectMode) return DIRECT_BADSTATE;
  pdev->wDirectSubMode = code == DIRECT_MODE_COLOR ? 1 : code == DIRECT_MODE_MONO ? 0 : 2;
  return 1;
}
