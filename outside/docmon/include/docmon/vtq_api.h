// The document-monitor client's interface: the entry points a driver binds
// by name, and the job records it hands over. The records keep a fixed byte
// layout (little-endian, no padding) so that a 32-bit and a 64-bit side read
// them alike.
//
// Pointer fields. The interface was laid out with 4-byte pointers to the
// first destination entry. On this platform a pointer does not fit four
// bytes, so those fields hold the entry's byte offset from the start of the
// record instead: VTQJOBDATA::dwFirstDestination is 600 (the entries follow
// the record directly) and VTQJOBDATA_V1::dwFirstDestination is 532. A
// client reads the entries at record + offset and refuses a record whose
// offset does not point just behind it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "win/base.h"

// Identifier buffers handed to VtqCreateClientId and VtqCreateJobId: the
// caller passes at least this many bytes, zeroed; the client writes a
// NUL-terminated text and never more than this many bytes.
inline constexpr size_t VTQ_ID_BUFFER_BYTES = 256;

// The job record of the current interface (VtqSetVtqDataEx), followed
// directly by cDestinations entries.
struct VTQJOBDATA {
  uint32_t cbSize;              // 600
  uint32_t cDestinations;
  uint32_t dwStyle;
  uint32_t dwParam;
  char szPortName[260];
  char szPrinterName[256];
  char szUserName[64];
  uint32_t dwFirstDestination;  // byte offset of the first entry from the record's start
};
static_assert(sizeof(VTQJOBDATA) == 600);
static_assert(offsetof(VTQJOBDATA, szPortName) == 16 && offsetof(VTQJOBDATA, szPrinterName) == 276 &&
              offsetof(VTQJOBDATA, szUserName) == 532 && offsetof(VTQJOBDATA, dwFirstDestination) == 596);

struct VTQDESTINATION {
  uint32_t cbSize;  // 812
  uint32_t dwKind;
  uint32_t dwSubmitted;  // seconds since 1970-01-01 UTC
  char szPortName[260];
  char szJobId[64];
  char szDocName[260];
  char szReserved1[32];
  char szReserved2[32];
  uint32_t dwReserved1;
  uint32_t dwReserved2;
  char szReserved3[64];
  char szTrayName[80];
};
static_assert(sizeof(VTQDESTINATION) == 812);
static_assert(offsetof(VTQDESTINATION, szPortName) == 12 && offsetof(VTQDESTINATION, szJobId) == 272 &&
              offsetof(VTQDESTINATION, szDocName) == 336 && offsetof(VTQDESTINATION, szReserved1) == 596 &&
              offsetof(VTQDESTINATION, szReserved2) == 628 && offsetof(VTQDESTINATION, dwReserved1) == 660 &&
              offsetof(VTQDESTINATION, szReserved3) == 668 && offsetof(VTQDESTINATION, szTrayName) == 732);

// The older job record (VtqSetVtqData): a header of 532 bytes followed by
// cDestinations entries of 660.
struct VTQJOBDATA_V1 {
  uint32_t cDestinations;
  uint32_t dwStyle;
  uint32_t dwParam;
  char szPortName[260];
  char szPrinterName[256];
  uint32_t dwFirstDestination;  // byte offset of the first entry from the block's start
};
static_assert(sizeof(VTQJOBDATA_V1) == 532);
static_assert(offsetof(VTQJOBDATA_V1, szPortName) == 12 && offsetof(VTQJOBDATA_V1, szPrinterName) == 272 &&
              offsetof(VTQJOBDATA_V1, dwFirstDestination) == 528);

struct VTQDESTINATION_V1 {
  uint32_t cbSize;  // 660
  uint32_t dwKind;
  uint32_t dwSubmitted;
  char szPortName[260];
  char szJobId[64];
  char szDocName[260];
  char szReserved1[32];
  char szReserved2[32];
};
static_assert(sizeof(VTQDESTINATION_V1) == 660);
static_assert(offsetof(VTQDESTINATION_V1, szJobId) == 272 && offsetof(VTQDESTINATION_V1, szDocName) == 336);

// The entry points, in the order a driver binds them. 1-14 every client
// exports; 15-17 are optional.
inline constexpr int VTQ_ENTRY_COUNT = 17;
inline constexpr int VTQ_REQUIRED_ENTRY_COUNT = 14;
inline constexpr const char* VTQ_ENTRY_NAMES[VTQ_ENTRY_COUNT] = {
    "VtqSetGroupStyle",      "VtqCreateJobId",          "VtqSetJobId",
    "VtqUnInitializeWendle", "VtqInitializeWendle",     "VtqSetDestinationCount",
    "VtqSetPortName",        "VtqSetFriendlyName",      "VtqSetParamStyle",
    "VtqCreateClientId",     "VtqExecWendle",           "VtqExecWendlePreferences",
    "VtqSetJobDestinations", "VtqSetVtqData",           "VtqExecWendleWithStatus",
    "VtqExecWendlePreferencesWithStatus", "VtqSetVtqDataEx"};

// A job record with its one destination, as one block.
struct VTQJOBRECORD {
  VTQJOBDATA job;
  VTQDESTINATION destination;
};
static_assert(sizeof(VTQJOBRECORD) == 600 + 812);

extern "C" {
using PFN_VtqSetGroupStyle = BOOL (*)(HANDLE session, DWORD style);
using PFN_VtqCreateJobId = BOOL (*)(HANDLE session, LPSTR buffer);
using PFN_VtqSetJobId = BOOL (*)(HANDLE session, LPCSTR jobId);
using PFN_VtqUnInitializeWendle = BOOL (*)(HANDLE session);
using PFN_VtqInitializeWendle = HANDLE (*)(DWORD argument);
using PFN_VtqSetDestinationCount = BOOL (*)(HANDLE session, DWORD count);
using PFN_VtqSetPortName = BOOL (*)(HANDLE session, LPCSTR port);
using PFN_VtqSetFriendlyName = BOOL (*)(HANDLE session, LPCSTR name);
using PFN_VtqSetParamStyle = BOOL (*)(HANDLE session, DWORD style);
using PFN_VtqCreateClientId = BOOL (*)(HANDLE session, LPSTR buffer);
using PFN_VtqExecWendle = BOOL (*)(HANDLE session);
using PFN_VtqExecWendlePreferences = BOOL (*)(HANDLE session);
using PFN_VtqSetJobDestinations = BOOL (*)(HANDLE session, const VTQDESTINATION* entries, DWORD count);
using PFN_VtqSetVtqData = BOOL (*)(HANDLE session, const VTQJOBDATA_V1* record);
using PFN_VtqExecWendleWithStatus = BOOL (*)(HANDLE session, DWORD* status);
using PFN_VtqExecWendlePreferencesWithStatus = BOOL (*)(HANDLE session, DWORD* status);
using PFN_VtqSetVtqDataEx = BOOL (*)(HANDLE session, const VTQJOBDATA* record);
}
