// Print jobs: a document is a job whose bytes WritePrinter appends to a
// working file beside the job's output file, renamed to it when the job
// ends well and removed when it is aborted or its end fails; the job's
// record (owner, document, pages, status) is in the database for GetJobW
// and for other processes. The pages a job has spooled are counted in its
// own process as each page ends and recorded when the job ends: a write
// to the database for every page cost more than the page's own spooling.
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <ctime>
#include <map>
#include <mutex>

#include "handles.h"
#include "kernel/last_error.h"
#include "kernel/state_dir.h"
#include "kernel/utf.h"
#include "packer.h"
#include "spooler/spooler_control.h"

using pxl::sysdb::Statement;
using pxl::sysdb::Transaction;
using pxl::sysdb::WideView;

namespace pxl::spooler {
namespace {

struct JobControl {
  std::mutex lock;
  std::optional<std::u16string> owner;
  bool limited = false;
  bool short_write = false;
  std::uint64_t remaining = 0;
  // The jobs of this process under way: where each writes, and the pages
  // it has spooled.
  struct Underway {
    std::string working;
    DWORD pages = 0;
  };
  std::map<DWORD, Underway> underway;
  std::u16string refusal;                 // the driver's message of the last job it refused
};

JobControl& Control() {
  static JobControl control;
  return control;
}

std::u16string OwnerName() {
  {
    JobControl& c = Control();
    std::lock_guard<std::mutex> guard(c.lock);
    if (c.owner) return c.owner->empty() ? kNoJobOwner : *c.owner;
  }
  if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_name) return Utf8ToUtf16(pw->pw_name);
  if (const char* user = std::getenv("USER")) return Utf8ToUtf16(user);
  return kNoJobOwner;
}

std::u16string MachineName() {
  char host[256] = {};
  if (::gethostname(host, sizeof host - 1) != 0) return u"";
  return u"\\\\" + Utf8ToUtf16(host);
}

// How many of `wanted` bytes the write limit lets through; false when the
// write must fail.
bool AllowedBytes(DWORD wanted, DWORD* allowed) {
  JobControl& c = Control();
  std::lock_guard<std::mutex> guard(c.lock);
  *allowed = wanted;
  if (!c.limited) return true;
  if (c.remaining >= wanted) {
    c.remaining -= wanted;
    return true;
  }
  if (!c.short_write) return false;
  *allowed = static_cast<DWORD>(c.remaining);
  c.remaining = 0;
  return true;
}

bool WriteAll(int fd, const BYTE* p, std::size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

// Bytes a job collects before they go to its file.
constexpr std::size_t kWriteBlock = 64 * 1024;

// Puts a job's collected bytes into its file; false when they cannot all go
// (the file system's error in errno).
bool FlushPending(PrinterHandle* handle) {
  const bool ok = WriteAll(handle->fd, handle->pending.data(), handle->pending.size());
  handle->pending.clear();
  return ok;
}

bool UpdateJob(DWORD job, DWORD status, DWORD pages, std::uint64_t bytes) {
  Transaction txn(Transaction::Kind::kWrite);
  Statement st(txn, "UPDATE spl_jobs SET status = ?, pages = ?, bytes = ? WHERE id = ?");
  st.Bind(1, status).Bind(2, pages).Bind(3, static_cast<std::int64_t>(bytes)).Bind(4, job);
  return st.Run() && txn.Commit();
}

PrinterHandle* DocumentHandle(HANDLE h) {
  PrinterHandle* handle = Lookup(h);
  if (!handle) return nullptr;
  if (!handle->job) {
    SetLastError(ERROR_SPL_NO_STARTDOC);
    return nullptr;
  }
  return handle;
}

void CloseDocument(PrinterHandle* handle) {
  if (handle->fd >= 0) ::close(handle->fd);
  handle->fd = -1;
  handle->pending = {};
  {
    JobControl& c = Control();
    std::lock_guard<std::mutex> guard(c.lock);
    c.underway.erase(handle->job);
  }
  handle->job = 0;
  handle->page_open = false;
}

// Makes the file a job writes into until it ends: owner-only, beside its
// output name (so that the rename at the end stays in one file system),
// and never an existing file.
int OpenWorkingFile(const std::string& output, std::string* working) {
  const size_t slash = output.rfind('/');
  const std::string dir = slash == std::string::npos ? std::string(".") : output.substr(0, slash == 0 ? 1 : slash);
  const std::string base = slash == std::string::npos ? output : output.substr(slash + 1);
  std::string name = (dir == "/" ? std::string() : dir) + "/." + base + ".part-XXXXXX";
  int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd >= 0) *working = name;
  return fd;
}

// An output that is not a file (a device such as /dev/null, a FIFO, or a
// link to one) is a stream: the job's bytes go straight into it, since a
// finished file renamed to that name would replace the device itself.
bool IsStreamOutput(const std::string& output) {
  struct stat st {};
  return ::stat(output.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

// A job that did not end well leaves nothing behind.
void DropWorkingFile(PrinterHandle* handle) {
  if (!handle->working_output.empty()) ::unlink(handle->working_output.c_str());
  handle->working_output.clear();
}

SYSTEMTIME ToSystemTime(std::int64_t seconds) {
  std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  ::gmtime_r(&t, &tm);
  return SYSTEMTIME{static_cast<WORD>(tm.tm_year + 1900), static_cast<WORD>(tm.tm_mon + 1),
                    static_cast<WORD>(tm.tm_wday), static_cast<WORD>(tm.tm_mday),
                    static_cast<WORD>(tm.tm_hour), static_cast<WORD>(tm.tm_min),
                    static_cast<WORD>(tm.tm_sec), 0};
}

std::string OutputQuery(const char* sql, std::int64_t arg, bool bind) {
  Transaction txn(Transaction::Kind::kRead);
  Statement st(txn, sql);
  if (bind) st.Bind(1, arg);
  return st.Step() ? Utf16ToUtf8(st.Text(0)) : std::string();
}

}  // namespace

std::string JobOutputPath(DWORD job_id) {
  return OutputQuery("SELECT output FROM spl_jobs WHERE id = ?", job_id, true);
}

std::string JobWorkingPath(DWORD job_id) {
  {
    JobControl& c = Control();
    std::lock_guard<std::mutex> guard(c.lock);
    if (auto it = c.underway.find(job_id); it != c.underway.end()) return it->second.working;
  }
  return JobOutputPath(job_id);
}

std::size_t JobBytesCollected(HANDLE printer) {
  const PrinterHandle* handle = Lookup(printer);
  return handle && handle->job ? handle->pending.size() : 0;
}

std::string LastJobOutputPath() { return OutputQuery("SELECT output FROM spl_jobs ORDER BY id DESC LIMIT 1", 0, false); }

void SetJobOwnerName(std::optional<std::u16string> owner) {
  JobControl& c = Control();
  std::lock_guard<std::mutex> guard(c.lock);
  c.owner = std::move(owner);
}

void SetWriteLimit(std::uint64_t bytes, bool short_write) {
  JobControl& c = Control();
  std::lock_guard<std::mutex> guard(c.lock);
  c.limited = true;
  c.short_write = short_write;
  c.remaining = bytes;
}

void ClearWriteLimit() {
  JobControl& c = Control();
  std::lock_guard<std::mutex> guard(c.lock);
  c.limited = false;
}

}  // namespace pxl::spooler

using namespace pxl::spooler;
using pxl::PlatformCall;

DWORD StartDocPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pDocInfo) {
  PrinterHandle* handle = Lookup(hPrinter);
  if (!handle) return 0;
  if (handle->printer == 0) return FailWith(ERROR_INVALID_HANDLE);
  if (Level != 1) return FailWith(ERROR_INVALID_LEVEL);
  const auto* doc = reinterpret_cast<const DOC_INFO_1W*>(pDocInfo);
  if (!doc) return FailWith(ERROR_INVALID_PARAMETER);
  if (!(handle->access & PRINTER_ACCESS_USE)) return FailWith(ERROR_ACCESS_DENIED);
  if (handle->job) return FailWith(ERROR_INVALID_PRINTER_STATE);
  if (DWORD e = Injected(PlatformCall::kStartDocPrinter)) return FailWith(e);
  // The driver checks that the printer can print the job's settings; a job
  // it refuses does not start.
  {
    const std::vector<BYTE> settings = handle->devmode;
    std::u16string message;
    if (!CheckJob(hPrinter, settings.empty() ? nullptr : reinterpret_cast<const DEVMODEW*>(settings.data()),
                  &message)) {
      JobControl& c = Control();
      std::lock_guard<std::mutex> guard(c.lock);
      c.refusal = message;
      return FailWith(ERROR_INVALID_DATA);
    }
  }

  Transaction txn(Transaction::Kind::kWrite);
  if (!txn.Ok()) return FailWith(txn.Error());
  if (!PrinterExists(txn, handle->printer)) return FailWith(ERROR_INVALID_PRINTER_NAME);
  Statement st(txn,
               "INSERT INTO spl_jobs(printer, document, user_name, machine, datatype, output, status, pages, bytes, "
               "submitted) VALUES(?, ?, ?, ?, ?, '', ?, 0, 0, ?)");
  st.Bind(1, handle->printer)
      .Bind(2, WideView(doc->pDocName))
      .Bind(3, OwnerName())
      .Bind(4, MachineName())
      .Bind(5, doc->pDatatype ? WideView(doc->pDatatype) : std::u16string_view(u"RAW"))
      .Bind(6, JOB_STATUS_SPOOLING)
      .Bind(7, static_cast<std::int64_t>(std::time(nullptr)));
  if (!st.Run()) return FailWith(ERROR_CANTWRITE);
  auto job = static_cast<DWORD>(sqlite3_last_insert_rowid(txn.Db()));

  std::string output;
  bool default_output = !doc->pOutputFile || !*doc->pOutputFile;
  if (default_output) {
    std::string dir = pxl::StateDir() + "/jobs";
    ::mkdir(dir.c_str(), 0700);
    output = dir + "/job-" + std::to_string(job) + ".prn";
  } else {
    output = pxl::Utf16ToUtf8(WideView(doc->pOutputFile));
  }
  std::string working;
  const bool stream = IsStreamOutput(output);
  int fd = stream ? ::open(output.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY) : OpenWorkingFile(output, &working);
  if (fd < 0) return FailWith(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : ERROR_ACCESS_DENIED);
  Statement path(txn, "UPDATE spl_jobs SET output = ? WHERE id = ?");
  if (!path.Bind(1, pxl::Utf8ToUtf16(output)).Bind(2, job).Run() || !txn.Commit()) {
    ::close(fd);
    if (!stream) ::unlink(working.c_str());
    return FailWith(txn.Error() ? txn.Error() : ERROR_CANTWRITE);
  }
  {
    JobControl& c = Control();
    std::lock_guard<std::mutex> guard(c.lock);
    c.underway[job].working = stream ? output : working;
  }
  handle->job = job;
  handle->fd = fd;
  handle->output = output;
  handle->working_output = working;
  handle->pages = 0;
  handle->written = 0;
  return job;
}

