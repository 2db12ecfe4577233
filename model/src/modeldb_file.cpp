// Loading and checking the model files, the cursor, and the fixed fields of
// the named file.
#include <cstring>

#include "kernel/file.h"
#include "model/modeldb.h"
#include "modeldb_format.h"
#include "modeldb_memory.h"
#include "modeldb_reader.h"

// Maps the file read-only; the caller must release the view with UnmapViewOfFile, as LoadModelFile
// does.
BOOL OpenModelFileData(LPCWSTR name, const BYTE** view, DWORD* size) {
  if (name == nullptr || view == nullptr || size == nullptr) return FALSE;
  *view = nullptr;
  *size = 0;
  HANDLE file = CreateFileW(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return FALSE;
  DWORD high = 0;
  const DWORD low = GetFileSize(file, &high);
  // A nonzero high part means a size of 4 GiB or more, which is refused.
  if (low == INVALID_FILE_SIZE || high != 0) {  // model files are far below 4 GiB
    CloseHandle(file);
    return FALSE;
  }
  // Windows refuses to map an empty file, so a zero-length file fails to open here.
  HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  const void* mapped = mapping ? MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0) : nullptr;
  // An open view keeps the mapping alive, so both handles can be closed now.
  if (mapping) CloseHandle(mapping);
  CloseHandle(file);
  if (mapped == nullptr) return FALSE;
  *view = static_cast<const BYTE*>(mapped);
  *size = low;
  return TRUE;
}

namespace {

// The file's own copy of the bytes, loaded.
WORD LoadCopy(const BYTE* bytes, DWORD size, MODELFILE* file) {
  auto* buffer = static_cast<BYTE*>(modeldb::Alloc(size));
  if (buffer == nullptr) return MODEL_NO_MEMORY;
  // The file keeps its own copy, so it stays valid after the view is unmapped.
  if (size) std::memcpy(buffer, bytes, size);
  file->loaded = 1;
  file->buffer = buffer;
  file->size = size;
  file->cursor = 0;
  // The index is built only after the buffer, size and cursor are set; its result is not checked.
  modeldb::MakeIndex(file);
  return MODEL_OK;
}

}  // namespace

WORD LoadModelFile(LPCWSTR name, MODELFILE* file) {
  if (file == nullptr) return MODEL_BAD_ARGUMENT;
  // Zeroed first, so even a failed load leaves an unloaded file that UnloadModelFile can take.
  std::memset(file, 0, sizeof *file);
  if (name == nullptr || name[0] == 0) return MODEL_BAD_ARGUMENT;
  const BYTE* view = nullptr;
  DWORD size = 0;
  // Any failure to open or map is reported as MODEL_BAD_ARGUMENT.
  if (!OpenModelFileData(name, &view, &size)) return MODEL_BAD_ARGUMENT;
  const WORD status = LoadCopy(view, size, file);
  // The view is unmapped whether or not the copy succeeded.
  UnmapViewOfFile(view);
  return status;
}

WORD LoadModelFileFromMemory(const BYTE* bytes, DWORD size, MODELFILE* file) {
  if (file == nullptr) return MODEL_BAD_ARGUMENT;
  std::memset(file, 0, sizeof *file);
  // A null pointer with size 0 is allowed and gives a loaded, empty file.
  if (bytes == nullptr && size > 0) return MODEL_BAD_ARGUMENT;
  return LoadCopy(bytes, size, file);
}

void UnloadModelFile(MODELFILE* file) {
  if (file == nullptr) return;
  // The index goes first, then the buffer, and the struct is zeroed so a second unload does
  // nothing.
  modeldb::FreeIndex(file);
  modeldb::Free(file->buffer);
  std::memset(file, 0, sizeof *file);
}

WORD SeekModel(MODELFILE* file, int mode, LONG offset) {
  if (file == nullptr) return MODEL_BAD_ARGUMENT;
  if (!file->loaded) return MODEL_NOT_FOUND;
  // Only MODEL_SEEK_RELATIVE counts from the cursor; any other mode counts from the start. A
  // cursor of 10 with offset -4 gives 6.
  const LONGLONG target =
      (mode == MODEL_SEEK_RELATIVE ? static_cast<LONGLONG>(file->cursor) : 0) + offset;
  // A target equal to the size is allowed, leaving the cursor at the end.
  if (target < 0 || target > static_cast<LONGLONG>(file->size)) return MODEL_NOT_FOUND;
  file->cursor = static_cast<DWORD>(target);
  return MODEL_OK;
}

