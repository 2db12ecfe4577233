// Questions to the printer model in terms of settings: which record
// describes an item, its options and model default, papers, ranges, strings
// and pictures. Record-level queries work on the two MODELFILEs and answer
// the reader's status codes; MODELDB-level wrappers answer a success flag
// and a query error.
#pragma once

#include "model/items.h"
#include "model/modeldb.h"
#include "win/base.h"

// Pseudo-items for model data that is no setting.
inline constexpr WORD MODELKEY_PAPER = 0x8001;     // paper records; the value is the paper id
inline constexpr WORD MODELKEY_TRAY = 0x8002;      // tray ranges; the value is the tray code
inline constexpr WORD MODELKEY_BIN = 0x8003;       // bin ranges; the value is the bin code
inline constexpr WORD MODELKEY_FONTSUBST = 0x8004; // font substitution pairs
inline constexpr WORD MODELKEY_LAST = 0x800A;      // 0x8005-0x800A: further string lists

// Query errors of the MODELDB-level wrappers.
inline constexpr int MODELERR_NONE = 0;
inline constexpr int MODELERR_FAILED = 1;
inline constexpr int MODELERR_NOT_FOUND = 2;
inline constexpr int MODELERR_NO_MEMORY = 3;

// Values are passed in the settings' value slot: types 1, 10 and 11 in dw,
// 5 and 6 in w, 20 as a text pointer in psz, 30 as the float's bits in dw.
// The keys 0x8001-0x8003 take the record identifier in w.

// ---- Record level ----------------------------------------------------------

// The section kind and record identifier that describe an item; FALSE for an
// item the model does not describe.
BOOL MapItemToSection(WORD item, const ITEMVALUE* value, int* kind, WORD* id);

// The record for an item: kind 1 gives the header record (its model name);
// kinds 3 and 4 with a value give the option whose value equals it; any
// other the record of the mapped kind and identifier.
WORD ReadModelRecordForItem(BOOL full, MODELFILE* named, MODELFILE* linked, WORD item,
                            const ITEMVALUE* value, int* type, MODELREC** out);
// The first option of the feature, in list order, whose value equals
// `value`. The slot holds a value of the type of `item`, the item the caller
// asks about: only options of that type compare.
WORD FindOptionByValue(MODELFILE* named, MODELFILE* linked, WORD item, const MODELREC* feature,
                       const ITEMVALUE* value, int* option_type, MODELREC** option);
// Whether ReadModelRecordForItem would find an option of the item's
// feature (kinds 3 and 4) with that value, read in place without decoding
// a record.
BOOL HasItemOptionInPlace(MODELFILE* named, MODELFILE* linked, WORD item, const ITEMVALUE* value);
// A value the model stores with that type may stand for the item: the
// item's own type, or for the keys 0x8004-0x800A any model value type.
BOOL ModelValueFitsItem(WORD item, WORD type);
// Kinds 3, 4: the option at 1-based position n; kinds 5, 6, 10: the n-th
// record of that section.
WORD ReadItemOptionRecord(BOOL full, MODELFILE* named, MODELFILE* linked, WORD item, WORD n,
                          int* type, MODELREC** out);
// Option n of a feature record, or its default option when default_option is set.
WORD ReadFeatureOption(BOOL full, BOOL default_option, MODELFILE* named, MODELFILE* linked,
                       const MODELREC* feature, WORD n, int* type, MODELREC** out);
// The display text of the record ReadModelRecordForItem finds (new; free it
// with FreeModelMemory).
WORD GetModelString(MODELFILE* named, MODELFILE* linked, WORD item, const ITEMVALUE* value,
                    WCHAR** text);
// The text of a record read without decoding it; with `option` set, kind 3
// or 4 names the option records (13, 14) and id an option. New text.
WORD GetModelRecordName(MODELFILE* named, MODELFILE* linked, int kind, WORD id, BOOL option,
                        WCHAR** text);
// The record an option (type 13 or 14) refers to.
WORD GetOptionRecord(BOOL full, MODELFILE* named, MODELFILE* linked, const MODELREC* option,
                     int* type, MODELREC** out);
// The text of a record of types 3-6, 10, 11, 13, 14 (owned by the record), else null.
const WCHAR* GetModelRecordText(const MODELREC* record);
// The model default of an item of kind 3 or 4: a new block (free it with
// FreeModelMemory) of 4 bytes for a bool, else the option's value size;
// *size gets that size when asked. A default stored with a type that does
// not fit the item is not found.
WORD ReadItemModelDefault(MODELFILE* named, MODELFILE* linked, WORD item, void** value,
                          WORD* type, DWORD* size = nullptr);
// The position a picture reference (type 9) gives and the picture data it
// names: a new block, BITMAPINFOHEADER first (free it with FreeModelMemory).
WORD ReadModelPicture(MODELFILE* named, MODELFILE* linked, const MODELREC* reference, LONG* x,
                      LONG* y, BYTE** bits, DWORD* size);
