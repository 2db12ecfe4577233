// Global memory: fixed blocks (the handle is the pointer) and moveable blocks
// (a handle that must be locked to reach the memory). Every block and every
// outstanding lock is counted, and a test can make an allocation fail.
#pragma once

#include "win/base.h"
#include "win/memory.h"

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
HGLOBAL GlobalReAlloc(HGLOBAL mem, SIZE_T bytes, UINT flags);
LPVOID GlobalLock(HGLOBAL mem);
// TRUE while the block stays locked; FALSE when this call unlocked it (last
// error NO_ERROR) or it was not locked (ERROR_NOT_LOCKED).
BOOL GlobalUnlock(HGLOBAL mem);
// NULL on success, the handle when it is not a live block.
HGLOBAL GlobalFree(HGLOBAL mem);
SIZE_T GlobalSize(HGLOBAL mem);
UINT GlobalFlags(HGLOBAL mem);
HGLOBAL GlobalHandle(LPCVOID mem);

namespace pxl {
// Live global blocks and outstanding locks of moveable blocks, process-wide.
long GlobalBlocksLive();
long GlobalLocksHeld();
// The allocation (GlobalAlloc or a growing GlobalReAlloc) that comes after
// `skip` successful ones fails with ERROR_NOT_ENOUGH_MEMORY, once.
void FailNextGlobalAlloc(unsigned skip = 0);
// Cancels a pending failure.
void ClearGlobalAllocFailure();
}  // namespace pxl
