#include "registry/system_db.h"

#include <fcntl.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "kernel/state_dir.h"
#include "schema.h"
#include "win/errors.h"

namespace pxl::sysdb {
namespace {

constexpr int kBusyTimeoutMs = 15000;
// The most pages the write-ahead log holds before a checkpoint, and the
// bytes of each in the log (a database page and its frame header).
constexpr int kLogPages = 256;
constexpr int kLogPageBytes = 4096 + 24;

struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

struct Connection {
  sqlite3* db = nullptr;
  std::string path;
  pid_t pid = 0;
  // The connection's compiled statements not in use, by their text: a
  // platform call runs a few short statements, and compiling each one
  // again for every call cost more than running it.
  std::unordered_map<std::string, sqlite3_stmt*, TextHash, std::equal_to<>> idle;
};

std::recursive_mutex& ProcessLock() {
  static std::recursive_mutex lock;
  return lock;
}

Connection& TheConnection() {
  static Connection connection;
  return connection;
}

bool Exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

// A compiled statement of the database for the text: an idle one taken out
// of the cache, or a new one; null when it does not compile.
sqlite3_stmt* TakeStatement(sqlite3* db, const char* sql) {
  Connection& c = TheConnection();
  if (db == c.db) {
    if (auto it = c.idle.find(std::string_view(sql)); it != c.idle.end()) {
      sqlite3_stmt* st = it->second;
      c.idle.erase(it);
      return st;
    }
  }
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr) != SQLITE_OK) {
    sqlite3_finalize(st);
    return nullptr;
  }
  return st;
}

// Puts a statement back, reset and unbound, for the next one of its text;
// one of a connection since closed, or a second of the same text, goes.
void GiveBackStatement(sqlite3_stmt* st) {
  if (st == nullptr) return;
  Connection& c = TheConnection();
  sqlite3_reset(st);
  sqlite3_clear_bindings(st);
  if (c.db != nullptr && sqlite3_db_handle(st) == c.db && c.pid == ::getpid() &&
      c.idle.try_emplace(sqlite3_sql(st), st).second)
    return;
  sqlite3_finalize(st);
}

// Runs a statement without rows (BEGIN, COMMIT, ROLLBACK) through the
// cache: SQLITE_OK, or the error it ended with.
int RunCached(sqlite3* db, const char* sql) {
  sqlite3_stmt* st = TakeStatement(db, sql);
  if (st == nullptr) return sqlite3_errcode(db) != SQLITE_OK ? sqlite3_errcode(db) : SQLITE_ERROR;
  int rc = sqlite3_step(st);
  if (rc == SQLITE_DONE || rc == SQLITE_ROW) rc = SQLITE_OK;
  GiveBackStatement(st);
  return rc;
}

void DropIdleStatements(Connection& c) {
  for (auto& [text, st] : c.idle) sqlite3_finalize(st);
  c.idle.clear();
}

DWORD ErrorFor(int code, bool writing) {
  switch (code & 0xFF) {
    case SQLITE_FULL:
      return ERROR_DISK_FULL;
    case SQLITE_NOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_READONLY:
      return ERROR_CANTOPEN;
    default:
      return writing ? ERROR_CANTWRITE : ERROR_CANTREAD;
  }
}

// Creates the tables once per database; concurrent first openers are
// serialised by the immediate transaction.
bool EnsureSchema(sqlite3* db) {
  sqlite3_stmt* st = nullptr;
  int version = 0;
  if (sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) {
    version = sqlite3_column_int(st, 0);
  }
  sqlite3_finalize(st);
  if (version >= kSchemaVersion) return true;
  if (!Exec(db, "BEGIN IMMEDIATE")) return false;
  bool ok = Exec(db, kSchemaSql) && SeedSchema(db) &&
            Exec(db, ("PRAGMA user_version = " + std::to_string(kSchemaVersion)).c_str());
  if (ok) ok = Exec(db, "COMMIT");
  if (!ok) Exec(db, "ROLLBACK");
  return ok;
}

