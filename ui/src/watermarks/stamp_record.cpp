// The watermark record: its two columns of setting items, the default
// watermarks of the resource library, comparing and sorting.
#include "watermarks/stamp_record.h"

#include <cstring>

#include "kernel/code_page.h"
#include "model/items.h"

namespace {

// Both columns list item ids in the same field order. Reading or writing a column therefore
// differs only in which table StampItems returns.
const STAMPITEMS kActive{358, 359, 360, 361, 362, 369, 363, 364, 365, 404, 367, 355, 371, 400, 370};
const STAMPITEMS kCustom{372, 373, 374, 375, 376, 380, 377, 378, 379, 405, 383, 356, 381, 401, 402};

// A text item copied into a field of `chars` characters (its NUL
// included); the item's own field may lack a NUL or be longer.
bool ReadText(ITEMID item, const DRVDEVMODE* pdm, const PRINTERDATA* ppd, WCHAR* out, size_t chars) {
  WORD type = 0;
  LONG size = 0;
  ITEMVALUE v{};
  if (GetItemValue(item, pdm, ppd, &type, &size, &v) != ITEM_OK || type != ITEMTYPE_WTEXT) return false;
  // The field is cleared first, so the copy always ends in a NUL and the rest stays zero.
  std::memset(out, 0, chars * sizeof(WCHAR));
  // A null text counts as read and gives an empty text.
  if (v.psz == nullptr) return true;
  size_t n = 0;
  // `size` is in bytes. The copy stops at the item's length, at its NUL, or at chars - 1. Example:
  // chars 4 and "ABCDE" give "ABC".
  const size_t available = size > 0 ? static_cast<size_t>(size) / sizeof(WCHAR) : 0;
  while (n + 1 < chars && n < available && v.psz[n] != u'\0') {
    out[n] = v.psz[n];
    ++n;
  }
  return true;
}

// A number item of the stated type; false when it cannot be read or has
// another type.
bool ReadNumber(ITEMID item, WORD wanted, const DRVDEVMODE* pdm, const PRINTERDATA* ppd, DWORD* out) {
  WORD type = 0;
  LONG size = 0;
  ITEMVALUE v{};
  if (GetItemValue(item, pdm, ppd, &type, &size, &v) != ITEM_OK || type != wanted) return false;
  *out = type == ITEMTYPE_U16 || type == ITEMTYPE_I16 ? v.w : v.dw;
  return true;
}

bool WriteText(ITEMID item, DRVDEVMODE* pdm, PRINTERDATA* ppd, const WCHAR* text, size_t chars) {
  WCHAR bounded[STAMP_TEXT_CHARS] = {};
  // The copy stops at the smaller of the two fields less one, and `bounded` starts zeroed, so the
  // written text is always terminated.
  for (size_t n = 0; n + 1 < chars && n + 1 < STAMP_TEXT_CHARS && text[n] != u'\0'; ++n) bounded[n] = text[n];
  const ITEMVALUE v = ItemText(bounded);
  return SetItemValueChecked(item, pdm, ppd, -1, ITEMTYPE_WTEXT, &v);
}

bool WriteNumber(ITEMID item, WORD type, DRVDEVMODE* pdm, PRINTERDATA* ppd, DWORD value) {
  ITEMVALUE v{};
  // The value goes into the member that matches ReadNumber's, so a write and a read give the same
  // value back.
  if (type == ITEMTYPE_U16 || type == ITEMTYPE_I16) v.w = static_cast<WORD>(value);
  else v.dw = value;
  return SetItemValueChecked(item, pdm, ppd, -1, type, &v);
}

// This reads two bytes, low byte first.
WORD Word(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }

// An ANSI text of the resource, converted into a field of `chars`
// characters; false when it is not terminated before `end`.
bool AnsiField(const BYTE* from, const BYTE* end, WCHAR* out, int chars, const BYTE** next) {
  // The search for the NUL is bounded by `end`, so the field cannot run past the resource.
  const BYTE* nul = static_cast<const BYTE*>(std::memchr(from, 0, static_cast<size_t>(end - from)));
  if (nul == nullptr) return false;
  std::memset(out, 0, static_cast<size_t>(chars) * sizeof(WCHAR));
  // At most 255 bytes are converted into at most 255 characters, and then at most chars - 1 of
  // them are kept. On return, `next` points just past the NUL, where the next field starts.
  const int bytes = static_cast<int>(nul - from);
  if (bytes > 0) {
    // Too long a text is cut: the field keeps what fits and its NUL.
    WCHAR wide[256] = {};
    const int n = MultiByteToWideChar(CP_ACP, 0, reinterpret_cast<LPCSTR>(from), bytes < 255 ? bytes : 255, wide, 255);
    for (int i = 0; i < n && i + 1 < chars; ++i) out[i] = wide[i];
  }
  *next = nul + 1;
  return true;
}

}  // namespace

