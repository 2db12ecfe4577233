// The facts of a model, kept by its bytes: a MODELDB opened on a file that
// holds the same bytes as one opened before finds the answers worked out
// for that one. The few models last asked about are kept; a model is given
// facts when it is loaded a second time or a load of it has been asked
// many questions, so that a model opened once for a few questions (a
// damaged file checked, a sweep over damaged copies) pays nothing for them.
#include "modeldb_facts.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string_view>
#include <utility>

#include "modeldb_index.h"
#include "modeldb_memory.h"

namespace modeldb {

namespace {

bool Same(const std::vector<BYTE>& kept, const MODELFILE* file) {
  const DWORD size = file->loaded ? file->size : 0;
  return kept.size() == size && (size == 0 || std::memcmp(kept.data(), file->buffer, size) == 0);
}

std::vector<BYTE> BytesOf(const MODELFILE* file) {
  if (!file->loaded || file->size == 0) return {};
  return std::vector<BYTE>(file->buffer, file->buffer + file->size);
}

// The models last asked about, the newest first, and the keys of the
// models last seen once.
constexpr std::size_t kModelsKept = 4;
constexpr std::size_t kSeenKept = 8;
// The questions a load of a model seen once is asked before it has facts.
constexpr unsigned kAskedBeforeFacts = 4096;
struct Kept {
  std::mutex lock;
  std::vector<std::shared_ptr<Facts>> models;
  std::vector<unsigned long long> seen;
};

unsigned long long KeyOf(const MODELFILE* file) {
  if (!file->loaded || file->size == 0) return 0;
  return std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(file->buffer), file->size));
}
Kept& KeptModels() {
  static Kept kept;
  return kept;
}

// The facts of the model kept; else new ones when the model was seen
// before or `make` says so, else none (the model is then seen once).
std::shared_ptr<Facts> FindOrMake(const MODELFILE* named, const MODELFILE* linked, bool make) {
  Kept& kept = KeptModels();
  std::lock_guard guard(kept.lock);
  for (std::size_t i = 0; i < kept.models.size(); ++i) {
    if (!kept.models[i]->Holds(named, linked)) continue;
    std::shared_ptr<Facts> found = kept.models[i];
    kept.models.erase(kept.models.begin() + static_cast<std::ptrdiff_t>(i));
    kept.models.insert(kept.models.begin(), found);
    return found;
  }
  const unsigned long long key = KeyOf(named) * 31 + KeyOf(linked);
  auto seen = std::find(kept.seen.begin(), kept.seen.end(), key);
  if (seen != kept.seen.end()) {
    kept.seen.erase(seen);
  } else if (!make) {
    kept.seen.insert(kept.seen.begin(), key);
    if (kept.seen.size() > kSeenKept) kept.seen.pop_back();
    return nullptr;
  }
  auto made = std::make_shared<Facts>(BytesOf(named), BytesOf(linked));
  kept.models.insert(kept.models.begin(), made);
  if (kept.models.size() > kModelsKept) kept.models.pop_back();
  return made;
}

}  // namespace

Facts::Facts(std::vector<BYTE> named, std::vector<BYTE> linked) : named_(std::move(named)), linked_(std::move(linked)) {}

bool Facts::Holds(const MODELFILE* named, const MODELFILE* linked) const {
  return Same(named_, named) && Same(linked_, linked);
}

std::shared_ptr<Facts> FactsOf(MODELFILE* named, MODELFILE* linked) {
  if (named == nullptr || linked == nullptr || !named->loaded) return nullptr;
  MODELINDEX* index = named->index;
  if (index == nullptr) return nullptr;
  if (linked->loaded && linked->index == nullptr) return nullptr;  // a linked file filled by hand
  const unsigned long long linked_load = linked->loaded ? linked->index->serial : 0;
  std::lock_guard guard(index->lock);
  const bool fresh = !index->factsChecked || index->factsLinked != linked_load;
  if (fresh) index->factsAsked = 0;
  if (fresh || (index->facts == nullptr && ++index->factsAsked == kAskedBeforeFacts)) {
    index->facts = nullptr;
    try {
      index->facts = FindOrMake(named, linked, !fresh);
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
    index->factsChecked = true;
    index->factsLinked = linked_load;
  }
  return index->facts;
}

StoredFact StoredFactOf(const MODELVALUE& value) {
  StoredFact fact;
  fact.type = value.type;
  fact.size = value.size;
  fact.present = value.data != nullptr;
  if (fact.present) fact.bytes.assign(value.data, value.data + value.size);
  // A value the file cuts short of a whole character still ends in zeros.
  fact.bytes.resize(fact.bytes.size() + 2 + (value.size & 1), 0);
  return fact;
}

MODELVALUE ValueOf(const StoredFact& fact) {
  MODELVALUE v{};
  v.type = fact.type;
  v.size = fact.size;
  v.data = fact.present ? const_cast<BYTE*>(fact.bytes.data()) : nullptr;
  return v;
}

BYTE* BlockOf(const StoredFact& fact) {
  if (!fact.present) return nullptr;
  auto* block = static_cast<BYTE*>(Alloc(fact.bytes.size()));
  if (block != nullptr) std::memcpy(block, fact.bytes.data(), fact.bytes.size());
  return block;
}

}  // namespace modeldb
