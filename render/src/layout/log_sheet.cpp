// The banner (log) sheet before or after the document: its placement on
// the separator paper, its text state and the lines naming the job.
#include "layout/log_sheet.h"

#include <vector>

#include "job/doc_control.h"
#include "kernel/clock.h"
#include "kernel/code_page.h"
#include "layout/format_text.h"
#include "layout/imposition_hooks.h"
#include "layout/page_layout.h"
#include "model/item_ids.h"
#include "pclxl/pclxl_operators.h"

namespace {

constexpr WORD kBannerSymbolSet = 590;
constexpr ITEMID kItemBannerTitle = 415;

// Shared by every job; while it is null, DrawBannerText draws nothing.
BannerFontSource g_fontSource = nullptr;

// ShouldPrintLogSheet treats these three bins as reversing the page order.
bool IsFaceUpBin(WORD bin) { return bin == 15 || bin == 2 || bin == 12; }

// Converts at 254 tenths of a millimetre to the inch, truncated: Mm(140, 600) is 84000 / 254 = 330
// pixels.
LONG Mm(LONG tenthsMm, LONG r) { return tenthsMm * r / 254; }
// 18432 units make an inch, and the product is taken in 64 bits. 18432 units at 600 dpi give 600
// pixels.
LONG UnitsToPixels(DWORD units, LONG r) { return LONG(ULONGLONG(units) * ULONGLONG(r) / 18432); }

// The layout is value-initialised, so it has no binding edge or gutter. Its page box equals its
// sheet box, the separator paper's imageable area.
int PlaceBannerPage(PDEV* pdev) {
  PAGELAYOUT L{};
  const PAPERINFO& paper = pdev->separatorPaper;
  ImageableBox(paper, false, &L.pageX0, &L.pageY0, &L.pageX1, &L.pageY1);
  L.sheetX0 = L.orientedX0 = L.pageX0, L.sheetY0 = L.orientedY0 = L.pageY0;
  L.sheetX1 = L.orientedX1 = L.pageX1, L.sheetY1 = L.orientedY1 = L.pageY1;
  L.sheetWidth = L.orientedWidth = FLOAT(paper.ulWidth) / 256.0f;
  L.sheetLength = L.orientedLength = FLOAT(paper.ulLength) / 256.0f;
  L.dmOrientation = L.sheetOrientation = L.layoutOrientation = L.wLayoutOrientation = 1;
  L.dmDuplex = 1;
  L.zoom = 100;
  L.zoomOn = 1;
  L.reduce = 1;
  L.centre = 1;
  L.columns = L.rows = L.repeat = L.posterSize = 1;
  L.turn180 = PdevGetItemFlag(pdev, kItemTurnPages);
  PLACEMENT placement;
  ComputePagePlacement(&placement, L, 1, 1);
  return WritePagePlacement(pdev, placement);
}

// Resets character scale, shear, boldness and angle to upright defaults and the brush to solid
// black, so earlier text settings do not carry over to the banner.
int SetBannerTextState(PDEV* pdev) {
  const BYTE subMode = 0;
  return xl_SetCharScale(pdev, 1, 1) == 0 && xl_SetCharShear(pdev, 0, 0) == 0 &&
         xl_SetCharBoldValue(pdev, 0) == 0 && xl_SetCharSubMode(pdev, &subMode, 1) == 0 &&
         xl_SetCharAttributes(pdev, 0) == 0 && xl_SetCharAngle(pdev, 0) == 0 && xl_SetROP(pdev, 252) == 0 &&
         xl_SetPatternTxMode(pdev, 0) == 0 && xl_SetSourceTxMode(pdev, 0) == 0 &&
         xl_SetColorSpace(pdev, xl::eRGB) == 0 && xl_SetBrushRgb(pdev, 0, 0, 0) == 0;
}

// Each byte becomes the code unit of equal value. The date and time texts hold only digits,
// slashes and colons.
std::u16string Wide(const char* text) {
  std::u16string out;
  while (*text) out += char16_t(BYTE(*text++));
  return out;
}

}  // namespace

void SetBannerFontSource(BannerFontSource source) { g_fontSource = source; }

// For separator 1 or 2, exactly one of the start and end calls returns true; other values print no
// sheet. For example, separator 2 on a reversing bin without printer sorting prints at the start.
bool ShouldPrintLogSheet(PDEV* pdev, BOOL atStart) {
  const WORD separator = PdevGetItemValue(pdev, kItemSeparator);
  if (separator != 1 && separator != 2) return false;
  const bool reversed = IsFaceUpBin(PdevGetItemValue(pdev, kItemOutputBin));
  const bool collated = PdevGetItemFlag(pdev, kItemCollate) && pdev->dwCopyCount > 1;
  const bool printerSorts =
      PdevGetItemFlag(pdev, kItemPrinterSorts) || PdevGetItemValue(pdev, kItemOutputHandling) == 2;
  if (printerSorts) {
    if (atStart) return separator == 1 || (separator == 2 && (reversed || collated));
    return separator == 2 && !(reversed || collated);
  }
  // The driver reverses the pages itself: the sheet is recorded where the
  // reversal puts it in the right place.
  if (atStart) return (separator == 1 && !reversed) || (separator == 2 && reversed);
  return (separator == 2 && !reversed) || (separator == 1 && reversed);
}

// Each text is kept only when FormatText reports its exact length, 10 or 8. Otherwise it is
// cleared, unless the buffer has no room at all.
void GetLogDateTime(char* date, size_t dateSize, char* time, size_t timeSize) {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  if (FormatText(date, dateSize, "%02d/%02d/%04d", {LONG(now.wMonth), LONG(now.wDay), LONG(now.wYear)}) != 10 &&
      dateSize > 0) {
    date[0] = '\0';
  }
  if (FormatText(time, timeSize, "%02d:%02d:%02d", {LONG(now.wHour), LONG(now.wMinute), LONG(now.wSecond)}) != 8 &&
      timeSize > 0) {
    time[0] = '\0';
  }
}

