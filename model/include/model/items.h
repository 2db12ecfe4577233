// The settings dictionary: every setting of the driver is an item addressed by
// a 16-bit identifier, living at a fixed place in DRVDEVMODE or PRINTERDATA.
// GetItemValue and SetItemValue read and write items by identifier; they keep
// no state and never allocate.
#pragma once

#include "model/drvdevmode.h"
#include "model/printerdata.h"
#include "win/base.h"

using ITEMID = WORD;

// Identifiers 1..ITEMID_LAST are accepted; ITEMID_COUNT of them are items.
inline constexpr ITEMID ITEMID_LAST = 1119;
inline constexpr int ITEMID_COUNT = 372;

// Value types.
inline constexpr WORD ITEMTYPE_BOOL = 1;    // u32 holding 0 or 1
inline constexpr WORD ITEMTYPE_I16 = 5;
inline constexpr WORD ITEMTYPE_U16 = 6;
inline constexpr WORD ITEMTYPE_I32 = 10;
inline constexpr WORD ITEMTYPE_U32 = 11;
inline constexpr WORD ITEMTYPE_WTEXT = 20;  // UTF-16 text in a fixed field
inline constexpr WORD ITEMTYPE_FLOAT = 30;  // model option values only

// Accessor status (a bit each, so callers may test them together).
inline constexpr WORD ITEM_OK = 0;
inline constexpr WORD ITEM_UNKNOWN = 1;     // not an item (0, above 1119, or a gap)
inline constexpr WORD ITEM_BADTYPE = 2;     // stated type is not the item's type
inline constexpr WORD ITEM_TOOLONG = 4;     // text or stated text size exceeds the field
inline constexpr WORD ITEM_BADSIZE = 8;     // stated size is not the item's size
inline constexpr WORD ITEM_NORECORD = 16;   // record missing, null pointer, size <= 0

// The value slot: the value itself, or for text a pointer to the text. It is
// pointer-sized so that a text pointer fits on 64-bit builds.
union ITEMVALUE {
  ULONG_PTR raw;
  DWORD dw;
  LONG l;
  WORD w;
  SHORT s;
  LPCWSTR psz;
  LPCSTR pszA;  // item 357 holds ANSI text
};
static_assert(sizeof(ITEMVALUE) == sizeof(void*));

inline ITEMVALUE ItemDword(DWORD v) { ITEMVALUE r{}; r.dw = v; return r; }
inline ITEMVALUE ItemLong(LONG v) { ITEMVALUE r{}; r.l = v; return r; }
inline ITEMVALUE ItemWord(WORD v) { ITEMVALUE r{}; r.w = v; return r; }
inline ITEMVALUE ItemShort(SHORT v) { ITEMVALUE r{}; r.s = v; return r; }
inline ITEMVALUE ItemText(LPCWSTR v) { ITEMVALUE r{}; r.psz = v; return r; }

// Where an item lives and how the accessor reaches it.
enum class ItemRecord : BYTE { Devmode, PrinterData };
enum class ItemAccess : BYTE {
  Plain,         // a field of the item's type
  Text,          // wide text, NUL-terminated inside the field
  AnsiText,      // ANSI text, NUL-terminated inside the field (item 357)
  PrintQuality,  // item 14: dmPrintQuality and dmYResolution as one u32
  Collate,       // item 18: the i16 dmCollate seen as a bool
  Bit,           // one bit (bit) of the u32 word at offset
  BalanceByte,   // byte number bit of the u32 word at offset
};
struct ITEMDEF {
  ITEMID id;
  ItemRecord record;
  ItemAccess access;
  WORD offset;      // from the start of the record
  WORD fieldBytes;  // bytes of the field (text: the whole field)
  WORD type;
  BYTE bit;         // bit number (Bit) or byte number (BalanceByte)
};

// The item's definition, or null when the identifier is not an item.
const ITEMDEF* LookupItem(ITEMID id);

WORD GetItemValue(ITEMID id, const DRVDEVMODE* pdm, const PRINTERDATA* ppd, WORD* pType,
                  LONG* pSize, ITEMVALUE* pValue);
WORD SetItemValue(ITEMID id, DRVDEVMODE* pdm, PRINTERDATA* ppd, WORD type, LONG size,
                  const ITEMVALUE* pValue);

// True when the record that holds the item is present. Identifiers that are
// not items select DRVDEVMODE.
bool SelectItemRecord(ITEMID id, const DRVDEVMODE* pdm, const PRINTERDATA* ppd);

// SetItemValue folded into a flag; a size of -1 is taken from the value.
bool SetItemValueChecked(ITEMID id, DRVDEVMODE* pdm, PRINTERDATA* ppd, LONG size, WORD type,
                         const ITEMVALUE* pValue);

// The size of a value as the accessor expects it: 4 for bool, i32 and u32, 2
// for i16 and u16; for text the given size, or with -1 the bytes of the text
// and its NUL (0 for a null pointer).
LONG GetValueSize(const ITEMVALUE* pValue, WORD type, LONG size);

WORD GetPrivateDevmodeSize();

// The level 0..6 of a one-hot colour-balance byte in any of bytes 0..2;
// any other value comes back unchanged.
LONG IndexOfFlagBit(LONG value);

// The three outputs through which an item provider hands a value back.
struct ITEMRESULT {
  ITEMVALUE* pValue;
  WORD* pType;
  LONG* pSize;
};
void SetProviderResult(ITEMVALUE value, WORD type, LONG size, const ITEMRESULT* pResult);

// Forces a NUL into the last character of every text field of the records
// that are given (either may be null). Records that come from outside (an
// application's DEVMODE, the spooler's printer data) may lack one; once this
// has run, a text pointer handed out by GetItemValue can be scanned safely.
void TerminateItemTexts(DRVDEVMODE* pdm, PRINTERDATA* ppd);
