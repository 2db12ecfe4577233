#include "schema.h"

#include <cstdint>
#include <string>

#include "registry_tree.h"

namespace pxl::sysdb {

// Names are kept as given and compared through their folded form. Key ids
// are never reused (AUTOINCREMENT), so a handle to a deleted key can tell.
// Values and printer data keep the order in which they were first written;
// forms keep the order in which they were added (their position is the
// paper code callers see).
const char* const kSchemaSql = R"sql(
CREATE TABLE IF NOT EXISTS reg_keys(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  parent INTEGER NOT NULL,
  name TEXT NOT NULL,
  fold TEXT NOT NULL,
  class TEXT NOT NULL DEFAULT '',
  written INTEGER NOT NULL DEFAULT 0,
  UNIQUE(parent, fold));
CREATE TABLE IF NOT EXISTS reg_values(
  key INTEGER NOT NULL,
  name TEXT NOT NULL,
  fold TEXT NOT NULL,
  type INTEGER NOT NULL,
  data BLOB NOT NULL,
  seq INTEGER NOT NULL,
  PRIMARY KEY(key, fold));
CREATE TABLE IF NOT EXISTS spl_drivers(
  fold TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  version INTEGER NOT NULL,
  environment TEXT NOT NULL,
  driver_path TEXT NOT NULL,
  data_file TEXT NOT NULL,
  config_file TEXT NOT NULL,
  help_file TEXT NOT NULL,
  dependent_files BLOB NOT NULL,
  monitor TEXT NOT NULL,
  default_datatype TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS spl_printers(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  fold TEXT NOT NULL UNIQUE,
  name TEXT NOT NULL,
  share TEXT NOT NULL,
  port TEXT NOT NULL,
  driver TEXT NOT NULL,
  comment TEXT NOT NULL,
  location TEXT NOT NULL,
  devmode BLOB,
  sep_file TEXT NOT NULL,
  print_processor TEXT NOT NULL,
  datatype TEXT NOT NULL,
  parameters TEXT NOT NULL,
  attributes INTEGER NOT NULL,
  priority INTEGER NOT NULL,
  default_priority INTEGER NOT NULL,
  start_time INTEGER NOT NULL,
  until_time INTEGER NOT NULL,
  status INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS spl_printer_data(
  printer INTEGER NOT NULL,
  key_fold TEXT NOT NULL,
  fold TEXT NOT NULL,
  key_name TEXT NOT NULL,
  name TEXT NOT NULL,
  type INTEGER NOT NULL,
  data BLOB NOT NULL,
  seq INTEGER NOT NULL,
  PRIMARY KEY(printer, key_fold, fold));
CREATE TABLE IF NOT EXISTS spl_forms(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  fold TEXT NOT NULL UNIQUE,
  name TEXT NOT NULL,
  flags INTEGER NOT NULL,
  cx INTEGER NOT NULL,
  cy INTEGER NOT NULL,
  left_ INTEGER NOT NULL,
  top_ INTEGER NOT NULL,
  right_ INTEGER NOT NULL,
  bottom_ INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS spl_meta(
  name TEXT PRIMARY KEY,
  value INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS spl_jobs(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  printer INTEGER NOT NULL,
  document TEXT NOT NULL,
  user_name TEXT NOT NULL,
  machine TEXT NOT NULL,
  datatype TEXT NOT NULL,
  output TEXT NOT NULL,
  status INTEGER NOT NULL,
  pages INTEGER NOT NULL,
  bytes INTEGER NOT NULL,
  submitted INTEGER NOT NULL);
)sql";

namespace {

// The keys every machine has, which programs open without creating them:
// the computer's name and the logon settings (values are their owners'
// to write).
constexpr const char* kStandardMachineKeys[] = {
    "SYSTEM\\CurrentControlSet\\Control\\ComputerName\\ComputerName",
    "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon",
};
constexpr std::int64_t kMachineRootId = 2;

std::string FoldAscii(std::string name) {
  for (char& c : name)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return name;
}

// Each key of the path under the machine root, made when missing (a key
// there already keeps its spelling).
bool SeedKeyPath(sqlite3* db, const std::string& path) {
  sqlite3_stmt* insert = nullptr;
  sqlite3_stmt* find = nullptr;
  bool ok = sqlite3_prepare_v2(db, "INSERT OR IGNORE INTO reg_keys(parent, name, fold) VALUES(?, ?, ?)", -1, &insert,
                               nullptr) == SQLITE_OK &&
            sqlite3_prepare_v2(db, "SELECT id FROM reg_keys WHERE parent = ? AND fold = ?", -1, &find, nullptr) ==
                SQLITE_OK;
  std::int64_t parent = kMachineRootId;
  for (size_t start = 0; ok && start < path.size();) {
    size_t end = path.find('\\', start);
    if (end == std::string::npos) end = path.size();
    const std::string name = path.substr(start, end - start), fold = FoldAscii(name);
    sqlite3_bind_int64(insert, 1, parent);
    sqlite3_bind_text(insert, 2, name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 3, fold.c_str(), -1, SQLITE_TRANSIENT);
    ok = sqlite3_step(insert) == SQLITE_DONE;
    sqlite3_reset(insert);
    sqlite3_bind_int64(find, 1, parent);
    sqlite3_bind_text(find, 2, fold.c_str(), -1, SQLITE_TRANSIENT);
    ok = ok && sqlite3_step(find) == SQLITE_ROW;
    if (ok) parent = sqlite3_column_int64(find, 0);
    sqlite3_reset(find);
    start = end + 1;
  }
  sqlite3_finalize(insert);
  sqlite3_finalize(find);
  return ok;
}

}  // namespace

bool SeedSchema(sqlite3* db) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, "INSERT OR IGNORE INTO reg_keys(id, parent, name, fold) VALUES(?, 0, ?, ?)", -1, &st,
                         nullptr) != SQLITE_OK)
    return false;
  bool ok = true;
  for (const RootInfo& root : kRoots) {
    sqlite3_bind_int64(st, 1, root.id);
    sqlite3_bind_text(st, 2, root.name, -1, SQLITE_STATIC);
    sqlite3_bind_text(st, 3, root.name, -1, SQLITE_STATIC);
    if (sqlite3_step(st) != SQLITE_DONE) ok = false;
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  for (const char* path : kStandardMachineKeys) ok = ok && SeedKeyPath(db, path);
  return ok;
}

}  // namespace pxl::sysdb
