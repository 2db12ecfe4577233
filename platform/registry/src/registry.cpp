// The registry calls over the system database. Keys are rows of reg_keys
// (one tree per predefined key), values rows of reg_values; each call is
// one transaction.
#include <cstring>
#include <mutex>
#include <optional>
#include <unordered_set>

#include "registry/platform_control.h"
#include "registry/system_db.h"
#include "registry_internal.h"
#include "registry_tree.h"
#include "win/winreg.h"

using pxl::sysdb::Fold;
using pxl::sysdb::Statement;
using pxl::sysdb::Transaction;

namespace pxl::registry {
namespace {

// Stamped into every KeyObject; RegCloseKey clears it before freeing, and Resolve refuses any
// object without it.
constexpr std::uint32_t kKeyMagic = 0x4B455931;  // "KEY1"
// Rights that a non-administrator may not hold on a machine key; Grant refuses them or strips
// them.
constexpr REGSAM kWriteRights = KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK | DELETE | WRITE_DAC | WRITE_OWNER;
// The generic and maximum-allowed request bits are mapped by Grant to key rights and never kept as
// bits of their own.
constexpr REGSAM kMaximumAllowed = 0x02000000;
constexpr REGSAM kGenericRead = 0x80000000;
constexpr REGSAM kGenericWrite = 0x40000000;
constexpr REGSAM kGenericExecute = 0x20000000;
constexpr REGSAM kGenericAll = 0x10000000;
// ValidPath refuses a path component longer than this with ERROR_INVALID_PARAMETER.
constexpr std::size_t kMaxKeyNameChars = 255;

// The heap object behind every handle that is not a predefined root; its address is the HKEY, and
// its access is fixed when it is opened.
struct KeyObject {
  std::uint32_t magic = kKeyMagic;
  std::int64_t id = 0;
  bool machine = false;
  REGSAM access = 0;
};

// What a handle resolves to. Predefined roots report full access, and Begin skips the existence
// check for them.
struct KeyRef {
  std::int64_t id = 0;
  bool machine = false;
  REGSAM access = 0;
  bool predefined = false;
};

std::mutex& HandleLock() {
  static std::mutex lock;
  return lock;
}
// Every open key object; Resolve accepts a pointer only while it is in this set.
std::unordered_set<KeyObject*>& LiveHandles() {
  static std::unordered_set<KeyObject*> handles;
  return handles;
}

LSTATUS Resolve(HKEY key, KeyRef* out) {
  auto value = reinterpret_cast<ULONG_PTR>(key);
  // Predefined values are matched before the lock is taken. Their KEY_ALL_ACCESS does not let
  // anyone write machine keys, because MayWrite still checks the user.
  for (const auto& root : sysdb::kRoots) {
    if (value == root.handle) {
      *out = KeyRef{root.id, root.machine, KEY_ALL_ACCESS, true};
      return ERROR_SUCCESS;
    }
  }
  auto* object = reinterpret_cast<KeyObject*>(key);
  std::lock_guard<std::mutex> guard(HandleLock());
  // The set lookup comes first, so magic is read only from an object that is still live; a freed
  // or foreign pointer gives ERROR_INVALID_HANDLE.
  if (!key || LiveHandles().count(object) == 0 || object->magic != kKeyMagic) return ERROR_INVALID_HANDLE;
  *out = KeyRef{object->id, object->machine, object->access, false};
  return ERROR_SUCCESS;
}

HKEY NewHandle(std::int64_t id, bool machine, REGSAM access) {
  auto* object = new KeyObject{kKeyMagic, id, machine, access};
  std::lock_guard<std::mutex> guard(HandleLock());
  LiveHandles().insert(object);
  return reinterpret_cast<HKEY>(object);
}

// The rights a request for `sam` gets, or nothing when it must be refused.
std::optional<REGSAM> Grant(REGSAM sam, bool machine) {
  // Example: a non-administrator asks for KEY_READ plus generic write on a machine key. KEY_WRITE
  // brings in write rights, so the request is refused unless maximum-allowed was also asked; in
  // that case the write rights are dropped and the read rights kept.
  REGSAM granted = sam & ~(kGenericRead | kGenericWrite | kGenericExecute | kGenericAll | kMaximumAllowed);
  if (sam & (kGenericRead | kGenericExecute)) granted |= KEY_READ;
  if (sam & kGenericWrite) granted |= KEY_WRITE;
  if (sam & (kGenericAll | kMaximumAllowed)) granted |= KEY_ALL_ACCESS;
  if (machine && !UserIsAdministrator() && (granted & kWriteRights)) {
    if (!(sam & kMaximumAllowed)) return std::nullopt;
    granted &= ~kWriteRights;
  }
  return granted;
}

// User keys are writable by anyone, machine keys only by administrators; this is checked on every
// call, not at open time.
bool MayWrite(const KeyRef& key) { return !key.machine || UserIsAdministrator(); }

// A failed step reads the same as a missing key.
bool KeyExists(const Transaction& txn, std::int64_t id) {
  Statement st(txn, "SELECT 1 FROM reg_keys WHERE id = ?");
  return st.Bind(1, id).Step();
}

// Matching on the folded name makes "Software" and "SOFTWARE" the same child, and UNIQUE(parent,
// fold) allows at most one such child.
std::optional<std::int64_t> FindChild(const Transaction& txn, std::int64_t parent, std::u16string_view name) {
  Statement st(txn, "SELECT id FROM reg_keys WHERE parent = ? AND fold = ?");
  if (st.Bind(1, parent).Bind(2, Fold(name)).Step()) return st.Int(0);
  return std::nullopt;
}

// Empty segments are dropped: u"\\A\\\\B\\" gives {A, B}, and an empty path gives none, which
// means the base key itself.
std::vector<std::u16string_view> SplitPath(std::u16string_view path) {
  std::vector<std::u16string_view> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find(u'\\', start);
    if (end == std::u16string_view::npos) end = path.size();
    if (end > start) parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// Only the length is checked; other characters pass.
bool ValidPath(const std::vector<std::u16string_view>& parts) {
  for (auto part : parts) {
    if (part.size() > kMaxKeyNameChars) return false;
  }
  return true;
}

void Touch(const Transaction& txn, std::int64_t id) {
  Statement st(txn, "UPDATE reg_keys SET written = ? WHERE id = ?");
  // The time stamp is what RegEnumKeyExW and RegQueryInfoKeyW report as the last write time.
  st.Bind(1, sysdb::FileTimeNow()).Bind(2, id).Run();
}

LSTATUS Fail(PlatformCall call) {
  DWORD error = 0;
  // ERROR_SUCCESS is zero, so callers can test the result as a condition.
  return TakeFailure(call, &error) ? static_cast<LSTATUS>(error) : ERROR_SUCCESS;
}

// A call of a kind that writes: its own failure, then the count of writes.
LSTATUS FailWrite(PlatformCall call) {
  // The write counter advances only when the call's own injected failure did not fire.
  if (LSTATUS rc = Fail(call)) return rc;
  DWORD error = 0;
  return TakeWriteFailure(&error) ? static_cast<LSTATUS>(error) : ERROR_SUCCESS;
}

// Checks a handle and that its key still exists, inside a transaction.
LSTATUS Begin(HKEY key, Transaction& txn, KeyRef* ref) {
  // The checks run in this order: the handle first, so a bad handle is reported even when the
  // database cannot open; then the transaction; then the row. A key deleted by another call after
  // it was opened gives ERROR_KEY_DELETED, and ids are never reused, so a new key cannot take its
  // place.
  if (LSTATUS rc = Resolve(key, ref); rc != ERROR_SUCCESS) return rc;
  if (!txn.Ok()) return static_cast<LSTATUS>(txn.Error());
  if (!ref->predefined && !KeyExists(txn, ref->id)) return ERROR_KEY_DELETED;
  return ERROR_SUCCESS;
}

LSTATUS Finish(Transaction& txn) { return txn.Commit() ? ERROR_SUCCESS : static_cast<LSTATUS>(txn.Error()); }

FILETIME ToFileTime(std::int64_t t) {
  // The low and high 32 bits are split: 0x0000000100000002 gives low 2 and high 1.
  return FILETIME{static_cast<DWORD>(t & 0xFFFFFFFF), static_cast<DWORD>(static_cast<std::uint64_t>(t) >> 32)};
}

// On input *cch counts characters including the terminator, and on success it is set to the length
// without the terminator. Example: "Run" needs 4 characters; with 3 the call returns
// ERROR_MORE_DATA and leaves *cch as it was.
LSTATUS CopyName(const std::u16string& name, LPWSTR out, LPDWORD cch) {
  if (!out || !cch) return ERROR_INVALID_PARAMETER;
  if (*cch < name.size() + 1) return ERROR_MORE_DATA;
  std::memcpy(out, name.data(), name.size() * sizeof(WCHAR));
  out[name.size()] = 0;
  *cch = static_cast<DWORD>(name.size());
  return ERROR_SUCCESS;
}

}  // namespace

LSTATUS CopyData(const std::vector<BYTE>& data, LPBYTE out, LPDWORD cb) {
  // Without a size pointer the call is only an existence check, unless a buffer was given.
  if (!cb) return out ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
  auto need = static_cast<DWORD>(data.size());
  if (out) {
    // Example: 10 bytes of data and *cb of 8 set *cb to 10 and return ERROR_MORE_DATA. With no
    // buffer, only the size is reported.
    if (*cb < need) {
      *cb = need;
      return ERROR_MORE_DATA;
    }
    if (need) std::memcpy(out, data.data(), need);
  }
  *cb = need;
  return ERROR_SUCCESS;
}

LSTATUS OpenKey(HKEY base, std::u16string_view path, REGSAM sam, PHKEY result) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  // The read transaction is never committed; its destructor rolls it back after the handle is
  // made.
  if (LSTATUS rc = Fail(PlatformCall::kRegOpenKey)) return rc;
  Transaction txn(Transaction::Kind::kRead);
  KeyRef ref;
  if (LSTATUS rc = Begin(base, txn, &ref); rc != ERROR_SUCCESS) return rc;
  auto parts = SplitPath(path);
  if (!ValidPath(parts)) return ERROR_INVALID_PARAMETER;
  std::int64_t id = ref.id;
  for (auto part : parts) {
    auto child = FindChild(txn, id, part);
    if (!child) return ERROR_FILE_NOT_FOUND;
    id = *child;
  }
  // Access is judged only after the path is found, so a missing key gives ERROR_FILE_NOT_FOUND
  // before any refusal.
  auto granted = Grant(sam, ref.machine);
  if (!granted) return ERROR_ACCESS_DENIED;
  *result = NewHandle(id, ref.machine, *granted);
  return ERROR_SUCCESS;
}

LSTATUS CreateKey(HKEY base, std::u16string_view path, std::u16string_view key_class, REGSAM sam, PHKEY result,
                  LPDWORD disposition) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  // Injected failures are charged under kRegOpenKey and counted as a write even when every key
  // already exists.
  if (LSTATUS rc = FailWrite(PlatformCall::kRegOpenKey)) return rc;
  Transaction txn(Transaction::Kind::kWrite);
  KeyRef ref;
  if (LSTATUS rc = Begin(base, txn, &ref); rc != ERROR_SUCCESS) return rc;
  auto parts = SplitPath(path);
  if (!ValidPath(parts)) return ERROR_INVALID_PARAMETER;
  // The rights are granted before the walk, so a refused request creates nothing.
  auto granted = Grant(sam, ref.machine);
  if (!granted) return ERROR_ACCESS_DENIED;
  std::int64_t id = ref.id;
  bool created = false;
  for (auto part : parts) {
    if (auto child = FindChild(txn, id, part)) {
      id = *child;
      continue;
    }
    // Only the first missing component needs KEY_CREATE_SUB_KEY on the base handle; keys below one
    // this call created skip that check. Machine keys always need an administrator.
    if (!MayWrite(ref) || (!created && !(ref.access & KEY_CREATE_SUB_KEY))) return ERROR_ACCESS_DENIED;
    std::int64_t now = sysdb::FileTimeNow();
    Statement st(txn, "INSERT INTO reg_keys(parent, name, fold, class, written) VALUES(?, ?, ?, ?, ?)");
    st.Bind(1, id).Bind(2, part).Bind(3, Fold(part)).Bind(4, key_class).Bind(5, now);
    if (!st.Run()) return ERROR_CANTWRITE;
    // The parent's subkey list changed, so its time stamp moves; the new key already got the same
    // time from its insert.
    Touch(txn, id);
    // The new row id becomes the parent of the next component.
    id = sqlite3_last_insert_rowid(txn.Db());
    created = true;
  }
  // The commit comes before the handle is made, so a failed commit leaves *result null and nothing
  // created.
  if (LSTATUS rc = Finish(txn); rc != ERROR_SUCCESS) return rc;
  if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  *result = NewHandle(id, ref.machine, *granted);
  return ERROR_SUCCESS;
}

