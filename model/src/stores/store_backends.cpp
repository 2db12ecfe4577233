// The two containers a store lives in: a registry key with its subkeys one
// level down, and the printer data of a spooler printer.

#include <map>
#include <string>
#include <vector>

#include "kernel/last_error.h"
#include "model/printer_record.h"
#include "model/settings_store.h"
#include "win/errors.h"
#include "win/winreg.h"
#include "win/winspool.h"

namespace {

// Room for the longest value name (characters) and value (bytes) of a key.
LSTATUS LongestValue(HKEY key, DWORD* name_chars, DWORD* data_bytes) {
  return RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, name_chars, data_bytes,
                          nullptr, nullptr);
}

// Every value of an open key, with its bytes.
LSTATUS ListValues(HKEY key, const std::u16string& subkey, std::vector<STOREENTRY>* out) {
  DWORD name_chars = 0, data_bytes = 0;
  if (LSTATUS r = LongestValue(key, &name_chars, &data_bytes); r != ERROR_SUCCESS) return r;
  // RegQueryInfoKeyW reports the longest name without its terminating null, so one more character
  // is needed; the data buffer gets a spare byte as well.
  std::vector<WCHAR> name(name_chars + 1);
  std::vector<BYTE> data(data_bytes + 1);
  // The index advances only after a value is read; when the buffers are too small, the same index
  // is asked again with larger ones.
  for (DWORD i = 0;;) {
    // Both lengths are reset on each pass because RegEnumValueW overwrites them with what it
    // wrote.
    DWORD chars = static_cast<DWORD>(name.size()), bytes = static_cast<DWORD>(data.size()), type = 0;
    const LSTATUS r = RegEnumValueW(key, i, name.data(), &chars, nullptr, &type, data.data(), &bytes);
    if (r == ERROR_NO_MORE_ITEMS) return ERROR_SUCCESS;
    if (r == ERROR_MORE_DATA) {
      // A value grew since the key was asked: room for it, the same index again.
      if (LSTATUS q = LongestValue(key, &name_chars, &data_bytes); q != ERROR_SUCCESS) return q;
      // When the key's longest name and value already fit, larger buffers would not help, so
      // ERROR_MORE_DATA is returned rather than looping forever.
      if (name_chars + 1 <= name.size() && data_bytes + 1 <= data.size()) return r;
      name.resize(name_chars + 1);
      data.resize(data_bytes + 1);
      continue;
    }
    if (r != ERROR_SUCCESS) return r;
    out->push_back(STOREENTRY{subkey, std::u16string(name.data(), chars), type,
                              std::vector<BYTE>(data.begin(), data.begin() + bytes)});
    ++i;
  }
}

// The names of an open key's subkeys, however long.
LSTATUS ListSubkeys(HKEY key, std::vector<std::u16string>* out) {
  // Starts at 255 characters, the registry's limit for key names. A 300-character name fails the
  // first try, the key then reports 300, and the same index is read again with a 301-character
  // buffer.
  DWORD longest = 255;
  for (DWORD i = 0;;) {
    std::vector<WCHAR> name(longest + 1);
    DWORD chars = static_cast<DWORD>(name.size());
    const LSTATUS r = RegEnumKeyExW(key, i, name.data(), &chars, nullptr, nullptr, nullptr, nullptr);
    if (r == ERROR_NO_MORE_ITEMS) return ERROR_SUCCESS;
    if (r == ERROR_MORE_DATA) {
      DWORD now = 0;
      if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, &now, nullptr, nullptr, nullptr, nullptr, nullptr,
                           nullptr) != ERROR_SUCCESS ||
          now <= longest)
        return r;
      longest = now;
      continue;
    }
    if (r != ERROR_SUCCESS) return r;
    out->emplace_back(name.data(), chars);
    ++i;
  }
}

// Lists afresh on each call. Keys opened for writing stay open across calls and are closed by the
// destructor.
class RegistryStore : public StoreBackend {
 public:
  RegistryStore(HKEY root, std::u16string path) : root_(root), path_(std::move(path)) {}
  ~RegistryStore() override {
    for (auto& [name, key] : open_) RegCloseKey(key);
    if (container_ != nullptr) RegCloseKey(container_);
  }