// Bounds of a range record (type 5 or 6); null for other records.
const MODELPAIR* GetRecordRangeLow(const MODELREC* record);
const MODELPAIR* GetRecordRangeHigh(const MODELREC* record);
// Pairs of a paper record (type 10); null for other records. Margins point
// at two pairs.
const MODELPAIR* GetPaperRecordSize(const MODELREC* record);
const MODELPAIR* GetPaperRecordImageable(const MODELREC* record);
const MODELPAIR* GetPaperRecordMargins(const MODELREC* record);
const MODELPAIR* GetPaperRecordExtentA(const MODELREC* record);
const MODELPAIR* GetPaperRecordExtentB(const MODELREC* record);
// Text n (1-based) of a string list's first list (owned by the record).
WORD GetStringListItem(const MODELREC* record, WORD n, const WCHAR** text);
// The text of string record `id` (new; free it with FreeModelMemory). An
// empty string counts as not found.
WORD GetModelStringById(MODELFILE* named, MODELFILE* linked, WORD id, WCHAR** text);

// The user's country code, read once from the locale; the default paper of
// item 8 follows it (Letter for 1, 2, 50-59 and 500-599, else A4) when the
// model has that paper.
int GetModelCountryCode();
// Reads the country code again (after the locale changed).
void ReloadModelCountryCode();
SHORT CountryDefaultPaper(int country);

// ---- MODELDB level ---------------------------------------------------------

struct MODELPAPERSIZE {
  LONG width;
  LONG length;
  LONG imageable_width;
  LONG imageable_length;
};

// What FindPaperOption looks for: mode 1 the paper record identifier, mode 2
// width and length, mode 3 the paper name.
inline constexpr int PAPERFIND_BY_ID = 1;
inline constexpr int PAPERFIND_BY_SIZE = 2;
inline constexpr int PAPERFIND_BY_NAME = 3;
struct PAPERKEY {
  WORD id;
  LONG width;
  LONG length;
  LPCWSTR name;
};
// A paper found: a copy of its name (freed by FreePaperOptionName), its
// identifier and size.
struct PAPEROPTION {
  LPWSTR name;
  WORD id;
  LONG width;
  LONG length;
};

// The printer's data file, from its driver (a new copy; free it with
// FreeModelMemory), or null.
LPWSTR GetPrinterDataFileName(HANDLE printer);
// A new MODELDB with both files of the printer's model opened, or null;
// nothing is shown to the user on failure.
MODELDB* OpenPrinterModelData(HANDLE printer);
// A new MODELDB with both files of the data file opened, or null (also for a
// data file that is not a model).
MODELDB* OpenModelData(LPCWSTR data_file);
MODELDB* CreateModelData();
void FreeModelData(MODELDB* db);
BOOL ClosePrinterModelData(MODELDB* db);

// The model default: text as a new allocation in psz (free it with
// FreeItemModelDefault), other types as the value itself.
BOOL GetItemModelDefault(MODELDB* db, WORD item, ITEMVALUE* value, WORD* type, int* error);
void FreeItemModelDefault(ITEMVALUE value, WORD type);
// The full feature record of an item of kind 3 or 4, its option-list kind,
// option count and text (owned by the record).
BOOL ReadFeatureRecord(MODELDB* db, WORD item, BYTE* list_kind, WORD* count, const WCHAR** text,
                       MODELREC** record);
void FreeFeatureRecord(MODELREC** record);
// The option-list kind and option count of the feature ReadFeatureRecord
// reads, read in place: TRUE exactly when ReadFeatureRecord would succeed
// (memory aside), without decoding the record.
BOOL PeekFeatureRecord(MODELDB* db, WORD item, BYTE* list_kind, WORD* count);
// Text and value of option n (1-based): for kinds 5, 6 and 10 the n-th
// record's text and identifier (type 6). Free both with FreeOptionPair. An
// option value stored with a type that does not fit the item is not found.
// A caller that wants only the value passes no text.
BOOL ReadFeatureOptionValue(MODELDB* db, WORD item, WORD n, LPWSTR* text, ITEMVALUE* value,
                            WORD* type, int* error);
void FreeOptionPair(LPWSTR text, ITEMVALUE value, WORD type);
// The header word: the model's maximum number of copies (0 when unreadable).
WORD ReadModelHeaderWordOf(MODELDB* db);
BOOL HasOptionForValue(MODELDB* db, WORD item, const ITEMVALUE* value);
// The paper record that the item's option with that value refers to.
BOOL GetPaperDimensions(MODELDB* db, WORD item, const ITEMVALUE* value, LONG* width, LONG* length,
                        LONG* imageable_width, LONG* imageable_length, int* error);
BOOL ReadPaperRecordForValue(MODELDB* db, WORD item, const ITEMVALUE* value, MODELREC** paper,
                             int* error);
void FreePaperRecord(MODELREC** paper);
BOOL GetDefaultPaperDimensions(MODELDB* db, WORD item, MODELPAPERSIZE* sizes, int* error);
// A copy of the name of the item's default paper (free it with FreeModelMemory).
LPWSTR GetDefaultPaperName(MODELDB* db, WORD item, int* error);
BOOL FindPaperOption(MODELDB* db, WORD item, int mode, const PAPERKEY* key, PAPEROPTION* result,
                     int* error);
void FreePaperOptionName(PAPEROPTION* result);
// A copy of the model name (free it with FreeModelMemory).
LPWSTR GetModelName(MODELDB* db, int* error);
// The colour kind: -1 none given, 2 colour, 1 monochrome.
int GetHeaderByteKind(MODELDB* db);
// The extended-fields byte, or -1.
int GetHeaderByte7(MODELDB* db);