sqlite3* OpenConnection(DWORD* error) {
  Connection& c = TheConnection();
  std::string path = DatabasePath();
  if (c.db && c.pid != ::getpid()) {
    // A connection inherited through fork must not be touched in the child,
    // nor its statements.
    c.db = nullptr;
    c.idle.clear();
  }
  if (c.db && c.path == path) return c.db;
  if (c.db) {
    DropIdleStatements(c);
    sqlite3_close_v2(c.db);
    c.db = nullptr;
  }
  // Create the file owner-only before SQLite opens it; its journal files take
  // the same mode.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    *error = ERROR_CANTOPEN;
    return nullptr;
  }
  ::close(fd);
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr) !=
      SQLITE_OK) {
    sqlite3_close_v2(db);
    *error = ERROR_CANTOPEN;
    return nullptr;
  }
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  // Written pages wait in the write-ahead log until a checkpoint moves them
  // into the database. The first program to open the database reads the
  // whole log again to rebuild its index, so the log is kept short: a
  // checkpoint once it holds kLogPages pages (each checkpoint waits for the
  // disk twice, so not at every program's end), and its file cut back to
  // that size after one.
  if (!Exec(db, "PRAGMA journal_mode=WAL") || !Exec(db, "PRAGMA synchronous=NORMAL") ||
      !Exec(db, ("PRAGMA wal_autocheckpoint=" + std::to_string(kLogPages)).c_str()) ||
      !Exec(db, ("PRAGMA journal_size_limit=" + std::to_string(kLogPages * kLogPageBytes)).c_str()) ||
      !EnsureSchema(db)) {
    sqlite3_close_v2(db);
    *error = ERROR_CANTOPEN;
    return nullptr;
  }
  c.db = db;
  c.path = path;
  c.pid = ::getpid();
  return db;
}

}  // namespace

std::string DatabasePath() { return pxl::StateDir() + "/system.db"; }

Transaction::Transaction(Kind kind) : lock_(ProcessLock()) {
  sqlite3* db = OpenConnection(&error_);
  if (!db) return;
  int rc = RunCached(db, kind == Kind::kWrite ? "BEGIN IMMEDIATE" : "BEGIN");
  if (rc != SQLITE_OK) {
    error_ = ErrorFor(rc, kind == Kind::kWrite);
    return;
  }
  db_ = db;
  open_ = true;
}

Transaction::~Transaction() {
  if (open_) RunCached(db_, "ROLLBACK");
}

bool Transaction::Commit() {
  if (!open_) return false;
  int rc = RunCached(db_, "COMMIT");
  if (rc != SQLITE_OK) {
    error_ = ErrorFor(rc, true);
    return false;  // the destructor rolls back
  }
  open_ = false;
  return true;
}

Statement::Statement(const Transaction& txn, const char* sql) {
  if (txn.Ok()) stmt_ = TakeStatement(txn.Db(), sql);
  if (stmt_ == nullptr) failed_ = true;
}

Statement::~Statement() { GiveBackStatement(stmt_); }

Statement& Statement::Bind(int index, std::int64_t value) {
  if (!failed_ && sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK) failed_ = true;
  return *this;
}

Statement& Statement::Bind(int index, std::u16string_view text) {
  static const char16_t kEmpty[1] = {0};
  const void* p = text.empty() ? kEmpty : text.data();
  if (!failed_ && sqlite3_bind_text16(stmt_, index, p, static_cast<int>(text.size() * 2), SQLITE_TRANSIENT) != SQLITE_OK)
    failed_ = true;
  return *this;
}

Statement& Statement::BindBlob(int index, const void* data, std::size_t size) {
  static const BYTE kEmpty[1] = {0};
  if (!failed_ && sqlite3_bind_blob64(stmt_, index, size ? data : kEmpty, size, SQLITE_TRANSIENT) != SQLITE_OK)
    failed_ = true;
  return *this;
}

Statement& Statement::BindNull(int index) {
  if (!failed_ && sqlite3_bind_null(stmt_, index) != SQLITE_OK) failed_ = true;
  return *this;
}

bool Statement::Step() {
  if (failed_) return false;
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc != SQLITE_DONE) failed_ = true;
  return false;
}

bool Statement::Run() {
  while (Step()) {
  }
  return !failed_;
}

void Statement::Reset() {
  if (stmt_) {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }
}

std::int64_t Statement::Int(int column) const { return sqlite3_column_int64(stmt_, column); }

bool Statement::IsNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

std::u16string Statement::Text(int column) const {
  const auto* p = static_cast<const char16_t*>(sqlite3_column_text16(stmt_, column));
  if (!p) return {};
  return std::u16string(p, static_cast<std::size_t>(sqlite3_column_bytes16(stmt_, column)) / 2);
}

std::vector<BYTE> Statement::Blob(int column) const {
  const auto* p = static_cast<const BYTE*>(sqlite3_column_blob(stmt_, column));
  int n = sqlite3_column_bytes(stmt_, column);
  if (!p || n <= 0) return {};
  return std::vector<BYTE>(p, p + n);
}

}  // namespace pxl::sysdb