LSTATUS QueryValue(HKEY key, std::u16string_view name, DWORD* type, std::vector<BYTE>* data) {
  if (LSTATUS rc = Fail(PlatformCall::kRegQueryValue)) return rc;
  Transaction txn(Transaction::Kind::kRead);
  KeyRef ref;
  if (LSTATUS rc = Begin(key, txn, &ref); rc != ERROR_SUCCESS) return rc;
  if (!(ref.access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
  Statement st(txn, "SELECT type, data FROM reg_values WHERE key = ? AND fold = ?");
  // A failed step gives ERROR_CANTREAD and a missing row gives ERROR_FILE_NOT_FOUND. A null name
  // is the empty view, which looks up the value whose fold is empty.
  if (!st.Bind(1, ref.id).Bind(2, Fold(name)).Step()) return st.Failed() ? ERROR_CANTREAD : ERROR_FILE_NOT_FOUND;
  *type = static_cast<DWORD>(st.Int(0));
  *data = st.Blob(1);
  return ERROR_SUCCESS;
}

LSTATUS SetValue(HKEY key, std::u16string_view name, DWORD type, const BYTE* data, DWORD size) {
  // This check comes before failure injection, so a bad argument does not count as a write.
  if (!data && size) return ERROR_INVALID_PARAMETER;
  if (LSTATUS rc = FailWrite(PlatformCall::kRegSetValue)) return rc;
  Transaction txn(Transaction::Kind::kWrite);
  KeyRef ref;
  if (LSTATUS rc = Begin(key, txn, &ref); rc != ERROR_SUCCESS) return rc;
  if (!(ref.access & KEY_SET_VALUE) || !MayWrite(ref)) return ERROR_ACCESS_DENIED;
  // A value keeps its name and its place in the enumeration when rewritten.
  Statement st(txn,
               "INSERT INTO reg_values(key, name, fold, type, data, seq) "
               "VALUES(?1, ?2, ?3, ?4, ?5, (SELECT COALESCE(MAX(seq), 0) + 1 FROM reg_values WHERE key = ?1)) "
               "ON CONFLICT(key, fold) DO UPDATE SET type = excluded.type, data = excluded.data");
  // ?1 is reused in the subquery, so seq is one past this key's highest. With values at seq 1 and
  // 2, a new value gets 3, and a key's first value gets 1.
  st.Bind(1, ref.id).Bind(2, name).Bind(3, Fold(name)).Bind(4, type).BindBlob(5, data, size);
  if (!st.Run()) return ERROR_CANTWRITE;
  Touch(txn, ref.id);
  return Finish(txn);
}

LSTATUS DeleteValue(HKEY key, std::u16string_view name) {
  if (LSTATUS rc = FailWrite(PlatformCall::kRegDeleteValue)) return rc;
  Transaction txn(Transaction::Kind::kWrite);
  KeyRef ref;
  if (LSTATUS rc = Begin(key, txn, &ref); rc != ERROR_SUCCESS) return rc;
  if (!(ref.access & KEY_SET_VALUE) || !MayWrite(ref)) return ERROR_ACCESS_DENIED;
  Statement st(txn, "DELETE FROM reg_values WHERE key = ? AND fold = ?");
  if (!st.Bind(1, ref.id).Bind(2, Fold(name)).Run()) return ERROR_CANTWRITE;
  // Zero changed rows means no such value; returning here rolls the transaction back.
  if (sqlite3_changes(txn.Db()) == 0) return ERROR_FILE_NOT_FOUND;
  Touch(txn, ref.id);
  return Finish(txn);
}

LSTATUS DeleteKey(HKEY key, std::u16string_view path, bool tree) {
  if (LSTATUS rc = FailWrite(PlatformCall::kRegDeleteKey)) return rc;
  Transaction txn(Transaction::Kind::kWrite);
  KeyRef ref;
  if (LSTATUS rc = Begin(key, txn, &ref); rc != ERROR_SUCCESS) return rc;
  if (!MayWrite(ref)) return ERROR_ACCESS_DENIED;
  std::int64_t id = ref.id;
  // parent stays 0 when the path is empty, and then no key is touched at the end.
  std::int64_t parent = 0;
  for (auto part : SplitPath(path)) {
    auto child = FindChild(txn, id, part);
    if (!child) return ERROR_FILE_NOT_FOUND;
    parent = id;
    id = *child;
  }
  bool is_root = false;
  // An empty path on a root handle leaves id at a predefined root's id.
  for (const auto& root : sysdb::kRoots) is_root = is_root || root.id == id;
  if (tree) {
    // The subkeys and values of the key go; the key itself goes too unless
    // no subkey was named (then the handle's own key stays, emptied).
    const char* values_sql =
        "WITH RECURSIVE sub(id) AS (SELECT ?1 UNION ALL SELECT k.id FROM reg_keys k JOIN sub ON k.parent = sub.id) "
        "DELETE FROM reg_values WHERE key IN (SELECT id FROM sub)";
    const char* keys_sql =
        "WITH RECURSIVE sub(id) AS (SELECT ?1 UNION ALL SELECT k.id FROM reg_keys k JOIN sub ON k.parent = sub.id) "
        "DELETE FROM reg_keys WHERE id IN (SELECT id FROM sub) AND (id <> ?1 OR ?2)";
    // Roots are never removed, only emptied. Values go first, while the key rows that the
    // recursive query walks still exist.
    bool remove_self = !path.empty() && !is_root;
    Statement values(txn, values_sql);
    Statement keys(txn, keys_sql);
    if (!values.Bind(1, id).Run() || !keys.Bind(1, id).Bind(2, remove_self ? 1 : 0).Run()) return ERROR_CANTWRITE;
  } else {
    // With an empty path, id is the handle's own key, which is then deleted; later calls on that
    // handle get ERROR_KEY_DELETED.
    if (is_root) return ERROR_ACCESS_DENIED;
    Statement children(txn, "SELECT 1 FROM reg_keys WHERE parent = ? LIMIT 1");
    if (children.Bind(1, id).Step()) return ERROR_ACCESS_DENIED;  // a key with subkeys stays
    Statement values(txn, "DELETE FROM reg_values WHERE key = ?");
    Statement self(txn, "DELETE FROM reg_keys WHERE id = ?");
    // A key with no subkeys loses its values and then its own row.
    if (!values.Bind(1, id).Run() || !self.Bind(1, id).Run()) return ERROR_CANTWRITE;
  }
  if (parent) Touch(txn, parent);
  return Finish(txn);
}

}  // namespace pxl::registry

using namespace pxl::registry;
using pxl::sysdb::WideView;

LSTATUS RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD, REGSAM samDesired, PHKEY phkResult) {
  // The reserved options are ignored, and a null subkey opens the base key again as a new handle.
  return OpenKey(hKey, WideView(lpSubKey), samDesired, phkResult);
}