WORD SeekModelBack(MODELFILE* file, DWORD n) {
  // A cursor of 3 with n = 5 would go below 0, so it is refused.
  if (file == nullptr || file->cursor < n) return MODEL_BAD_ARGUMENT;
  file->cursor -= n;
  return MODEL_OK;
}

WORD ReadModelBytes(MODELFILE* file, void* destination, DWORD n) {
  if (file == nullptr || (destination == nullptr && n > 0)) return MODEL_BAD_ARGUMENT;
  // The cursor is checked against the size first, so the subtraction cannot wrap.
  if (!file->loaded || file->cursor > file->size || n > file->size - file->cursor)
    return MODEL_NOT_FOUND;
  if (n) std::memcpy(destination, file->buffer + file->cursor, n);
  // The cursor moves only after a read that succeeds.
  file->cursor += n;
  return MODEL_OK;
}

WORD SeekModelSection(MODELFILE* file, DWORD n) {
  if (file == nullptr) return MODEL_BAD_ARGUMENT;
  // n counts from the end of the header, and the check is written so it cannot overflow: the
  // cursor lands at kHeaderSize + n, at most the size.
  if (!file->loaded || n > file->size || modeldb::kHeaderSize > file->size - n)
    return MODEL_NOT_FOUND;
  file->cursor = modeldb::kHeaderSize + n;
  return MODEL_OK;
}

namespace modeldb {
namespace {

// Parses "<anything>:<major><c><minor><c><build>" from the version field. The
// prefix may hold colons: the last one starts the numbers.
WORD ParseVersion(const char* field, std::size_t n, DWORD* packed) {
  // The text ends at the first zero or at n. For instance "X:1.0.23" parses to 1, 0 and 23 and
  // packs as 0x01000017.
  std::size_t len = 0;
  while (len < n && field[len] != 0) ++len;
  std::size_t pos = len;
  while (pos > 0 && field[pos - 1] != ':') --pos;
  // A field with no colon has no numbers and is refused.
  if (pos == 0) return MODEL_BAD_ARGUMENT;
  DWORD parts[3] = {};
  const DWORD limits[3] = {255, 255, 0xFFFF};
  for (int i = 0; i < 3; ++i) {
    if (i > 0) {
      if (pos >= len) return MODEL_BAD_ARGUMENT;
      // The separator may be any single character; it is not checked.
      ++pos;  // the one-character separator
    }
    const std::size_t start = pos;
    while (pos < len && field[pos] >= '0' && field[pos] <= '9') {
      parts[i] = parts[i] * 10 + static_cast<DWORD>(field[pos] - '0');
      // Major and minor are limited to 255 and build to 0xFFFF, so each part fits its bits in the
      // packed value.
      if (parts[i] > limits[i]) return MODEL_BAD_ARGUMENT;  // also stops any wrap-around
      ++pos;
    }
    if (pos == start) return MODEL_BAD_ARGUMENT;
  }
  // Any character left after the build number makes the field invalid.
  if (pos != len) return MODEL_BAD_ARGUMENT;
  *packed = parts[0] << 24 | parts[1] << 16 | parts[2];
  return MODEL_OK;
}

WORD ReadField(MODELFILE* file, DWORD offset, void* out, DWORD n) {
  // A null file gives MODEL_BAD_ARGUMENT, an unloaded one MODEL_NOT_FOUND.
  if (file == nullptr || !file->loaded) return file ? MODEL_NOT_FOUND : MODEL_BAD_ARGUMENT;
  // Mode 0 seeks from the start of the file.
  WORD s = SeekModel(file, 0, static_cast<LONG>(offset));
  return s ? s : ReadModelBytes(file, out, n);
}

// A plain ANSI field of the header area, bounded by its size, as wide text.
WORD ReadHeaderText(MODELFILE* file, DWORD offset, DWORD n, WCHAR** out) {
  // n must not exceed kHeaderTextSize; every caller passes exactly that size.
  char field[kHeaderTextSize];
  WORD s = ReadField(file, offset, field, n);
  if (s) return s;
  std::size_t len = 0;
  while (len < n && field[len] != 0) ++len;
  *out = AnsiToWide(field, len);
  return *out ? MODEL_OK : MODEL_NO_MEMORY;
}

// L, the offset of the fields behind the n header values.
WORD FixedFieldsAt(MODELFILE* named, DWORD* at) {
  WORD n = 0;
  WORD s = ReadField(named, kValueCountOffset, &n, 2);
  if (s) return s;
  *at = kValuesOffset + 2u * n;
  return MODEL_OK;
}

// delta counts from the end of the variable header values, so each fixed field moves with their
// count.
WORD ReadFixedField(MODELFILE* named, DWORD delta, void* out, DWORD n) {
  DWORD at = 0;
  WORD s = FixedFieldsAt(named, &at);
  return s ? s : ReadField(named, at + delta, out, n);
}

// The linked file's name is joined to the named file's folder: it must be a
// bare file name, never a path that leads elsewhere.
bool IsBareFileName(const WCHAR* name) {
  // Slashes, backslashes and colons, which could name a drive, are refused, and so are "." and
  // "..".
  for (const WCHAR* p = name; *p; ++p)
    if (*p == u'\\' || *p == u'/' || *p == u':') return false;
  return !(name[0] == u'.' && (name[1] == 0 || (name[1] == u'.' && name[2] == 0)));
}

bool HasModelExtension(const WCHAR* name) {
  std::size_t n = 0;
  while (name[n]) ++n;
  // The letters are compared exactly, so a lower-case extension is not taken as a model.
  return n >= 4 && name[n - 4] == u'.' && name[n - 3] == u'D' && name[n - 2] == u'D' &&
         name[n - 1] == u'D';
}

WORD LoadAndCheck(LPCWSTR name, MODELFILE* file, DWORD kind) {
  WORD s = LoadModelFile(name, file);
  if (s) return s;
  // The kind is set before the version check; on a bad version the file stays loaded, and the
  // caller closes it.
  file->kind = kind;
  return CheckModelVersion(file);
}
}  // namespace
}  // namespace modeldb