BOOL StartPagePrinter(HANDLE hPrinter) {
  PrinterHandle* handle = DocumentHandle(hPrinter);
  if (!handle) return FALSE;
  handle->page_open = true;
  ++handle->pages;
  return TRUE;
}

BOOL EndPagePrinter(HANDLE hPrinter) {
  PrinterHandle* handle = DocumentHandle(hPrinter);
  if (!handle) return FALSE;
  handle->page_open = false;
  if (!FlushPending(handle)) return FailWith(errno == ENOSPC ? ERROR_DISK_FULL : ERROR_WRITE_FAULT);
  JobControl& c = Control();
  std::lock_guard<std::mutex> guard(c.lock);
  c.underway[handle->job].pages = handle->pages;
  return TRUE;
}

BOOL WritePrinter(HANDLE hPrinter, LPVOID pBuf, DWORD cbBuf, LPDWORD pcWritten) {
  PrinterHandle* handle = DocumentHandle(hPrinter);
  if (!handle) return FALSE;
  if (!pcWritten || (!pBuf && cbBuf)) return FailWith(ERROR_INVALID_PARAMETER);
  *pcWritten = 0;
  if (DWORD e = Injected(PlatformCall::kWritePrinter)) return FailWith(e);
  DWORD allowed = 0;
  if (!AllowedBytes(cbBuf, &allowed)) return FailWith(ERROR_WRITE_FAULT);
  const BYTE* bytes = static_cast<const BYTE*>(pBuf);
  // A block of its own goes straight to the file.
  const bool ok = (handle->pending.size() + allowed <= kWriteBlock || FlushPending(handle)) &&
                  (allowed < kWriteBlock || WriteAll(handle->fd, bytes, allowed));
  if (!ok) return FailWith(errno == ENOSPC ? ERROR_DISK_FULL : ERROR_WRITE_FAULT);
  if (allowed < kWriteBlock) {
    if (handle->pending.capacity() < kWriteBlock) handle->pending.reserve(kWriteBlock);
    handle->pending.insert(handle->pending.end(), bytes, bytes + allowed);
  }
  handle->written += allowed;
  *pcWritten = allowed;
  return TRUE;
}