const STAMPITEMS& StampItems(StampColumn column) { return column == StampColumn::Active ? kActive : kCustom; }

void TerminateStampTexts(STAMPRECORD* record) {
  // A text that fills its whole field loses its last character.
  record->text[STAMP_TEXT_CHARS - 1] = u'\0';
  record->face[STAMP_FACE_CHARS - 1] = u'\0';
}

void BringStampIntoRange(STAMPRECORD* r) {
  TerminateStampTexts(r);
  // The record is packed: its fields are read and written whole.
  constexpr int kTurn = 360;
  // Angles from -180 to 180 are kept. Others are folded into that range: 270 becomes -90, -200
  // becomes 160, and 540 becomes 180.
  if (r->angle < -kTurn / 2 || r->angle > kTurn / 2) {
    int a = r->angle % kTurn;  // -359 to 359
    if (a > kTurn / 2) a -= kTurn;
    if (a < -kTurn / 2) a += kTurn;
    r->angle = static_cast<SHORT>(a);
  }
  // The flags are made 0 or 1, so CompareStamps and the writes see one value for true.
  auto flag = [](DWORD value) -> DWORD { return value != 0 ? 1 : 0; };
  r->firstPageOnly = flag(r->firstPageOnly);
  r->fourCorners = flag(r->fourCorners);
  r->transparent = flag(r->transparent);
  r->centred = flag(r->centred);
  // A style with bits beyond italic and bold is reset to 0, and a frame above square is reset to
  // none.
  if (r->style > (STAMP_ITALIC | STAMP_BOLD)) r->style = 0;
  if (r->frame > STAMP_FRAME_SQUARE) r->frame = STAMP_FRAME_NONE;
  // Only `colour` and `colourChoice` may keep STAMP_CUSTOM_COLOUR. Every other value is cut to its
  // 24 RGB bits.
  auto rgb = [](DWORD value, bool customAllowed) -> DWORD {
    return customAllowed && value == STAMP_CUSTOM_COLOUR ? value : value & 0x00FFFFFF;
  };
  r->colour = rgb(r->colour, true);
  r->colourChoice = rgb(r->colourChoice, true);
  r->customColour = rgb(r->customColour, false);
}

