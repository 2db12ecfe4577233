// Temporary spool files: the reorder file with its page table, the page
// store of the imposition and colour code, and the files themselves. They
// hold a job's pages (never its PJL header, which carries passwords: the
// bytes before the first page go straight to the spooler), so they are
// created exclusively, owner-only, under unique names, and removed on every
// path; those of a killed job go when the next job starts.
#pragma once

#include "win/base.h"

struct PDEV;

inline constexpr DWORD TEMPSPOOL_NAME_CHARS = 260;
inline constexpr DWORD TEMPSPOOL_PENDING_BYTES = 64 * 1024;

// One temp spool file (global memory). The stream arrives a few bytes at a
// time, so writes that continue one another wait in `pending` and reach the
// file together: before any read, before a write elsewhere, and at the end.
struct TEMPSPOOL {
  HANDLE hFile;
  WCHAR wszName[TEMPSPOOL_NAME_CHARS];
  ULONGLONG ullPendingOffset;
  DWORD cbPending;
  BYTE pending[TEMPSPOOL_PENDING_BYTES];
};

// A page table row. Reorder file: where a page starts and its kind
// (PAGE_BACK_SIDE, PAGE_SEPARATOR). Page store: start and end of a stored
// page. Offsets are 64-bit: the files are private and may pass 4 GiB.
struct PAGEENTRY {
  ULONGLONG offset;
  ULONGLONG value;
};

inline constexpr ULONGLONG PAGE_BACK_SIDE = 1;  // the back side of a duplex sheet
inline constexpr ULONGLONG PAGE_SEPARATOR = 2;  // the job's separator sheet

inline constexpr DWORD PAGETABLE_FIRST_CAPACITY = 512;

struct REORDERSTATE {
  BOOL bReverse;
  BOOL bCollate;
  BOOL bRepeat;
  TEMPSPOOL* pFile;  // null when the job is not recorded
  ULONGLONG ullOffset;
  PAGEENTRY* pEntries;
  DWORD cCapacity;
  DWORD cEntries;
};

struct PAGESTORE {
  TEMPSPOOL* pFile;
  ULONGLONG ullOffset;
  PAGEENTRY* pEntries;
  DWORD cCapacity;
  DWORD iPage;
  BOOL bActive;
};

BOOL OpenReorderSpool(PDEV* pdev);
void CloseReorderSpool(PDEV* pdev);
BOOL RecordReorderPage(PDEV* pdev, BOOL backSide);
// Records where the job's separator sheet starts. Only a page recorded so
// is ever replayed as the separator; without one every page is a page.
BOOL RecordSeparatorPage(PDEV* pdev);
BOOL ReplayReorderedPages(PDEV* pdev);

BOOL OpenPageStore(PDEV* pdev);
BOOL ClosePageStore(PDEV* pdev);
BOOL BeginStoredPage(PDEV* pdev, DWORD index);
BOOL EndStoredPage(PDEV* pdev);
BOOL ReplayStoredPage(PDEV* pdev, DWORD index);

// Adapters for the page and imposition code: 0 success, -1 failure.
int xl_OpenPageStore(PDEV* pdev);
int xl_ClosePageStore(PDEV* pdev);
int xl_BeginStoredPage(PDEV* pdev, DWORD index);
int xl_EndStoredPage(PDEV* pdev);
int xl_ReplayStoredPage(PDEV* pdev, DWORD index);
int xl_RecordReorderPage(PDEV* pdev, BOOL backSide);
int xl_ResetPageGState(PDEV* pdev);

TEMPSPOOL* CreateTempSpool();
BOOL DeleteTempSpool(TEMPSPOOL* spool);
LONG ReadTempSpool(TEMPSPOOL* spool, ULONGLONG offset, void* buffer, DWORD count);
LONG WriteTempSpool(TEMPSPOOL* spool, ULONGLONG offset, const void* buffer, DWORD count);
// Puts the waiting bytes into the file; false when the disk refuses them
// and the user gives up.
bool FlushTempSpool(TEMPSPOOL* spool);
// A name of this process's own in the temp folder, "~QZ", the process id
// and a number in eight hexadecimal digits each, ".TMP"; 0 when there is no
// temp folder. The caller makes the file, exclusively.
BOOL MakeTempSpoolName(WCHAR name[TEMPSPOOL_NAME_CHARS]);
// Removes the temp spool files of processes that have ended (a job killed
// before its end): names of the form above only, never another file.
void RemoveStaleTempSpools();

// Asks whether to retry a write the disk refused, naming the folder that is
// full; IDOK means retry.
int ShowSpoolWriteError(LPCWSTR folder);
int ShowProfileWarning(LPCWSTR profile);

