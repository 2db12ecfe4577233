// The database that the registry and the spooler keep in the state folder
// (<state>/system.db, SQLite in WAL mode). Every platform call runs as one
// transaction, so a second process sees a call's effect whole or not at
// all, and a crash or a concurrent writer never leaves half a value.
//
// One connection per process, reopened when the state folder changes (tests
// switch folders between cases) or after a fork; a process-wide lock keeps
// one transaction at a time in this process, and SQLite's busy timeout waits
// for writers in other processes.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "win/base.h"

namespace pxl::sysdb {

// The database file of the current state folder.
std::string DatabasePath();

class Transaction {
 public:
  enum class Kind { kRead, kWrite };
  explicit Transaction(Kind kind);
  ~Transaction();  // rolls back unless committed
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  bool Ok() const { return db_ != nullptr; }
  // The Windows error for a transaction that could not begin or commit.
  DWORD Error() const { return error_; }
  sqlite3* Db() const { return db_; }
  // True when every statement of the call is durable; false (with Error())
  // when the commit failed and nothing of the call was kept.
  bool Commit();

 private:
  std::unique_lock<std::recursive_mutex> lock_;
  sqlite3* db_ = nullptr;
  DWORD error_ = 0;
  bool open_ = false;
};

// A prepared statement inside a transaction. Bind indexes start at 1,
// column indexes at 0. A failed prepare or step makes Failed() true.
class Statement {
 public:
  Statement(const Transaction& txn, const char* sql);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  Statement& Bind(int index, std::int64_t value);
  Statement& Bind(int index, std::u16string_view text);
  Statement& BindBlob(int index, const void* data, std::size_t size);
  Statement& BindNull(int index);

  // Next row: true; done or failed: false.
  bool Step();
  // Runs to the end; true when nothing failed.
  bool Run();
  void Reset();
  bool Failed() const { return failed_; }

  std::int64_t Int(int column) const;
  bool IsNull(int column) const;
  std::u16string Text(int column) const;
  std::vector<BYTE> Blob(int column) const;

 private:
  sqlite3_stmt* stmt_ = nullptr;
  bool failed_ = false;
};

// The case-insensitive form of a name, as the registry and the spooler
// compare key, value, printer and form names: ASCII and Latin-1 letters
// upper-cased, everything else unchanged.
std::u16string Fold(std::u16string_view name);

// The length of a NUL-terminated wide text (0 for null).
std::size_t WideLength(const WCHAR* text);
inline std::u16string_view WideView(const WCHAR* text) {
  return text ? std::u16string_view(text, WideLength(text)) : std::u16string_view();
}

// The current time as a FILETIME count (100 ns since 1601).
std::int64_t FileTimeNow();

}  // namespace pxl::sysdb
