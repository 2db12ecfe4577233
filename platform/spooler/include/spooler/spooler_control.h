// What tests and tools need of the spooler stand-in beyond its Windows
// calls: where a job's output went, who owns new jobs, and writes told to
// fail or to stop short.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "win/base.h"
#include "win/devmode.h"

namespace pxl::spooler {

// The output file of a job: the file its StartDocPrinterW named
// (DOC_INFO_1W pOutputFile), else <state>/jobs/job-<id>.prn. Empty for an
// unknown job. A job's bytes reach that name only when EndDocPrinter ends
// it well; until then they are in a file of its own beside it, which an
// aborted or failed job removes, leaving what was at the name untouched.
std::string JobOutputPath(DWORD job_id);
// Where a job of this process writes its bytes while it runs; once it has
// ended, its output file.
std::string JobWorkingPath(DWORD job_id);
// Bytes WritePrinter took for the document of a printer handle that are
// not in its working file yet: a job collects small writes and puts them
// into the file in larger blocks, at the latest when a page or the document
// ends. 0 for a handle without a document.
std::size_t JobBytesCollected(HANDLE printer);
// The output file of the newest job of the state folder (any process).
std::string LastJobOutputPath();

// The owner recorded in new jobs (JOB_INFO_1W pUserName); without a
// setting, the login name of the process. An empty name records a job
// without an owner, which GetJobW reports as kNoJobOwner, as the spooler
// does for a job it cannot attribute.
void SetJobOwnerName(std::optional<std::u16string> owner);
inline constexpr char16_t kNoJobOwner[] = u"UNKNOWN";

// After `bytes` more bytes were written by WritePrinter in this process,
// writes fail (FALSE, ERROR_WRITE_FAULT) or, with `short_write`, succeed with
// fewer bytes than asked (the rest dropped). Cleared by ClearWriteLimit.
void SetWriteLimit(std::uint64_t bytes, bool short_write);
void ClearWriteLimit();

// The job check the spooler makes before it prints a job: the driver's
// DevQueryPrintEx on the job's DEVMODE. False with the driver's message when
// the printer cannot print it; a driver without the check takes every job.
// StartDocPrinterW makes it with the handle's DEVMODE (OpenPrinterW's or
// ResetPrinterW's) and refuses a job that fails it (ERROR_INVALID_DATA),
// keeping the message for LastJobRefusal.
bool CheckJob(HANDLE printer, const DEVMODEW* devmode, std::u16string* message);
std::u16string LastJobRefusal();

// Printer handles opened in this process and not yet closed.
std::size_t OpenPrinterHandles();

}  // namespace pxl::spooler