BOOL EndDocPrinter(HANDLE hPrinter) {
  PrinterHandle* handle = DocumentHandle(hPrinter);
  if (!handle) return FALSE;
  if (DWORD e = Injected(PlatformCall::kEndDocPrinter)) {
    CloseDocument(handle);
    DropWorkingFile(handle);
    return FailWith(e);
  }
  // The job's bytes take the output's name only when all of them are on
  // disk: a reader of that name sees the whole job or none of it.
  const bool flushed = FlushPending(handle);
  int failure = flushed ? 0 : errno;
  bool closed = ::close(handle->fd) == 0 && flushed;
  if (!closed && failure == 0) failure = errno;
  handle->fd = -1;
  bool placed = closed && (handle->working_output.empty() ||
                           ::rename(handle->working_output.c_str(), handle->output.c_str()) == 0);
  if (!placed && failure == 0) failure = errno;
  if (placed) {
    handle->working_output.clear();
  } else {
    DropWorkingFile(handle);
  }
  DWORD status = placed ? JOB_STATUS_PRINTED | JOB_STATUS_COMPLETE : JOB_STATUS_ERROR;
  bool recorded = UpdateJob(handle->job, status, handle->pages, handle->written);
  CloseDocument(handle);
  if (!placed) return FailWith(failure == ENOSPC || failure == EDQUOT ? ERROR_DISK_FULL : ERROR_WRITE_FAULT);
  return recorded ? TRUE : FailWith(ERROR_CANTWRITE);
}

