// The driver's comments in the stream: the status and colour comments of each
// page start, and the timing trace, which a debug setting turns off.
#include <cstdio>

#include "model/item_ids.h"
#include "kernel/clock.h"
#include "pclxl/pclxl_operators.h"
#include "render/pdev.h"

namespace {
}  // namespace

int xl_StatusComment(PDEV* pdev, DWORD value) {
  char text[16];
  std::snprintf(text, sizeof text, "QZSR=%02d", int(value & 0xFF));
  return xl_Comment(pdev, text);
}

int xl_ColorComment(PDEV* pdev, DWORD value) {
  char text[16];
  if (PdevGetItemFlag(pdev, kItemAllGray) == 1) value = 1;
  std::snprintf(text, sizeof text, "QZPC=%02d", int(value & 0xFF));
  return xl_Comment(pdev, text);
}

int xl_TimingComment(PDEV* pdev, const char* label) {
  if (PdevGetItemFlag(pdev, kItemNoXlComments) != 0) return 0;
  char text[128];
  if (label == nullptr) {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    std::snprintf(text, sizeof text, "[%04d/%02d/%02d,%02d:%02d:%02d]", now.wYear, now.wMonth,
                  now.wDay, now.wHour, now.wMinute, now.wSecond);
    pdev->dwSessionTick = GetTickCount();
  } else {
    std::snprintf(text, sizeof text, "[%ldms]%s", long(GetTickCount() - pdev->dwSessionTick), label);
  }
  return xl_Comment(pdev, text);
}
