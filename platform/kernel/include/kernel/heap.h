// Private heaps: HeapCreate and friends, with live counters per heap and
// for the whole process so that tests can prove a component frees what it
// allocates, and fault hooks that make the next creation or allocation fail.
#pragma once

#include <cstddef>

#include "win/base.h"

inline constexpr DWORD HEAP_NO_SERIALIZE = 0x00000001;
inline constexpr DWORD HEAP_GENERATE_EXCEPTIONS = 0x00000004;
inline constexpr DWORD HEAP_ZERO_MEMORY = 0x00000008;
inline constexpr DWORD HEAP_REALLOC_IN_PLACE_ONLY = 0x00000010;

// A maximum size of 0 makes a growable heap; otherwise allocations that
// would take the heap's blocks beyond it fail.
HANDLE HeapCreate(DWORD flOptions, SIZE_T dwInitialSize, SIZE_T dwMaximumSize);
// Frees every block still in the heap, then the heap.
BOOL HeapDestroy(HANDLE hHeap);
LPVOID HeapAlloc(HANDLE hHeap, DWORD dwFlags, SIZE_T dwBytes);
LPVOID HeapReAlloc(HANDLE hHeap, DWORD dwFlags, LPVOID lpMem, SIZE_T dwBytes);
BOOL HeapFree(HANDLE hHeap, DWORD dwFlags, LPVOID lpMem);
// The size of a block, or (SIZE_T)-1 for a pointer the heap does not own.
SIZE_T HeapSize(HANDLE hHeap, DWORD dwFlags, LPCVOID lpMem);
// The process heap; never destroyed.
HANDLE GetProcessHeap();

namespace pxl::heap {

struct Stats {
  std::size_t heaps;   // heaps alive, the process heap not counted
  std::size_t blocks;  // blocks alive in all heaps
  std::size_t bytes;   // bytes of those blocks
  // Blocks that were still allocated when their heap was destroyed, since
  // the last ResetStats.
  std::size_t blocks_left_at_destroy;
};
Stats GetStats();
void ResetStats();

// Blocks and bytes alive in one heap; 0 for an unknown handle.
std::size_t LiveBlocks(HANDLE heap);
std::size_t LiveBytes(HANDLE heap);

// The allocation (HeapAlloc or a growing HeapReAlloc) that comes after
// `skip` successful ones fails once.
void FailAllocation(unsigned skip = 0);
// The next HeapCreate fails once.
void FailNextCreate();
// Drops pending faults.
void ClearFaults();

// Called with every block of a private heap just before its memory is given
// back (HeapFree, HeapDestroy), so that a test can see what a component
// leaves in memory it frees; null stops it.
using FreeObserver = void (*)(const void* block, std::size_t bytes);
void SetFreeObserver(FreeObserver observer);

}  // namespace pxl::heap
