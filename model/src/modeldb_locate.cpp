// Finding records through a file's directory and sections.
#include <algorithm>
#include <atomic>
#include <iterator>
#include <mutex>
#include <new>

#include "model/modeldb.h"
#include "modeldb_format.h"
#include "modeldb_index.h"
#include "modeldb_reader.h"

namespace modeldb {

int SectionPosition(int kind) {
  for (int i = 0; i < static_cast<int>(std::size(kSectionKinds)); ++i)
    if (kSectionKinds[i] == kind) return i;
  return -1;
}

void SeekSection(Reader& r, int kind) {
  const int position = SectionPosition(kind);
  if (position < 0) return r.Fail(MODEL_NOT_FOUND);
  r.SeekTo(kDirectoryLinkOffset);
  const ULONGLONG directory = static_cast<ULONGLONG>(kDirectoryBase) + r.U32();
  const ULONGLONG entry = directory + kDirectoryEntriesDelta + kEntrySize * position + 3;
  if (!r.ok() || entry > r.file()->size) return r.Fail(MODEL_NOT_FOUND);
  r.SeekTo(static_cast<DWORD>(entry));
  const ULONGLONG section = static_cast<ULONGLONG>(r.U32()) + 4;
  if (!r.ok() || section > r.file()->size) return r.Fail(MODEL_NOT_FOUND);
  r.SeekTo(static_cast<DWORD>(section));
}

namespace {
// Reads the feature at the cursor up to its option list and returns the
// identifier of option number `index` (1-based).
WORD OptionIdAt(Reader& r, WORD index) {
  r.Skip(4 + 2);            // unread bytes, identifier
  r.Skip(r.U16());          // text
  r.Skip(1 + 2 + 2);        // list kind, default index, size-range identifier
  const DWORD length = r.U32();
  if (r.ok() && length > r.left()) r.Fail(MODEL_NOT_FOUND);
  const WORD count = r.U16();
  if (r.ok() && (index == 0 || index > count || 2u + 2u * count > length)) r.Fail(MODEL_NOT_FOUND);
  r.Skip(2u * (index - 1u));
  return r.U16();
}
}  // namespace
}  // namespace modeldb

namespace modeldb {

void FreeIndex(MODELFILE* file) {
  delete file->index;
  file->index = nullptr;
}

void MakeIndex(MODELFILE* file) {
  static std::atomic<unsigned long long> loads{0};
  file->index = new (std::nothrow) MODELINDEX;
  if (file->index != nullptr) file->index->serial = ++loads;
}

namespace {

// The number of the first whole entry of the section with that identifier,
// or `count` when there is none.
DWORD FindEntry(MODELFILE* file, int position, DWORD start, DWORD count, WORD key) {
  const auto scan = [&] {
    const BYTE* entry = file->buffer + start;
    DWORD i = 0;
    for (; i < count && static_cast<WORD>(entry[1] | entry[2] << 8) != key; ++i) entry += kEntrySize;
    return i;
  };
  if (file->index == nullptr || position < 0) return scan();  // a file filled by hand is scanned
  std::lock_guard guard(file->index->lock);
  MODELINDEX::Section& section = file->index->sections[position];
  if (!section.made || section.start != start || section.count != count) {
    section.made = false;
    try {
      section.ids.clear();
      section.ids.reserve(count);
    } catch (const std::bad_alloc&) {
      return scan();  // without memory for it too
    }
    const BYTE* entry = file->buffer + start;
    for (DWORD i = 0; i < count; ++i, entry += kEntrySize)
      section.ids.push_back(static_cast<unsigned long long>(entry[1] | entry[2] << 8) << 32 | i);
    std::sort(section.ids.begin(), section.ids.end());
    section.made = true;
    section.start = start;
    section.count = count;
  }
  // The first identifier not below the key's (a plain loop: the reader is
  // also built without optimisation, where it is the fast form).
  const unsigned long long* ids = section.ids.data();
  const unsigned long long wanted = static_cast<unsigned long long>(key) << 32;
  std::size_t low = 0;
  std::size_t high = section.ids.size();
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    if (ids[middle] < wanted) low = middle + 1;
    else high = middle;
  }
  return low < section.ids.size() && ids[low] >> 32 == key ? static_cast<DWORD>(ids[low]) : count;
}

}  // namespace
}  // namespace modeldb

WORD LocateModelRecord(int mode, MODELFILE* named, MODELFILE* linked, int directory_source,
                       int kind, WORD key, BYTE* selector) {
  if (named == nullptr || linked == nullptr || selector == nullptr) return MODEL_BAD_ARGUMENT;
  MODELFILE* directory = directory_source == MODEL_DIR_NAMED ? named : linked;
  if (!directory->loaded || key == 0) return MODEL_NOT_FOUND;
  // Constraint records of kind 7 are always taken by position.
  if (kind == MODELREC_CONSTRAINT) mode = MODEL_BY_INDEX;

  modeldb::Reader r(directory);
  modeldb::SeekSection(r, kind);
  const WORD count = r.U16();
  if (!r.ok()) return r.status();
  if (mode == MODEL_BY_INDEX) {
    if (key > count) return MODEL_NOT_FOUND;
    r.Skip(modeldb::kEntrySize * (key - 1u));
  } else {
    // Only the whole entries that lie inside the file count: an entry the
    // file cuts short is none.
    const DWORD start = directory->cursor;
    const DWORD whole = (directory->size - start) / modeldb::kEntrySize;
    const DWORD n = count < whole ? count : whole;
    const DWORD i = modeldb::FindEntry(directory, modeldb::SectionPosition(kind), start, n, key);
    if (i == n) return MODEL_NOT_FOUND;
    directory->cursor = start + modeldb::kEntrySize * i;
  }
  const BYTE which = r.U8();
  r.U16();
  const DWORD offset = r.U32();
  if (!r.ok()) return r.status();
  MODELFILE* holder = which == MODEL_SELECT_NAMED ? named : linked;
  if (!holder->loaded || offset >= holder->size) return MODEL_NOT_FOUND;
  holder->cursor = offset;
  *selector = which;
  return MODEL_OK;
}

WORD LocateItemRecord(MODELFILE* named, MODELFILE* linked, int directory_source, int kind,
                      WORD id, WORD option_index, BYTE* selector) {
  if (named == nullptr || linked == nullptr || selector == nullptr) return MODEL_BAD_ARGUMENT;
  BYTE feature_selector = 0;
  WORD s = LocateModelRecord(0, named, linked, directory_source, kind, id, &feature_selector);
  if (s || option_index == 0 || (kind != MODELREC_BITFEATURE && kind != MODELREC_FEATURE)) {
    if (!s) *selector = feature_selector;
    return s;
  }
  MODELFILE* holder = feature_selector == MODEL_SELECT_NAMED ? named : linked;
  modeldb::Reader r(holder);
  const WORD option = modeldb::OptionIdAt(r, option_index);
  if (!r.ok()) return r.status();
  // The options of a feature are listed in the directory of the file that
  // holds the feature.
  return LocateModelRecord(0, named, linked,
                           feature_selector == MODEL_SELECT_NAMED ? MODEL_DIR_NAMED : 1,
                           kind + 10, option, selector);
}

WORD ReadModelSectionCount(MODELFILE* file, int kind) {
  if (file == nullptr || !file->loaded) return 0;
  modeldb::Reader r(file);
  modeldb::SeekSection(r, kind);
  const WORD count = r.U16();
  return r.ok() ? count : 0;
}
