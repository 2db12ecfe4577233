// The controls and fixed answers of the test driver library.
#pragma once

#include "win/ddi.h"

inline constexpr LONG kFakeWidth = 4800;
inline constexpr LONG kFakeHeight = 6600;
inline constexpr FLONG kFakeHooks = 0x24EB;
inline constexpr int kFakeResourceType = 256;

// Ways the driver's function table can be spoilt.
inline constexpr int kFakeTableWhole = 0;
inline constexpr int kFakeTableNoEnablePDEV = 1;
inline constexpr int kFakeTableDuplicateRow = 2;
inline constexpr int kFakeTableIndexOutOfRange = 3;
inline constexpr int kFakeTableEmptyRow = 4;

extern "C" {
// The calls received since the last reset, separated by spaces.
using FakeLogFn = const char* (*)();
using FakeNoteFn = void (*)(const char*);
using FakeResetFn = void (*)();
using FakeFailFn = void (*)(const char*);
using FakeTableFn = void (*)(int);
using FakeVersionFn = void (*)(ULONG);
using FakeUserModeFn = void (*)(DWORD);
using FakeAttachedFn = int (*)();
}
