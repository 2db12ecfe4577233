// Answers of the item queries that depend on nothing but the bytes of the
// two model files: each is worked out once per model and kept, and every
// MODELDB opened on the same bytes finds them again. A sheet, a job check
// and each PDEV open the printer's model afresh and ask the same few
// hundred items (the defaults of every item, whether a value is one of an
// item's choices); without them each asking decodes the same records again.
//
// An answer is kept only when it is the model's own: one that failed for
// lack of memory is worked out again at the next asking.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/modeldb.h"

namespace modeldb {

// A value of an option as the file stores it (a bool as its 4-byte BOOL),
// followed by the zeros the decoder puts behind a value.
struct StoredFact {
  BYTE type = 0;
  WORD size = 0;
  bool present = false;  // false: the option has no value bytes
  std::vector<BYTE> bytes;
};

// ReadItemModelDefault.
struct DefaultFact {
  WORD status = MODEL_OK;
  StoredFact value;
};

// PeekFeatureRecord.
struct FeatureFact {
  bool found = false;
  BYTE list_kind = 0;
  WORD count = 0;
};

// ReadFeatureOptionValue: the record of option n of an item's feature (or
// the tray, bin or paper record n) as that query reads it.
struct OptionFact {
  WORD status = MODEL_OK;  // of reading the record
  bool has_text = false;
  std::u16string text;
  bool is_option = false;  // an option record, else a tray, bin or paper
  bool fits = false;       // the option's value type is the item's
  StoredFact value;        // an option's value
  WORD id = 0;             // a tray's, bin's or paper's identifier
};

// The option values that FindOptionInPlace compares a value with, in the
// feature's order; status is not MODEL_OK when the feature cannot be read.
struct ChoicesFact {
  WORD status = MODEL_OK;
  std::vector<StoredFact> values;
};

// The paper record an item's option with a value refers to (PaperForValue),
// as the paper queries read it.
struct PaperFact {
  WORD status = MODEL_OK;
  MODELPAIR size{};
  MODELPAIR imageable{};
  bool has_text = false;
  std::u16string text;
};

class Facts {
 public:
  Facts(std::vector<BYTE> named, std::vector<BYTE> linked);
  // Whether the two files hold the bytes these facts were made from.
  bool Holds(const MODELFILE* named, const MODELFILE* linked) const;

  // Runs `use` on the kept answer under the facts' lock: false when there
  // is none. `use` must not ask the facts again.
  template <typename Map, typename Fn>
  bool Use(Map Facts::*map, const typename Map::key_type& key, Fn use) {
    std::lock_guard guard(lock_);
    const Map& answers = this->*map;
    auto found = answers.find(key);
    if (found == answers.end()) return false;
    use(found->second);
    return true;
  }
  // Keeps an answer (nothing, without memory for it, or when the map holds
  // `most` answers already).
  template <typename Map>
  void Keep(Map Facts::*map, const typename Map::key_type& key, const typename Map::mapped_type& fact,
            std::size_t most = static_cast<std::size_t>(-1)) {
    std::lock_guard guard(lock_);
    if ((this->*map).size() >= most) return;
    try {
      (this->*map).emplace(key, fact);
    } catch (const std::bad_alloc&) {
    }
  }

  std::unordered_map<DWORD, DefaultFact> defaults;  // item, and for item 8 the country << 16
  std::unordered_map<WORD, FeatureFact> features;
  std::unordered_map<DWORD, OptionFact> options;  // item << 16 | n
  std::unordered_map<WORD, ChoicesFact> choices;
  std::unordered_map<unsigned long long, PaperFact> papers;  // item << 32 | the value's compared bits
  // Whether the model's choices hold a number of an item the model
  // describes (IsItemInChoices): item << 48 | type << 32 | the value's 32
  // bits. Values come from settings of any origin, so only the first
  // kMostJudged are kept.
  static constexpr std::size_t kMostJudged = 16384;
  std::unordered_map<unsigned long long, bool> judged;

 private:
  std::mutex lock_;
  std::vector<BYTE> named_;
  std::vector<BYTE> linked_;
};

// The facts of the model the two files hold; null when the named file was
// not loaded by the reader or there is no memory for them.
std::shared_ptr<Facts> FactsOf(MODELFILE* named, MODELFILE* linked);

// A stored value of the file as a fact; a fact as the MODELVALUE it was
// (its data in the fact) and as a new block of the reader (the value's
// bytes, then zeros that end a byte or wide text).
StoredFact StoredFactOf(const MODELVALUE& value);
MODELVALUE ValueOf(const StoredFact& fact);
BYTE* BlockOf(const StoredFact& fact);

}  // namespace modeldb
