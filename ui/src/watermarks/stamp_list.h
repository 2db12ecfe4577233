// The sheet's list of stored watermarks: at most 20 records, each with its
// number, kept in the order of their texts (in the ANSI code page, byte by
// byte, as strcmp compares); equal texts keep the order they came in.
#pragma once

#include "watermarks/stamp_record.h"

inline constexpr int STAMPLIST_MAX = 20;

struct STAMPNODE {
  DWORD size;  // of the record: 304
  STAMPRECORD* record;  // the node's own copy
  STAMPNODE* next;
  STAMPNODE* prev;
};
struct STAMPLIST {
  STAMPNODE* first;
  STAMPNODE* last;
};

// An empty list, or null when memory runs out.
STAMPLIST* CreateStampList();
void FreeStampList(STAMPLIST* list);

// Inserts a copy before the first record whose text sorts after it; the new
// record's position, or -1 (a full list, no memory).
int InsertStampSorted(STAMPLIST* list, const STAMPRECORD* record);
// Removes the record with that number; FALSE when there is none.
BOOL DeleteStampByNumber(STAMPLIST* list, WORD number);
// The smallest number 1-20 no record carries; -1 when all are taken.
int LowestFreeStampNumber(const STAMPLIST* list);
int StampCount(const STAMPLIST* list);
// The record at a position, or null.
const STAMPRECORD* StampAt(const STAMPLIST* list, int position);
