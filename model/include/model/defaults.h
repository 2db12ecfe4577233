// Defaults, item providers and the merge of a DEVMODE from outside.
//
// The item table holds one row for every setting the driver manages, in the
// order in which defaults are built. A row either takes its default and
// choices from the model description or carries a PROVIDERDESC: a fixed
// default, or an ItemProvider callback that answers for items the model does
// not describe.
#pragma once

#include "model/items.h"
#include "win/base.h"

struct MODELDB;
struct ITEMENTRY;

// Provider messages.
inline constexpr int PROVIDER_DEFAULT = 1;  // give the default
inline constexpr int PROVIDER_CHECK = 2;    // is the value in the frame allowed
inline constexpr int PROVIDER_LISTKIND = 4; // option-list kind and entry count
inline constexpr int PROVIDER_ENTRY = 8;    // option entry n

// Option-list kinds.
inline constexpr WORD LISTKIND_BOOL = 1;
inline constexpr WORD LISTKIND_FIXED = 2;
inline constexpr WORD LISTKIND_SINGLE = 3;
inline constexpr WORD LISTKIND_RANGE = 4;
inline constexpr WORD LISTKIND_TEXT = 6;

// What a provider is called with and answers through.
struct PROVIDERFRAME {
  // Message 1: the records being built, the device name, the three outputs.
  PRINTERDATA* ppd;
  LPCWSTR deviceName;
  ITEMRESULT result;
  // Message 2: the value to check and the records it belongs to (a check may
  // bring a derived item of the record into line).
  const ITEMVALUE* value;
  DRVDEVMODE* pdm;
  // Messages 4 and 8: the resource module for option texts, the entry asked
  // for, and the answers.
  HMODULE resources;
  WORD entry;
  WORD listKind;
  WORD listCount;
  ITEMVALUE entryValue;
  WORD entryType;
  LPCWSTR entryText;  // points at textBuffer or at model-owned text
  WCHAR textBuffer[512];
};

using ItemProvider = BOOL (*)(const ITEMENTRY* row, MODELDB* model, int message, ITEMID item,
                              PROVIDERFRAME* frame);

// Flags of a fixed default.
inline constexpr WORD FIXED_IS_DEFAULT = 0x1;
inline constexpr WORD FIXED_LIST_HEADER = 0x4;
inline constexpr WORD FIXED_LIST_ENTRIES = 0x8;

struct FIXEDDEFAULT {
  WORD flags;
  WORD type;
  LONG size;  // -1: by type
  ITEMVALUE value;
  const void* list;
};

struct PROVIDERDESC {
  const FIXEDDEFAULT* fixed;
  ItemProvider provider;
};

struct ITEMENTRY {
  ITEMID id;
  HGLOBAL listHandle;  // cached option list (filled by the option lists)
  void* list;
  const PROVIDERDESC* desc;  // null: the model supplies default and choices
};

inline constexpr int ITEMENTRY_COUNT = 303;

// Status of GetItemDefault.
inline constexpr int DEFAULT_FAILED = 0;
inline constexpr int DEFAULT_OK = 1;
inline constexpr int DEFAULT_NONE = 2;  // the model does not describe the item

ITEMENTRY* FindItemEntry(ITEMID item);
// The rows in table order (ITEMENTRY_COUNT of them).
ITEMENTRY* ItemEntries();
void ResetItemTable();

int GetItemDefault(MODELDB* model, ITEMID item, WORD* type, LONG* size, ITEMVALUE* value);
// Like GetItemDefault, with the records and device name that providers of
// a default build see.
int GetItemDefaultFor(MODELDB* model, ITEMID item, PRINTERDATA* ppd, LPCWSTR deviceName,
                      WORD* type, LONG* size, ITEMVALUE* value);
void FreeItemDefault(ITEMID item, ITEMVALUE value, WORD type);
BOOL ResetItemToDefault(MODELDB* model, DRVDEVMODE* pdm, ITEMID item, PRINTERDATA* ppd);
BOOL IsItemValueSupported(MODELDB* model, ITEMID item, DRVDEVMODE* pdm, PRINTERDATA* ppd);

