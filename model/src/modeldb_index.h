// What the reader keeps beside a file it loaded (MODELFILE::index): the
// sorted identifiers of each section of its directory and, for a named
// file, the facts of its model. Copies of the file share it, so it is kept
// under its own lock.
#pragma once

#include <iterator>
#include <memory>
#include <mutex>
#include <vector>

#include "model/modeldb.h"
#include "modeldb_format.h"

namespace modeldb {
class Facts;
}

// Every look-up of a record by its identifier runs through a section of a
// directory: each section's whole entries ({u8 selector, u16 identifier,
// u32 offset}) are sorted by identifier once, at the first look-up in it,
// so that a look-up takes a binary search instead of a scan of the section.
// The first of entries with the same identifier is the one found, as the
// scan in section order found it.
struct MODELINDEX {
  std::mutex lock;
  struct Section {
    bool made = false;
    DWORD start = 0;  // the first entry's offset in the file
    DWORD count = 0;  // whole entries
    std::vector<unsigned long long> ids;  // identifier << 32 | entry number, sorted
  };
  Section sections[std::size(modeldb::kSectionKinds)];
  // A number no other load has had.
  unsigned long long serial = 0;
  // For a named file: whether its facts were looked for, with the linked
  // file of which load (0: none loaded), and the facts found (none for a
  // model loaded once).
  bool factsChecked = false;
  unsigned long long factsLinked = 0;
  unsigned factsAsked = 0;  // questions since, while it has none
  std::shared_ptr<modeldb::Facts> facts;
};