  // Reads only the container and its direct subkeys. A subkey that has subkeys of its own is
  // listed as nested, and one with no values and no subkeys as empty.
  DWORD List(STORELISTING* listing) override {
    *listing = STORELISTING{};
    HKEY key = nullptr;
    LSTATUS r = RegOpenKeyExW(root_, path_.c_str(), 0, KEY_READ, &key);
    // A container that does not exist yet is an empty store, not an error.
    if (r == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;
    if (r != ERROR_SUCCESS) return static_cast<DWORD>(r);
    std::vector<std::u16string> subkeys;
    r = ListValues(key, u"", &listing->values);
    if (r == ERROR_SUCCESS) r = ListSubkeys(key, &subkeys);
    for (std::size_t i = 0; r == ERROR_SUCCESS && i < subkeys.size(); ++i) {
      HKEY sub = nullptr;
      const LSTATUS opened = RegOpenKeyExW(key, subkeys[i].c_str(), 0, KEY_READ, &sub);
      if (opened == ERROR_INVALID_PARAMETER) {
        // A name the registry lists but cannot open (longer than a key's
        // name may be): what it holds is not read, so it is left alone.
        listing->unreadableSubkeys.push_back(subkeys[i]);
        continue;
      }
      if (opened != ERROR_SUCCESS) {
        r = opened;
        break;
      }
      // If the subkey adds no values to the listing and has no subkeys, it is empty.
      const std::size_t before = listing->values.size();
      r = ListValues(sub, subkeys[i], &listing->values);
      DWORD nested = 0;
      if (r == ERROR_SUCCESS)
        r = RegQueryInfoKeyW(sub, nullptr, nullptr, nullptr, &nested, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr);
      if (r == ERROR_SUCCESS && nested > 0) listing->nestedSubkeys.push_back(subkeys[i]);
      if (r == ERROR_SUCCESS && nested == 0 && listing->values.size() == before)
        listing->emptySubkeys.push_back(subkeys[i]);
      RegCloseKey(sub);
    }
    RegCloseKey(key);
    // On failure the listing may still hold what was read before it; callers go by the status.
    return static_cast<DWORD>(r);
  }

  DWORD Write(const STOREENTRY& entry) override {
    HKEY key = nullptr;
    if (DWORD rc = KeyFor(entry.subkey, &key); rc != ERROR_SUCCESS) return rc;
    // An empty value is written with zero length. The pointer is only there so the argument is not
    // null.
    static const BYTE kNothing = 0;
    return static_cast<DWORD>(RegSetValueExW(key, entry.name.c_str(), 0, entry.type,
                                             entry.bytes.empty() ? &kNothing : entry.bytes.data(),
                                             static_cast<DWORD>(entry.bytes.size())));
  }

  DWORD Delete(const std::u16string& subkey, const std::u16string& name) override {
    HKEY key = nullptr;
    if (DWORD rc = KeyFor(subkey, &key); rc != ERROR_SUCCESS) return rc;
    const LSTATUS r = RegDeleteValueW(key, name.c_str());
    // A value that is already gone counts as deleted, so a delete repeated after an interrupted
    // save succeeds.
    return r == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : static_cast<DWORD>(r);
  }

  DWORD DeleteSubkey(const std::u16string& subkey) override {
    HKEY key = nullptr;
    if (DWORD rc = KeyFor(u"", &key); rc != ERROR_SUCCESS) return rc;
    // The cached handle is closed and dropped first, so a later write to that subkey opens or
    // creates the key again instead of using a handle to a deleted key.
    if (auto it = open_.find(FoldStoreName(subkey)); it != open_.end()) {
      RegCloseKey(it->second);
      open_.erase(it);
    }
    // RegDeleteKeyW removes only a key without subkeys.
    const LSTATUS r = RegDeleteKeyW(key, subkey.c_str());
    return r == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : static_cast<DWORD>(r);
  }

 private:
  // A key opened for writing: the container, made when missing, or one of
  // its subkeys. Opening an existing key writes nothing; only a missing
  // one is made.
  static DWORD OpenForWriting(HKEY base, const std::u16string& path, HKEY* key) {
    LSTATUS r = RegOpenKeyExW(base, path.c_str(), 0, KEY_ALL_ACCESS, key);
    // Only a missing key leads to creation; any other failure, such as access denied, is returned
    // as is.
    if (r != ERROR_FILE_NOT_FOUND) return static_cast<DWORD>(r);
    return static_cast<DWORD>(RegCreateKeyExW(base, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                                              nullptr, key, nullptr));
  }

  DWORD KeyFor(const std::u16string& subkey, HKEY* key) {
    // The container is opened on the first write and kept. After a failure it is reset to null so
    // the next call tries again.
    if (container_ == nullptr) {
      if (DWORD rc = OpenForWriting(root_, path_, &container_); rc != ERROR_SUCCESS) {
        container_ = nullptr;
        return rc;
      }
    }
    if (subkey.empty()) {
      *key = container_;
      return ERROR_SUCCESS;
    }
    // Cached under the folded name, so names that FoldStoreName maps alike share one handle.
    const std::u16string folded = FoldStoreName(subkey);
    if (auto it = open_.find(folded); it != open_.end()) {
      *key = it->second;
      return ERROR_SUCCESS;
    }
    HKEY sub = nullptr;
    if (DWORD rc = OpenForWriting(container_, subkey, &sub); rc != ERROR_SUCCESS) return rc;
    open_[folded] = sub;
    *key = sub;
    return ERROR_SUCCESS;
  }

  HKEY root_;
  std::u16string path_;
  HKEY container_ = nullptr;
  // Maps a folded subkey name to its open handle. Handles are closed in DeleteSubkey or the
  // destructor.
  std::map<std::u16string, HKEY> open_;
};

// The key that SetPrinterDataW and DeletePrinterDataW use, so List reads the same values that
// Write and Delete change.
constexpr char16_t kDriverData[] = u"PrinterDriverData";

// A flat container: values only, with no subkeys. Reads use the caller's handle; writes go through
// a second handle that has full access.
class PrinterDataStore : public StoreBackend {
 public:
  explicit PrinterDataStore(HANDLE printer) : printer_(printer) {}
  ~PrinterDataStore() override {
    if (writer_ != nullptr) ClosePrinter(writer_);
  }