BOOL AbortPrinter(HANDLE hPrinter) {
  PrinterHandle* handle = DocumentHandle(hPrinter);
  if (!handle) return FALSE;
  // The job is deleted, and what it wrote with it: nothing reaches its
  // output name, and a file already there keeps what it held.
  DWORD job = handle->job;
  CloseDocument(handle);
  DropWorkingFile(handle);
  Transaction txn(Transaction::Kind::kWrite);
  Statement st(txn, "UPDATE spl_jobs SET status = ? WHERE id = ?");
  st.Bind(1, JOB_STATUS_DELETED).Bind(2, job);
  return st.Run() && txn.Commit() ? TRUE : FailWith(ERROR_CANTWRITE);
}

BOOL GetJobW(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD cbBuf, LPDWORD pcbNeeded) {
  PrinterHandle* handle = Lookup(hPrinter);
  if (!handle) return FALSE;
  if (!pcbNeeded) return FailWith(ERROR_INVALID_PARAMETER);
  if (DWORD e = Injected(PlatformCall::kGetJob)) return FailWith(e);
  if (Level != 1) return FailWith(ERROR_INVALID_LEVEL);
  Transaction txn(Transaction::Kind::kRead);
  if (!txn.Ok()) return FailWith(txn.Error());
  Statement st(txn,
               "SELECT p.name, j.machine, j.user_name, j.document, j.datatype, j.status, j.pages, j.submitted, "
               "(SELECT COUNT(*) FROM spl_jobs k WHERE k.printer = j.printer AND k.id <= j.id) "
               "FROM spl_jobs j JOIN spl_printers p ON p.id = j.printer WHERE j.id = ? AND j.printer = ? "
               "AND (j.status & ?) = 0");
  if (!st.Bind(1, JobId).Bind(2, handle->printer).Bind(3, JOB_STATUS_DELETED).Step())
    return FailWith(ERROR_INVALID_PARAMETER);
  JOB_INFO_1W info{};
  info.JobId = JobId;
  info.Status = static_cast<DWORD>(st.Int(5));
  info.Priority = 1;
  info.Position = static_cast<DWORD>(st.Int(8));
  info.TotalPages = static_cast<DWORD>(st.Int(6));
  {
    // A job of this process under way: the pages it has spooled so far.
    JobControl& c = Control();
    std::lock_guard<std::mutex> guard(c.lock);
    if (auto it = c.underway.find(JobId); it != c.underway.end()) info.TotalPages = it->second.pages;
  }
  info.PagesPrinted = (info.Status & JOB_STATUS_PRINTED) ? info.TotalPages : 0;
  info.Submitted = ToSystemTime(st.Int(7));
  Packer packer;
  std::size_t i = packer.Add(info);
  packer.Text(i, offsetof(JOB_INFO_1W, pPrinterName), st.Text(0));
  packer.Text(i, offsetof(JOB_INFO_1W, pMachineName), st.Text(1));
  packer.Text(i, offsetof(JOB_INFO_1W, pUserName), st.Text(2));
  packer.Text(i, offsetof(JOB_INFO_1W, pDocument), st.Text(3));
  packer.Text(i, offsetof(JOB_INFO_1W, pDatatype), st.Text(4));
  DWORD rc = packer.Write(pJob, cbBuf, pcbNeeded);
  return rc == ERROR_SUCCESS ? TRUE : FailWith(rc);
}

namespace pxl::spooler {

std::u16string LastJobRefusal() {
  JobControl& c = Control();
  std::lock_guard<std::mutex> guard(c.lock);
  return c.refusal;
}

}  // namespace pxl::spooler
