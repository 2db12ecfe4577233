// The machine's store of named watermarks: one registry key a printer
// model, HKEY_LOCAL_MACHINE\<base path>\<model name>\Stamps, holding the
// values RegStamp01 to RegStamp20 (one 304-byte record each) and
// RegStampNum (how many the last full write wrote). It is saved whole or
// not at all (model/settings_store.h): a save that fails or is killed
// leaves the watermarks of the last whole save. Writing it takes an
// administrator; every other user reads it.
#pragma once

#include <string>

#include "model/modeldb.h"
#include "watermarks/stamp_list.h"

struct STAMPSTORE {
  HMODULE resources;  // the resource library: the base path and the defaults
  std::u16string key;
};

// The key of a model's store from the base path (string 5016); false when
// the model's name cannot name a key of its own (empty, or with a
// backslash or a control character, which would reach another key).
bool StampStorePath(LPCWSTR base, LPCWSTR model, std::u16string* key);
// The store of the model that the model description names.
bool OpenStampStore(MODELDB* model, HMODULE resources, STAMPSTORE* store);

// Default watermark `index` (0-19) of the resource library; *missing is
// set when there is no such resource, FALSE also when it cannot be read.
BOOL LoadDefaultStamp(HMODULE resources, STAMPRECORD* record, int index, BOOL* missing);

// Whether the store has been written: a generation of it holds any value
// (every save writes at least the count, so a store a user emptied still
// exists). A key with nothing in it, or one whose first save was cut short
// before it committed, is no store. A store that cannot be read counts as
// existing, so that nothing is seeded over it.
bool StampStoreExists(const STAMPSTORE& store);
// The default set, written when the store does not exist (an existing
// store is left alone): TRUE when the store exists afterwards.
BOOL WriteDefaultStampsTo(const STAMPSTORE& store);
// The stored watermarks, sorted. Damaged values (another size or type)
// are skipped, the first one too; a store that cannot be read gives an
// empty list. Null without memory.
STAMPLIST* LoadStampListFrom(const STAMPSTORE& store);
// Saves the list as the store: every record under its own number and the
// count; the values no record has any more go. The count written, or -1
// with the last error of the write that failed (the store as it was).
int SaveStampListTo(const STAMPSTORE& store, const STAMPLIST* list);
// Sets RegStampNum alone (nothing is written when it holds the count).
BOOL WriteStampCount(const STAMPSTORE& store, DWORD count);