WORD CheckModelVersion(MODELFILE* file) {
  char field[modeldb::kVersionSize];
  WORD s = modeldb::ReadField(file, modeldb::kVersionOffset, field, sizeof field);
  if (s) return s;
  DWORD packed = 0;
  s = modeldb::ParseVersion(field, sizeof field, &packed);
  if (s) return s;
  file->version = packed;
  // The version is stored even when refused; only 1.0.0 through 1.0.255 are accepted, so 1.1.0
  // gives MODEL_BAD_VERSION.
  return (packed >= 0x01000000u && packed <= 0x010000FFu) ? MODEL_OK : MODEL_BAD_VERSION;
}

WORD ReadModelHeader(MODELFILE* file, MODELREC** out) {
  if (out == nullptr) return MODEL_BAD_ARGUMENT;
  *out = nullptr;
  if (file == nullptr) return MODEL_BAD_ARGUMENT;
  MODELREC* rec = AllocModelRecord(MODELREC_HEADER);
  if (rec == nullptr) return MODEL_NO_MEMORY;
  char version[modeldb::kVersionSize];
  DWORD packed = 0;
  WORD s = modeldb::ReadHeaderText(file, modeldb::kTitleOffset, modeldb::kHeaderTextSize,
                                   &rec->header.title);
  if (!s) s = modeldb::ReadField(file, modeldb::kVersionOffset, version, sizeof version);
  if (!s) s = modeldb::ParseVersion(version, sizeof version, &packed);
  if (!s)
    s = modeldb::ReadHeaderText(file, modeldb::kModelNameOffset, modeldb::kHeaderTextSize,
                                &rec->header.model_name);
  if (!s)
    s = modeldb::ReadHeaderText(file, modeldb::kLinkedNameOffset, modeldb::kHeaderTextSize,
                                &rec->header.linked_name);
  // Any failed step frees the record along with whatever texts it already holds.
  if (s) {
    FreeModelRecord(&rec, -1);
    return s;
  }
  // Unpacks the ParseVersion layout: major in the top byte, minor in the next, build in the low 16
  // bits.
  rec->header.major = static_cast<WORD>(packed >> 24);
  rec->header.minor = static_cast<WORD>((packed >> 16) & 0xFF);
  rec->header.build = static_cast<WORD>(packed & 0xFFFF);
  *out = rec;
  return MODEL_OK;
}

