// The sorted list of watermarks.
#include "watermarks/stamp_list.h"

#include <new>

// The list starts with both ends null. The nothrow form of new gives null instead of throwing when
// memory runs out.
STAMPLIST* CreateStampList() { return new (std::nothrow) STAMPLIST{nullptr, nullptr}; }

void FreeStampList(STAMPLIST* list) {
  if (list == nullptr) return;
  // Each node owns its record copy, so both are deleted, and then the list head. The next link is
  // read before the node is freed because it cannot be read afterwards. A null list is ignored.
  for (STAMPNODE* n = list->first; n != nullptr;) {
    STAMPNODE* next = n->next;
    delete n->record;
    delete n;
    n = next;
  }
  delete list;
}

// Counting walks the whole chain, so it costs one step per node. A null list counts 0.
int StampCount(const STAMPLIST* list) {
  int count = 0;
  for (const STAMPNODE* n = list != nullptr ? list->first : nullptr; n != nullptr; n = n->next) ++count;
  return count;
}

// Positions count from 0 at the first node. A negative position, or one at or past the count,
// gives null.
const STAMPRECORD* StampAt(const STAMPLIST* list, int position) {
  int at = 0;
  for (const STAMPNODE* n = list != nullptr ? list->first : nullptr; n != nullptr; n = n->next, ++at)
    if (at == position) return n->record;
  return nullptr;
}

int InsertStampSorted(STAMPLIST* list, const STAMPRECORD* record) {
  // The count check keeps the list at STAMPLIST_MAX records or fewer. The list stores its own
  // copy, so the caller keeps ownership of `record`.
  if (list == nullptr || record == nullptr || StampCount(list) >= STAMPLIST_MAX) return -1;
  auto* copy = new (std::nothrow) STAMPRECORD(*record);
  auto* node = copy != nullptr ? new (std::nothrow) STAMPNODE{sizeof(STAMPRECORD), copy, nullptr, nullptr} : nullptr;
  // When the node cannot be allocated, the copy made for it is freed (delete of a null copy does
  // nothing).
  if (node == nullptr) {
    delete copy;
    return -1;
  }
  // Every entry is in range, wherever it came from (the store, the
  // resource library's defaults, the page).
  BringStampIntoRange(copy);
  const std::string key = StampSortKey(*copy);
  // The walk passes every record whose key is less than or equal to the new key, so a new record
  // goes after those with the same text. Example: keys A, B, B plus a new B gives position 3.
  int position = 0;
  STAMPNODE* before = list->first;
  while (before != nullptr && StampSortKey(*before->record) <= key) {
    before = before->next;
    ++position;
  }
  // The node takes the place just before `before`, or after the old last node when appending. Its
  // neighbours, or the list's ends, are then pointed at it.
  node->next = before;
  node->prev = before != nullptr ? before->prev : list->last;
  if (node->prev != nullptr) node->prev->next = node;
  else list->first = node;
  if (before != nullptr) before->prev = node;
  else list->last = node;
  return position;
}

BOOL DeleteStampByNumber(STAMPLIST* list, WORD number) {
  // Only the first record carrying the number is unlinked and freed.
  for (STAMPNODE* n = list != nullptr ? list->first : nullptr; n != nullptr; n = n->next) {
    if (n->record->number != number) continue;
    if (n->prev != nullptr) n->prev->next = n->next;
    else list->first = n->next;
    if (n->next != nullptr) n->next->prev = n->prev;
    else list->last = n->prev;
    delete n->record;
    delete n;
    return TRUE;
  }
  return FALSE;
}

int LowestFreeStampNumber(const STAMPLIST* list) {
  // `taken` is indexed by the numbers 1 to STAMPLIST_MAX, and slot 0 is not used. Records with a
  // number outside that range are ignored.
  bool taken[STAMPLIST_MAX + 1] = {};
  int seen = 0;
  // `seen` stops the walk after STAMPLIST_MAX nodes.
  for (const STAMPNODE* n = list != nullptr ? list->first : nullptr; n != nullptr && seen < STAMPLIST_MAX;
       n = n->next, ++seen)
    if (n->record->number >= 1 && n->record->number <= STAMPLIST_MAX) taken[n->record->number] = true;
  // Example: with numbers 1, 2 and 4 taken, the result is 3.
  for (int number = 1; number <= STAMPLIST_MAX; ++number)
    if (!taken[number]) return number;
  return -1;
}