BOOL BuildDefaultSettings(MODELDB* model, DRVDEVMODE* pdm, PRINTERDATA* ppd, LPCWSTR deviceName);
void SetDefaultFlagBits(DRVDEVMODE* pdm);
BYTE* GetPrivatePart(DRVDEVMODE* pdm);

BOOL ValidateDevmode(MODELDB* model, DRVDEVMODE* pdm, PRINTERDATA* ppd);

// Merge flags.
inline constexpr DWORD MERGE_PUBLIC = 1;
inline constexpr DWORD MERGE_PRIVATE = 2;
inline constexpr DWORD MERGE_DEPENDENTS = 4;
inline constexpr DWORD MERGE_ALL = 15;

// The source is read as far as its own dmSize and dmDriverExtra say.
BOOL MergeDevmode(MODELDB* model, DRVDEVMODE* pdm, const DEVMODEW* source, PRINTERDATA* ppd,
                  HANDLE hPrinter, DWORD flags);

// Whether a DEVMODE item holds a value its choices allow: an option of the
// model's list, within the model's range (first and second option), an
// entry of the provider's list or range, 0 or 1 for a bool, the bounds of
// the selected stamp (366), of the system's media and dither types (24,
// 25), of the binding edge (268) and page layout (341) when the model gives
// no list, and the default of item 403, which means nothing here. An item the
// model does not describe and a provider item without a list or rule have
// no choices and hold anything. Texts, the paper items (8, 9, 10, 19,
// which the merge reconciles with the spooler's forms), items derived from
// others and the record's own fields are not judged and count as allowed.
BOOL IsItemInChoices(MODELDB* model, ITEMID item, DRVDEVMODE* pdm, PRINTERDATA* ppd);
// Every DEVMODE item that IsItemInChoices refuses takes its default (zero
// when it has none).
void ResetItemsOutsideChoices(MODELDB* model, DRVDEVMODE* pdm, PRINTERDATA* ppd);
// The first DEVMODE item IsItemInChoices refuses, or 0.
ITEMID FindItemOutsideChoices(MODELDB* model, DRVDEVMODE* pdm, PRINTERDATA* ppd);

// Support bits of the dmFields map.
inline constexpr WORD FIELD_REPORTED = 1;  // reported as supported in the defaults
inline constexpr WORD FIELD_MERGED = 2;    // taken over by a merge
BOOL GetSupportedDevmodeFields(MODELDB* model, DWORD* mask, WORD supportBit);

BOOL ValidateDependentItems(MODELDB* model, DRVDEVMODE* pdm, PRINTERDATA* ppd, HANDLE hPrinter,
                            DWORD sourceFields);

// Derived items.
void UpdateAdjustMask(DRVDEVMODE* pdm, PRINTERDATA* ppd);
BOOL SyncTrueTypeOption(DRVDEVMODE* pdm, PRINTERDATA* ppd, ITEMID changed);
BOOL SyncCollate(DRVDEVMODE* pdm, PRINTERDATA* ppd, ITEMID changed);
void SyncPaperSource(DRVDEVMODE* pdm, PRINTERDATA* ppd);
void SyncIcmMethod(DRVDEVMODE* pdm, PRINTERDATA* ppd);

// Helpers through which providers answer messages 4 and 8.
void SetListKind(WORD kind, WORD count, PROVIDERFRAME* frame);
BOOL LoadOptionText(UINT base, LPCWSTR text, const ITEMVALUE* value, WORD type,
                    PROVIDERFRAME* frame);
void SetRangeEntry(LONG minimum, LONG maximum, LONG step, WORD type, PROVIDERFRAME* frame);
void SetBoolEntry(DWORD trueValue, DWORD falseValue, PROVIDERFRAME* frame);
void SetTextEntry(DWORD minimum, DWORD maximum, LPCWSTR text, PROVIDERFRAME* frame);