// Codes are the text's own UTF-16 units; the conversion only measures widths. A null or empty text
// gives empty runs and true.
bool BannerTextRun(LPCWSTR text, FLOAT size, std::vector<WORD>* codes, std::vector<SHORT>* advances) {
  codes->clear();
  advances->clear();
  if (text == nullptr || text[0] == 0) return true;
  int chars = 0;
  while (text[chars] != 0) ++chars;
  // Widths depend on the active ANSI code page.
  const UINT cp = GetACP();
  // The conversion buffer is sized from the text itself.
  int bytes = WideCharToMultiByte(cp, 0, text, chars, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return false;
  std::vector<char> ansi(static_cast<size_t>(bytes));
  if (WideCharToMultiByte(cp, 0, text, chars, ansi.data(), bytes, nullptr, nullptr) != bytes) return false;
  // Advances truncate, so size 25 gives 25 and 12.
  const SHORT full = SHORT(size), half = SHORT(size / 2);
  for (int i = 0; i < bytes; ++i) {
    BYTE b = BYTE(ansi[size_t(i)]);
    // A lead byte with a byte after it takes the full size and skips its trail byte. Three
    // characters converting to one byte, a double-byte pair and one byte give four bytes and
    // advances half, full, half.
    if (cp == 932 && ((b >= 0x81 && b <= 0xA0) || b >= 0xE0) && i + 1 < bytes) {
      advances->push_back(full);
      ++i;
    } else {
      advances->push_back(half);
    }
  }
  codes->assign(text, text + chars);
  // One advance per character sent: a character the code page lacks
  // converts to one byte whatever its length in the text.
  advances->resize(codes->size(), half);
  return true;
}

int DrawBannerText(PDEV* pdev, LONG x, LONG y, FLOAT size, LPCWSTR text) {
  const char* font = g_fontSource ? g_fontSource(pdev) : nullptr;
  // Text output names the banner font; until it does, the lines are left
  // blank rather than the sheet lost.
  if (font == nullptr) return 1;
  std::vector<WORD> codes;
  std::vector<SHORT> advances;
  // A failed conversion returns 0, and PrintLogSheet then abandons the sheet.
  if (!BannerTextRun(text, size, &codes, &advances)) return 0;
  // Null texts, such as a missing title or document name, end here with nothing emitted.
  if (codes.empty()) return 1;
  return xl_SetFont(pdev, font, size, kBannerSymbolSet) == 0 && xl_SetCursor(pdev, x, y) == 0 &&
         xl_Text(pdev, DWORD(codes.size()), codes.data(), advances.data(), nullptr) == 0;
}

// Returns 1 when no sheet is due. An operator failure returns 0 before the banner page is ended.
int PrintLogSheet(PDEV* pdev, BOOL atStart) {
  if (!ShouldPrintLogSheet(pdev, atStart)) return 1;
  ResetPageGState(pdev);
  if (!EmitBeginBannerPage(pdev)) return 0;
  ResetPageGState(pdev);
  if (!PlaceBannerPage(pdev) || !SetBannerTextState(pdev)) return 0;

  const LONG r = LONG(pdev->ulLogPixels);
  const PAPERINFO& paper = pdev->separatorPaper;
  // Text starts 14 mm right of the left margin, and the title label sits 44 mm above the paper's
  // middle.
  const LONG x = UnitsToPixels(paper.ulLeft, r) + Mm(140, r);
  const LONG y = UnitsToPixels(paper.ulLength, r) / 2 - Mm(440, r);
  // Point sizes are converted to pixels: 16 pt at 600 dpi is 133.3.
  const FLOAT pt16 = FLOAT(16 * r) / 72.0f, pt24 = FLOAT(24 * r) / 72.0f, pt12 = FLOAT(12 * r) / 72.0f;
  char date[16], time[16];
  GetLogDateTime(date, sizeof date, time, sizeof time);
  const std::u16string dateText = Wide(date), timeText = Wide(time);
  const LPCWSTR docName = PdevDocName(pdev);
  const LPCWSTR title = PdevGetItemString(pdev, kItemBannerTitle);

  // The title goes 20 mm below its label. Detail labels go 40 mm below that and 10 mm further in,
  // with values 65 mm right of them and 5 mm between lines.
  const LONG titleY = y + Mm(200, r);
  const LONG lx = x + Mm(100, r), valueX = lx + Mm(650, r);
  const LONG ly = titleY + Mm(400, r), step = Mm(50, r);
  struct Line {
    LONG x, y;
    FLOAT size;
    LPCWSTR text;
  };
  const Line lines[] = {
      {x, y, pt16, u"Title:"},
      {x, titleY, pt24, title},
      {lx, ly, pt12, u"Date:"},
      {valueX, ly, pt12, dateText.c_str()},
      {lx, ly + step, pt12, u"Time:"},
      {valueX, ly + step, pt12, timeText.c_str()},
      {lx, ly + 2 * step, pt12, u"Host Port:"},
      {valueX, ly + 2 * step, pt12, PdevPortName(pdev)},
      {lx, ly + 3 * step, pt12, u"File:"},
      {valueX, ly + 3 * step, pt12, docName},
  };
  for (const Line& line : lines) {
    if (!DrawBannerText(pdev, line.x, line.y, line.size, line.text)) return 0;
  }
  int ok = EmitEndBannerPage(pdev);
  ResetPageGState(pdev);
  return ok;
}
