// The list view: columns (title and width) and items with subitem texts, as
// a report view keeps them; it describes itself to the window pictures as a
// grid of its columns and rows.
#include <string>
#include <vector>

#include "commctrl/commctrl.h"
#include "user/window_picture.h"

namespace {

struct Column {
  std::u16string title;
  int width = 0;
};
struct ListView {
  std::vector<Column> columns;
  std::vector<std::vector<std::u16string>> rows;  // item text, then subitems
};

ListView* StateOf(HWND hwnd) { return reinterpret_cast<ListView*>(GetWindowLongPtrW(hwnd, 0)); }

LRESULT CopyText(const std::u16string& text, LPWSTR out, int capacity) {
  if (out == nullptr || capacity <= 0) return 0;
  const std::size_t n = std::min(text.size(), static_cast<std::size_t>(capacity - 1));
  text.copy(out, n);
  out[n] = u'\0';
  return static_cast<LRESULT>(n);
}

}  // namespace

LRESULT ListViewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    SetWindowLongPtrW(hwnd, 0, reinterpret_cast<LONG_PTR>(new ListView));
    return TRUE;
  }
  ListView* v = StateOf(hwnd);
  if (!v) return DefWindowProcW(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_NCDESTROY:
      SetWindowLongPtrW(hwnd, 0, 0);
      delete v;
      return 0;
    case LVM_GETITEMCOUNT: return static_cast<LRESULT>(v->rows.size());
    case LVM_DELETEALLITEMS:
      v->rows.clear();
      return TRUE;
    case LVM_INSERTCOLUMNW: {
      const auto* c = reinterpret_cast<const LVCOLUMNW*>(lParam);
      if (!c) return -1;
      std::size_t at = std::min(static_cast<std::size_t>(wParam), v->columns.size());
      Column column;
      if ((c->mask & LVCF_TEXT) && c->pszText) column.title = c->pszText;
      if (c->mask & LVCF_WIDTH) column.width = c->cx;
      v->columns.insert(v->columns.begin() + static_cast<std::ptrdiff_t>(at), column);
      return static_cast<LRESULT>(at);
    }
    case LVM_GETCOLUMNW: {
      auto* c = reinterpret_cast<LVCOLUMNW*>(lParam);
      if (!c || wParam >= v->columns.size()) return FALSE;
      if (c->mask & LVCF_WIDTH) c->cx = v->columns[wParam].width;
      if (c->mask & LVCF_TEXT) CopyText(v->columns[wParam].title, c->pszText, c->cchTextMax);
      return TRUE;
    }
    case LVM_GETCOLUMNWIDTH: return wParam < v->columns.size() ? v->columns[wParam].width : 0;
    case LVM_INSERTITEMW: {
      const auto* item = reinterpret_cast<const LVITEMW*>(lParam);
      if (!item || item->iItem < 0 || item->iSubItem != 0) return -1;
      std::size_t at = std::min(static_cast<std::size_t>(item->iItem), v->rows.size());
      std::vector<std::u16string> row(1);
      if ((item->mask & LVIF_TEXT) && item->pszText) row[0] = item->pszText;
      v->rows.insert(v->rows.begin() + static_cast<std::ptrdiff_t>(at), std::move(row));
      return static_cast<LRESULT>(at);
    }
    case LVM_SETITEMTEXTW: {
      const auto* item = reinterpret_cast<const LVITEMW*>(lParam);
      if (!item || wParam >= v->rows.size() || item->iSubItem < 0) return FALSE;
      auto& row = v->rows[wParam];
      if (row.size() <= static_cast<std::size_t>(item->iSubItem)) row.resize(static_cast<std::size_t>(item->iSubItem) + 1);
      row[static_cast<std::size_t>(item->iSubItem)] = item->pszText ? item->pszText : u"";
      return TRUE;
    }
    case LVM_GETITEMTEXTW: {
      auto* item = reinterpret_cast<LVITEMW*>(lParam);
      if (!item) return 0;
      if (wParam >= v->rows.size() || item->iSubItem < 0) return CopyText(u"", item->pszText, item->cchTextMax);
      const auto& row = v->rows[wParam];
      const std::size_t sub = static_cast<std::size_t>(item->iSubItem);
      return CopyText(sub < row.size() ? row[sub] : std::u16string(), item->pszText, item->cchTextMax);
    }
    case pxl::user::kDescribeGridMessage: {
      auto* grid = reinterpret_cast<pxl::user::WindowGrid*>(lParam);
      if (!grid) return 0;
      for (const Column& c : v->columns) {
        grid->titles.push_back(c.title);
        grid->widths.push_back(c.width);
      }
      grid->rows = v->rows;
      return 1;
    }
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}
