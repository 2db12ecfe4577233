// The printer-level settings record kept in the spooler's printer data:
// installed options, custom paper sizes, the user's identity and flags. A
// stored format: packed, little-endian, fixed offsets.
#pragma once

#include <cstddef>

#include "win/base.h"

// Kept equal to sizeof(PRINTERDATA) by the static_assert below, so any edit that changes the
// packed layout stops the build instead of silently misreading stored records.
inline constexpr WORD PRINTERDATA_SIZE = 1732;
inline constexpr WORD PRINTERDATA_VERSION = 4611;
inline constexpr WORD PRINTERDATA_FORMAT = 0x0301;
// The custom-size arrays below are declared with a literal 5, so changing this constant alone does
// not resize them.
inline constexpr int CUSTOM_SIZE_COUNT = 5;

// dwOptions: bit n is installed option 769+n for bits 0-29, bit 30 is 801 and
// bit 31 is 800. The custom-size arrays are indexed by size number - 1; the
// *Fine arrays hold the same sizes 100 times finer. Reserved fields stay zero.
#pragma pack(push, 1)
struct PRINTERDATA {
  WORD wSize;
  WORD wFormat;
  WORD wVersion;
  WORD wReserved6;
  // Worked example: installed option 772 is bit 3 (mask 0x8), option 800 is bit 31 (0x80000000)
  // and 801 is bit 30 (0x40000000).
  DWORD dwOptions;
  DWORD dwReserved12;
  WORD wAuthSource;
  WORD wHostNameMode;
  // 33 WCHARs are 66 bytes, room for 32 characters and a NUL; 20 + 66 gives the next offset, 86.
  WCHAR szJobUser[33];
  // 86 + 468 = 554, where szModelName starts.
  BYTE abReserved86[468];
  WCHAR szModelName[33];
  BYTE abReserved620[260];
  DWORD bJournal;
  WORD wOptionExtra;
  WORD wPaperDirection;
  WORD wErrorReport;
  WORD wJobAttribute;
  WORD wClientRequest;
  BYTE abReserved894[6];
  WORD wAllGray;
  WCHAR szClientRequest[130];
  WORD wReserved1162;
  DWORD bImageAdapt;
  WORD wFastPrint;
  WORD wOutputHandling;
  DWORD bDocMonitor;
  WORD awCustomWidth[5];
  WORD awCustomLength[5];
  // Five names of 15 WCHARs each (14 characters plus NUL) take 150 bytes: 1196 + 150 = 1346.
  WCHAR aszCustomName[5][15];
  WORD wReserved1346;
  // Held as DWORDs because a WORD size of up to 65,535 times 100 no longer fits in 16 bits; a
  // width of 2100 here is 210,000.
  DWORD adwCustomWidthFine[5];
  DWORD adwCustomLengthFine[5];
  WORD wCustomUnit;
  WORD wReserved1390;
  DWORD bOptionsFromPrinter;
  WCHAR szOptionsAddress[33];
  WCHAR szAltUser[33];
  // The copy written to the printer-data blob has this field blanked; the text is stored protected
  // under its own value and put back on load.
  WCHAR szAltPassword[33];
  WORD wItem1097;
  WCHAR szLoginPassword[33];
  WCHAR szUserPassword[33];
  // 1728 + 4 = 1732, the whole record size.
  DWORD dwReserved1728;
};
#pragma pack(pop)
using PPRINTERDATA = PRINTERDATA*;

static_assert(sizeof(PRINTERDATA) == PRINTERDATA_SIZE);
// With pack(1) there is no padding, so each assertion pins a field to its stored byte offset; a
// field resized without shifting the rest fails here.
static_assert(offsetof(PRINTERDATA, wSize) == 0);
static_assert(offsetof(PRINTERDATA, wFormat) == 2);
static_assert(offsetof(PRINTERDATA, wVersion) == 4);
static_assert(offsetof(PRINTERDATA, wReserved6) == 6);
static_assert(offsetof(PRINTERDATA, dwOptions) == 8);
static_assert(offsetof(PRINTERDATA, dwReserved12) == 12);
static_assert(offsetof(PRINTERDATA, wAuthSource) == 16);
static_assert(offsetof(PRINTERDATA, wHostNameMode) == 18);
static_assert(offsetof(PRINTERDATA, szJobUser) == 20);
static_assert(offsetof(PRINTERDATA, abReserved86) == 86);
static_assert(offsetof(PRINTERDATA, szModelName) == 554);
static_assert(offsetof(PRINTERDATA, abReserved620) == 620);
static_assert(offsetof(PRINTERDATA, bJournal) == 880);
static_assert(offsetof(PRINTERDATA, wOptionExtra) == 884);
static_assert(offsetof(PRINTERDATA, wPaperDirection) == 886);
static_assert(offsetof(PRINTERDATA, wErrorReport) == 888);
static_assert(offsetof(PRINTERDATA, wJobAttribute) == 890);
static_assert(offsetof(PRINTERDATA, wClientRequest) == 892);
static_assert(offsetof(PRINTERDATA, abReserved894) == 894);
static_assert(offsetof(PRINTERDATA, wAllGray) == 900);
static_assert(offsetof(PRINTERDATA, szClientRequest) == 902);
static_assert(offsetof(PRINTERDATA, wReserved1162) == 1162);
static_assert(offsetof(PRINTERDATA, bImageAdapt) == 1164);
static_assert(offsetof(PRINTERDATA, wFastPrint) == 1168);
static_assert(offsetof(PRINTERDATA, wOutputHandling) == 1170);
static_assert(offsetof(PRINTERDATA, bDocMonitor) == 1172);
static_assert(offsetof(PRINTERDATA, awCustomWidth) == 1176);
static_assert(offsetof(PRINTERDATA, awCustomLength) == 1186);
static_assert(offsetof(PRINTERDATA, aszCustomName) == 1196);
static_assert(offsetof(PRINTERDATA, wReserved1346) == 1346);
static_assert(offsetof(PRINTERDATA, adwCustomWidthFine) == 1348);
static_assert(offsetof(PRINTERDATA, adwCustomLengthFine) == 1368);
static_assert(offsetof(PRINTERDATA, wCustomUnit) == 1388);
static_assert(offsetof(PRINTERDATA, wReserved1390) == 1390);
static_assert(offsetof(PRINTERDATA, bOptionsFromPrinter) == 1392);
static_assert(offsetof(PRINTERDATA, szOptionsAddress) == 1396);
static_assert(offsetof(PRINTERDATA, szAltUser) == 1462);
static_assert(offsetof(PRINTERDATA, szAltPassword) == 1528);
static_assert(offsetof(PRINTERDATA, wItem1097) == 1594);
static_assert(offsetof(PRINTERDATA, szLoginPassword) == 1596);
static_assert(offsetof(PRINTERDATA, szUserPassword) == 1662);
static_assert(offsetof(PRINTERDATA, dwReserved1728) == 1728);