WORD OpenModelFile(LPCWSTR data_file, MODELFILE* named, MODELFILE* linked) {
  if (data_file == nullptr || named == nullptr || linked == nullptr) return MODEL_BAD_ARGUMENT;
  // Both files are zeroed, so they can be closed on any path, even one that loads nothing.
  std::memset(named, 0, sizeof *named);
  std::memset(linked, 0, sizeof *linked);
  // Only a data file with the exact upper-case extension is a model; any
  // other leaves the model empty, and every query on it fails.
  if (!modeldb::HasModelExtension(data_file)) return MODEL_OK;

  // The named file is loaded and its version checked before its linked name is read.
  WORD s = modeldb::LoadAndCheck(data_file, named, MODELFILE_NAMED);
  WCHAR* link = nullptr;
  if (!s)
    s = modeldb::ReadHeaderText(named, modeldb::kLinkedNameOffset, modeldb::kHeaderTextSize, &link);
  // An empty link name means no linked file: linked stays zeroed and the open succeeds.
  if (!s && link[0] != 0) {
    if (!modeldb::IsBareFileName(link)) {
      s = MODEL_BAD_ARGUMENT;
    } else {
      std::size_t dir = 0, n = 0;
      // dir ends just after the last separator: for C:\m\a.DDD it is 5, so the linked file is
      // looked for in C:\m\.
      for (; data_file[n]; ++n)
        if (data_file[n] == u'\\' || data_file[n] == u'/') dir = n + 1;
      std::size_t link_len = 0;
      while (link[link_len]) ++link_len;
      // Room for the folder, the link name and a terminating character.
      auto* path = static_cast<WCHAR*>(modeldb::Alloc((dir + link_len + 1) * sizeof(WCHAR)));
      if (path == nullptr) {
        s = MODEL_NO_MEMORY;
      } else {
        std::memcpy(path, data_file, dir * sizeof(WCHAR));
        std::memcpy(path + dir, link, link_len * sizeof(WCHAR));
        s = modeldb::LoadAndCheck(path, linked, MODELFILE_LINKED);
        modeldb::Free(path);
      }
    }
  }
  modeldb::Free(link);
  // Any failure closes both files, so the caller never gets a half-open model.
  if (s) CloseModelFiles(named, linked);
  return s;
}

void CloseModelFiles(MODELFILE* named, MODELFILE* linked) {
  UnloadModelFile(named);
  UnloadModelFile(linked);
}

WORD ReadModelHeaderWord(MODELFILE* named, WORD* value) {
  if (value == nullptr) return MODEL_BAD_ARGUMENT;
  // Like every fixed field, it is found through FixedFieldsAt, relative to the end of the header
  // values.
  return modeldb::ReadFixedField(named, modeldb::kMaxCopiesDelta, value, 2);
}

WORD ReadModelHeaderByte2(MODELFILE* named, BYTE* value) {
  if (value == nullptr) return MODEL_BAD_ARGUMENT;
  return modeldb::ReadFixedField(named, modeldb::kColourKindDelta, value, 1);
}

WORD ReadModelHeaderByte7(MODELFILE* named, BYTE* value) {
  if (value == nullptr) return MODEL_BAD_ARGUMENT;
  return modeldb::ReadFixedField(named, modeldb::kExtendedFieldsDelta, value, 1);
}

WORD ReadModelFormPrefix(MODELFILE* named, char prefix[10]) {
  if (prefix == nullptr) return MODEL_BAD_ARGUMENT;
  std::memset(prefix, 0, 10);
  // Nine bytes go into a ten-byte buffer whose last byte stays zero, so the prefix is always
  // terminated.
  WORD s = modeldb::ReadFixedField(named, modeldb::kFormPrefixDelta, prefix, 9);
  // A failed read clears the prefix again, so no partial bytes are left behind.
  if (s) std::memset(prefix, 0, 10);
  return s;
}

WORD ReadModelHeaderPair(MODELFILE* named, WORD* first, WORD* second) {
  if (first == nullptr || second == nullptr) return MODEL_BAD_ARGUMENT;
  WORD pair[2] = {};
  // Two u16 values are read in file order into first and second; on failure neither output is
  // touched.
  WORD s = modeldb::ReadFixedField(named, modeldb::kHeaderPairDelta, pair, 4);
  if (s) return s;
  *first = pair[0];
  *second = pair[1];
  return MODEL_OK;
}