LSTATUS RegOpenKeyW(HKEY hKey, LPCWSTR lpSubKey, PHKEY phkResult) {
  // Asking for maximum-allowed means a non-administrator on a machine key gets read rights instead
  // of a refusal.
  return OpenKey(hKey, WideView(lpSubKey), KEY_ALL_ACCESS | kMaximumAllowed, phkResult);
}

LSTATUS RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD, LPWSTR lpClass, DWORD, REGSAM samDesired,
                        const SECURITY_ATTRIBUTES*, PHKEY phkResult, LPDWORD lpdwDisposition) {
  // A null subkey is refused here, while RegCreateKeyW turns it into an empty path that opens the
  // base key.
  if (!lpSubKey) return ERROR_INVALID_PARAMETER;
  return CreateKey(hKey, WideView(lpSubKey), WideView(lpClass), samDesired, phkResult, lpdwDisposition);
}

LSTATUS RegCreateKeyW(HKEY hKey, LPCWSTR lpSubKey, PHKEY phkResult) {
  return CreateKey(hKey, WideView(lpSubKey), u"", KEY_ALL_ACCESS | kMaximumAllowed, phkResult, nullptr);
}

LSTATUS RegCloseKey(HKEY hKey) {
  KeyRef ref;
  if (LSTATUS rc = Resolve(hKey, &ref); rc != ERROR_SUCCESS) return rc;
  // Closing a predefined root succeeds and leaves it usable.
  if (ref.predefined) return ERROR_SUCCESS;
  auto* object = reinterpret_cast<KeyObject*>(hKey);
  {
    std::lock_guard<std::mutex> guard(HandleLock());
    // Once the object leaves the set, any later Resolve of this value fails before it would read
    // the freed memory.
    LiveHandles().erase(object);
  }
  object->magic = 0;
  delete object;
  return ERROR_SUCCESS;
}