bool ReadStampItems(StampColumn column, const DRVDEVMODE* pdm, const PRINTERDATA* ppd, STAMPRECORD* r) {
  const STAMPITEMS& i = StampItems(column);
  STAMPRECORD out{};
  // The record is packed: its fields are read into whole numbers first.
  DWORD first = 0, size = 0, style = 0, colour = 0, angle = 0, x = 0, y = 0, corners = 0, transparent = 0, frame = 0,
        centred = 0, choice = 0, custom = 0;
  // The chain stops at the first item that cannot be read or has another type. Because `out` is
  // copied only at the end, `*r` is then left untouched.
  const bool ok = ReadText(i.text, pdm, ppd, out.text, STAMP_TEXT_CHARS) &&
                  ReadNumber(i.firstPageOnly, ITEMTYPE_BOOL, pdm, ppd, &first) &&
                  ReadText(i.face, pdm, ppd, out.face, STAMP_FACE_CHARS) &&
                  ReadNumber(i.size, ITEMTYPE_U16, pdm, ppd, &size) &&
                  ReadNumber(i.style, ITEMTYPE_U16, pdm, ppd, &style) &&
                  ReadNumber(i.colour, ITEMTYPE_U32, pdm, ppd, &colour) &&
                  ReadNumber(i.angle, ITEMTYPE_I16, pdm, ppd, &angle) &&
                  ReadNumber(i.offsetX, ITEMTYPE_I32, pdm, ppd, &x) && ReadNumber(i.offsetY, ITEMTYPE_I32, pdm, ppd, &y) &&
                  ReadNumber(i.fourCorners, ITEMTYPE_BOOL, pdm, ppd, &corners) &&
                  ReadNumber(i.transparent, ITEMTYPE_BOOL, pdm, ppd, &transparent) &&
                  ReadNumber(i.frame, ITEMTYPE_U16, pdm, ppd, &frame) &&
                  ReadNumber(i.centred, ITEMTYPE_BOOL, pdm, ppd, &centred) &&
                  ReadNumber(i.colourChoice, ITEMTYPE_U32, pdm, ppd, &choice) &&
                  ReadNumber(i.customColour, ITEMTYPE_U32, pdm, ppd, &custom);
  if (!ok) return false;
  out.firstPageOnly = first;
  out.size = static_cast<WORD>(size);
  out.style = static_cast<WORD>(style);
  out.colour = colour;
  out.angle = static_cast<SHORT>(angle);
  out.offsetX = static_cast<LONG>(x);
  out.offsetY = static_cast<LONG>(y);
  out.fourCorners = corners;
  out.transparent = transparent;
  out.frame = static_cast<WORD>(frame);
  out.centred = centred;
  out.colourChoice = choice;
  out.customColour = custom;
  *r = out;
  return true;
}

bool WriteStampItems(StampColumn column, DRVDEVMODE* pdm, PRINTERDATA* ppd, const STAMPRECORD& r) {
  const STAMPITEMS& i = StampItems(column);
  // The writes stop at the first failure, and the items already written stay written. Flags are
  // written as 0 or 1, and the angle as its 16-bit pattern.
  return WriteText(i.text, pdm, ppd, r.text, STAMP_TEXT_CHARS) &&
         WriteNumber(i.firstPageOnly, ITEMTYPE_BOOL, pdm, ppd, r.firstPageOnly != 0) &&
         WriteText(i.face, pdm, ppd, r.face, STAMP_FACE_CHARS) && WriteNumber(i.size, ITEMTYPE_U16, pdm, ppd, r.size) &&
         WriteNumber(i.style, ITEMTYPE_U16, pdm, ppd, r.style) &&
         WriteNumber(i.colour, ITEMTYPE_U32, pdm, ppd, r.colour) &&
         WriteNumber(i.angle, ITEMTYPE_I16, pdm, ppd, static_cast<WORD>(r.angle)) &&
         WriteNumber(i.offsetX, ITEMTYPE_I32, pdm, ppd, static_cast<DWORD>(r.offsetX)) &&
         WriteNumber(i.offsetY, ITEMTYPE_I32, pdm, ppd, static_cast<DWORD>(r.offsetY)) &&
         WriteNumber(i.fourCorners, ITEMTYPE_BOOL, pdm, ppd, r.fourCorners != 0) &&
         WriteNumber(i.transparent, ITEMTYPE_BOOL, pdm, ppd, r.transparent != 0) &&
         WriteNumber(i.frame, ITEMTYPE_U16, pdm, ppd, r.frame) &&
         WriteNumber(i.centred, ITEMTYPE_BOOL, pdm, ppd, r.centred != 0) &&
         WriteNumber(i.colourChoice, ITEMTYPE_U32, pdm, ppd, r.colourChoice) &&
         WriteNumber(i.customColour, ITEMTYPE_U32, pdm, ppd, r.customColour);
}

