// The document monitor page (dialog 8, template 515): whether the document
// monitor follows this job, beside the monitor's picture.

#include "gdi/dc.h"
#include "gdi/dc_bitmaps.h"
#include "gdi/dc_draw.h"
#include "pages/pages.h"
#include "user/resources.h"

namespace {

constexpr int kMonitorBitmap = 226;

// Picture 1281 (owner-drawn): bitmap 226 of the resource library in the
// middle of the control, on the button face colour.
LRESULT MonitorPictureProc(PAGECALL* call, UINT message, WPARAM, LPARAM lParam, CONTROLROW*) {
  if (call == nullptr || message != WM_DRAWITEM) return 0;
  const auto* d = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
  if (d == nullptr || d->hDC == nullptr) return 0;
  FillRect(d->hDC, &d->rcItem, GetSysColorBrush(COLOR_BTNFACE));
  HBITMAP picture = LoadBitmapW(PageModule(call->window), MAKEINTRESOURCEW(kMonitorBitmap));
  if (picture == nullptr) return TRUE;
  BITMAP info{};
  HDC memory = CreateCompatibleDC(d->hDC);
  if (memory != nullptr && GetObjectW(picture, sizeof info, &info) != 0) {
    HGDIOBJ old = SelectObject(memory, picture);
    const int x = d->rcItem.left + (d->rcItem.right - d->rcItem.left - info.bmWidth) / 2;
    const int y = d->rcItem.top + (d->rcItem.bottom - d->rcItem.top - info.bmHeight) / 2;
    BitBlt(d->hDC, x, y, info.bmWidth, info.bmHeight, memory, 0, 0, SRCCOPY);
    SelectObject(memory, old);
  }
  if (memory != nullptr) DeleteDC(memory);
  DeleteObject(picture);
  return TRUE;
}

const BINDINGDEF kMonitorThisJob[] = {B(331)};

const CONTROLENTRY kMonitorPage[] = {
    {1271, BIND(kMonitorThisJob), CTL_CHECK, nullptr, nullptr, -1, -1, nullptr},
    {1281, 0, nullptr, CTL_PICTURE, MonitorPictureProc, nullptr, -1, -1, nullptr},
};

const DWORD kMonitorHelp[] = {1271, 8101, 0};

}  // namespace

const DIALOGDESC kMonitorPageDesc{kMonitorPage, Rows(kMonitorPage), 8100, kMonitorHelp};