LSTATUS RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData,
                         LPDWORD lpcbData) {
  // When lpData is null and lpcbData is given, only the size is reported.
  if (lpReserved || (lpData && !lpcbData)) return ERROR_INVALID_PARAMETER;
  DWORD type = 0;
  std::vector<BYTE> data;
  if (LSTATUS rc = QueryValue(hKey, WideView(lpValueName), &type, &data); rc != ERROR_SUCCESS) return rc;
  if (lpType) *lpType = type;
  return CopyData(data, lpData, lpcbData);
}

LSTATUS RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD, DWORD dwType, const BYTE* lpData, DWORD cbData) {
  return SetValue(hKey, WideView(lpValueName), dwType, lpData, cbData);
}

LSTATUS RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName) { return DeleteValue(hKey, WideView(lpValueName)); }

LSTATUS RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey) {
  if (!lpSubKey) return ERROR_INVALID_PARAMETER;
  return DeleteKey(hKey, WideView(lpSubKey), false);
}

// A null subkey empties the handle's own key and keeps it.
LSTATUS RegDeleteTreeW(HKEY hKey, LPCWSTR lpSubKey) { return DeleteKey(hKey, WideView(lpSubKey), true); }

LSTATUS RegEnumKeyExW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved, LPWSTR lpClass,
                      LPDWORD lpcchClass, FILETIME* lpftLastWriteTime) {
  if (lpReserved || !lpName || !lpcchName || (lpClass && !lpcchClass)) return ERROR_INVALID_PARAMETER;
  if (LSTATUS rc = Fail(pxl::PlatformCall::kRegEnumKey)) return rc;
  Transaction txn(Transaction::Kind::kRead);
  KeyRef ref;
  if (LSTATUS rc = Begin(hKey, txn, &ref); rc != ERROR_SUCCESS) return rc;
  if (!(ref.access & KEY_ENUMERATE_SUB_KEYS)) return ERROR_ACCESS_DENIED;
  // Subkeys are numbered in folded-name order by OFFSET, so an index stays stable only while no
  // subkey is added or removed.
  Statement st(txn, "SELECT name, class, written FROM reg_keys WHERE parent = ? ORDER BY fold LIMIT 1 OFFSET ?");
  if (!st.Bind(1, ref.id).Bind(2, dwIndex).Step()) return st.Failed() ? ERROR_CANTREAD : ERROR_NO_MORE_ITEMS;
  // The class is copied before the name, so a class buffer that is too small returns
  // ERROR_MORE_DATA with no name written.
  if (lpClass) {
    if (LSTATUS rc = CopyName(st.Text(1), lpClass, lpcchClass); rc != ERROR_SUCCESS) return rc;
  }
  if (lpftLastWriteTime) *lpftLastWriteTime = ToFileTime(st.Int(2));
  return CopyName(st.Text(0), lpName, lpcchName);
}