bool DecodeDefaultStamp(const BYTE* data, DWORD size, STAMPRECORD* record) {
  constexpr DWORD kWords = 24;
  // The record holds 12 little-endian words (24 bytes), then at least one more byte for the texts.
  if (data == nullptr || size < kWords + 1) return false;
  STAMPRECORD r{};
  r.number = Word(data);
  r.centred = Word(data + 2) != 0;
  r.fourCorners = Word(data + 4) != 0;
  r.firstPageOnly = Word(data + 6) != 0;
  r.transparent = Word(data + 8) != 0;
  r.frame = Word(data + 10);
  r.size = Word(data + 12);
  r.style = Word(data + 14);
  const DWORD red = Word(data + 16) & 0xFF, green = Word(data + 18) & 0xFF, blue = Word(data + 20) & 0xFF;
  r.angle = static_cast<SHORT>(Word(data + 22));
  // The colour is built as a COLORREF. Example: red 255, green 128, blue 0 gives 0x0080FF.
  r.colour = red + green * 256 + blue * 65536;
  r.colourChoice = r.colour;
  r.customColour = 0xFFFFFF;
  const BYTE* end = data + size;
  const BYTE* next = nullptr;
  // The face, one padding byte, the text.
  if (!AnsiField(data + kWords, end, r.face, STAMP_FACE_CHARS, &next) || next + 1 >= end) return false;
  if (!AnsiField(next + 1, end, r.text, STAMP_TEXT_CHARS, &next)) return false;
  *record = r;
  return true;
}

// The result is 0 when equal and -1 otherwise, so it gives no order. `number` is not compared, and
// characters after a text's NUL are ignored.
int CompareStamps(const STAMPRECORD* a, const STAMPRECORD* b) {
  auto sameText = [](const WCHAR* x, const WCHAR* y, int chars) {
    for (int n = 0; n < chars; ++n) {
      if (x[n] != y[n]) return false;
      if (x[n] == u'\0') return true;
    }
    return true;
  };
  const bool equal = sameText(a->text, b->text, STAMP_TEXT_CHARS) && a->firstPageOnly == b->firstPageOnly &&
                     sameText(a->face, b->face, STAMP_FACE_CHARS) && a->size == b->size && a->style == b->style &&
                     a->colour == b->colour && a->angle == b->angle && a->offsetX == b->offsetX &&
                     a->offsetY == b->offsetY && a->fourCorners == b->fourCorners &&
                     a->transparent == b->transparent && a->frame == b->frame && a->centred == b->centred &&
                     a->colourChoice == b->colourChoice && a->customColour == b->customColour;
  return equal ? 0 : -1;
}

std::string StampSortKey(const STAMPRECORD& record) {
  // An empty text, or a failed conversion, gives an empty key, which sorts first.
  int n = 0;
  while (n < STAMP_TEXT_CHARS - 1 && record.text[n] != u'\0') ++n;
  if (n == 0) return {};
  // The buffer is twice the text field, so double-byte code pages fit. The key is held to
  // STAMP_TEXT_CHARS - 1 bytes. std::string compares bytes as unsigned char, as strcmp does.
  char ansi[STAMP_TEXT_CHARS * 2] = {};
  const int bytes = WideCharToMultiByte(CP_ACP, 0, record.text, n, ansi, sizeof ansi, nullptr, nullptr);
  return std::string(ansi, static_cast<size_t>(bytes > 0 ? (bytes < STAMP_TEXT_CHARS ? bytes : STAMP_TEXT_CHARS - 1) : 0));
}