  DWORD List(STORELISTING* listing) override {
    *listing = STORELISTING{};
    std::vector<BYTE> buffer;
    for (;;) {
      DWORD needed = 0, count = 0;
      // The first call passes no buffer to learn the size needed; the loop grows the buffer and
      // asks again.
      const DWORD r = EnumPrinterDataExW(printer_, kDriverData, buffer.empty() ? nullptr : buffer.data(),
                                         static_cast<DWORD>(buffer.size()), &needed, &count);
      // ERROR_MORE_DATA with a needed size no larger than the buffer falls through and is
      // returned, which ends the loop.
      if (r == ERROR_MORE_DATA && needed > buffer.size()) {
        buffer.assign(needed, 0);
        continue;
      }
      if (r != ERROR_SUCCESS) return r;
      const auto* values = reinterpret_cast<const PRINTER_ENUM_VALUESW*>(buffer.data());
      for (DWORD i = 0; i < count; ++i) {
        const PRINTER_ENUM_VALUESW& v = values[i];
        // cbValueName counts bytes including the terminating null. For "Ab" it is 6, which gives 3
        // characters, and the name keeps 2.
        const std::size_t chars = v.cbValueName / sizeof(WCHAR);
        std::u16string name(v.pValueName, chars > 0 ? chars - 1 : 0);
        // A value without data is listed with empty bytes.
        std::vector<BYTE> data(v.pData, v.pData + (v.pData != nullptr ? v.cbData : 0));
        listing->values.push_back(STOREENTRY{u"", std::move(name), v.dwType, std::move(data)});
      }
      return ERROR_SUCCESS;
    }
  }

  DWORD Write(const STOREENTRY& entry) override {
    // Subkeys are refused here because this container has none.
    if (!entry.subkey.empty()) return ERROR_INVALID_PARAMETER;
    if (DWORD rc = OpenWriter(); rc != ERROR_SUCCESS) return rc;
    // Copied because SetPrinterDataW takes a non-const name.
    std::u16string name = entry.name;
    static BYTE nothing = 0;
    return SetPrinterDataW(writer_, name.data(), entry.type,
                           entry.bytes.empty() ? &nothing : const_cast<BYTE*>(entry.bytes.data()),
                           static_cast<DWORD>(entry.bytes.size()));
  }

  DWORD Delete(const std::u16string& subkey, const std::u16string& name) override {
    if (!subkey.empty()) return ERROR_INVALID_PARAMETER;
    if (DWORD rc = OpenWriter(); rc != ERROR_SUCCESS) return rc;
    std::u16string n = name;
    const DWORD r = DeletePrinterDataW(writer_, n.data());
    return r == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : r;
  }

  // There are no subkeys to delete, so this always fails.
  DWORD DeleteSubkey(const std::u16string&) override { return ERROR_INVALID_PARAMETER; }

 private:
  // The printer opened by its name with full access: the caller's handle
  // may only have been opened to use the printer.
  DWORD OpenWriter() {
    // The writer is opened once, kept for later writes and deletes, and closed by the destructor.
    if (writer_ != nullptr) return ERROR_SUCCESS;
    auto* info = static_cast<PRINTER_INFO_2W*>(GetPrinterInfo(printer_, 2));
    if (info == nullptr) return ERROR_INVALID_HANDLE;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    const BOOL ok = OpenPrinterW(info->pPrinterName, &writer_, &defaults);
    FreePrinterInfo(info);
    if (!ok) {
      writer_ = nullptr;
      const DWORD error = GetLastError();
      // If GetLastError holds no error, access denied is returned instead, so a failed open is
      // never reported as success.
      return error != ERROR_SUCCESS ? error : ERROR_ACCESS_DENIED;
    }
    return ERROR_SUCCESS;
  }

  HANDLE printer_;
  HANDLE writer_ = nullptr;
};

}  // namespace

// The root key stays the caller's: only the keys opened under it are closed.
std::unique_ptr<StoreBackend> OpenRegistryStore(HKEY root, const std::u16string& path) {
  return std::make_unique<RegistryStore>(root, path);
}

// The printer handle stays the caller's. The store closes only its own writer handle.
std::unique_ptr<StoreBackend> OpenPrinterDataStore(HANDLE printer) {
  return std::make_unique<PrinterDataStore>(printer);
}