LSTATUS RegEnumKeyW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, DWORD cchName) {
  // cchName is a local copy, so the caller never sees the updated length.
  return RegEnumKeyExW(hKey, dwIndex, lpName, &cchName, nullptr, nullptr, nullptr, nullptr);
}

LSTATUS RegEnumValueW(HKEY hKey, DWORD dwIndex, LPWSTR lpValueName, LPDWORD lpcchValueName, LPDWORD lpReserved,
                      LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
  if (lpReserved || !lpValueName || !lpcchValueName || (lpData && !lpcbData)) return ERROR_INVALID_PARAMETER;
  if (LSTATUS rc = Fail(pxl::PlatformCall::kRegEnumValue)) return rc;
  Transaction txn(Transaction::Kind::kRead);
  KeyRef ref;
  if (LSTATUS rc = Begin(hKey, txn, &ref); rc != ERROR_SUCCESS) return rc;
  if (!(ref.access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
  // Values come in order of first write (seq). The name is copied before the type and the data, so
  // a name buffer that is too small stops the call early.
  Statement st(txn, "SELECT name, type, data FROM reg_values WHERE key = ? ORDER BY seq LIMIT 1 OFFSET ?");
  if (!st.Bind(1, ref.id).Bind(2, dwIndex).Step()) return st.Failed() ? ERROR_CANTREAD : ERROR_NO_MORE_ITEMS;
  if (LSTATUS rc = CopyName(st.Text(0), lpValueName, lpcchValueName); rc != ERROR_SUCCESS) return rc;
  if (lpType) *lpType = static_cast<DWORD>(st.Int(1));
  return CopyData(st.Blob(2), lpData, lpcbData);
}

LSTATUS RegQueryInfoKeyW(HKEY hKey, LPWSTR lpClass, LPDWORD lpcchClass, LPDWORD lpReserved, LPDWORD lpcSubKeys,
                         LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen, LPDWORD lpcValues,
                         LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen, LPDWORD lpcbSecurityDescriptor,
                         FILETIME* lpftLastWriteTime) {
  // This call has no injected failure. It counts subkeys and values by scanning them in one
  // transaction.
  if (lpReserved || (lpClass && !lpcchClass)) return ERROR_INVALID_PARAMETER;
  Transaction txn(Transaction::Kind::kRead);
  KeyRef ref;
  if (LSTATUS rc = Begin(hKey, txn, &ref); rc != ERROR_SUCCESS) return rc;
  if (!(ref.access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
  DWORD sub_count = 0, max_sub = 0, max_class = 0, value_count = 0, max_value_name = 0, max_value = 0;
  Statement subs(txn, "SELECT name, class FROM reg_keys WHERE parent = ?");
  subs.Bind(1, ref.id);
  while (subs.Step()) {
    ++sub_count;
    // Name and class maximums are counted in characters without the terminator; the value maximum
    // is length(data), in bytes.
    max_sub = std::max(max_sub, static_cast<DWORD>(subs.Text(0).size()));
    max_class = std::max(max_class, static_cast<DWORD>(subs.Text(1).size()));
  }
  Statement values(txn, "SELECT name, length(data) FROM reg_values WHERE key = ?");
  values.Bind(1, ref.id);
  while (values.Step()) {
    ++value_count;
    max_value_name = std::max(max_value_name, static_cast<DWORD>(values.Text(0).size()));
    max_value = std::max(max_value, static_cast<DWORD>(values.Int(1)));
  }
  Statement self(txn, "SELECT class, written FROM reg_keys WHERE id = ?");
  if (subs.Failed() || values.Failed() || !self.Bind(1, ref.id).Step()) return ERROR_CANTREAD;
  if (lpClass) {
    if (LSTATUS rc = CopyName(self.Text(0), lpClass, lpcchClass); rc != ERROR_SUCCESS) return rc;
  } else if (lpcchClass) {
    *lpcchClass = static_cast<DWORD>(self.Text(0).size());
  }
  if (lpcSubKeys) *lpcSubKeys = sub_count;
  if (lpcbMaxSubKeyLen) *lpcbMaxSubKeyLen = max_sub;
  if (lpcbMaxClassLen) *lpcbMaxClassLen = max_class;
  if (lpcValues) *lpcValues = value_count;
  if (lpcbMaxValueNameLen) *lpcbMaxValueNameLen = max_value_name;
  if (lpcbMaxValueLen) *lpcbMaxValueLen = max_value;
  // There is no security descriptor, so its size is reported as 0.
  if (lpcbSecurityDescriptor) *lpcbSecurityDescriptor = 0;
  if (lpftLastWriteTime) *lpftLastWriteTime = ToFileTime(self.Int(1));
  return ERROR_SUCCESS;
}

LSTATUS RegFlushKey(HKEY hKey) {
  KeyRef ref;
  // Only the handle is checked.
  return Resolve(hKey, &ref);  // every call is durable when it returns
}
