// The sample model pair, compiled in memory by the model-file writer from
// data/models/KVC4520.model, with the layout of every number it wrote: the
// structure the fuzz targets mutate, and a MODELDB over buffers.
#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "model/conversions.h"
#include "model/modeldb.h"
#include "modelc/modelc.h"

namespace fuzzsample {

inline const modelc::Output& SamplePair() {
  static const modelc::Output out = [] {
    modelc::Output o;
    std::ifstream in(PXL_SAMPLE_MODEL);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    modelc::Description d;
    std::string error;
    if (!modelc::Parse(text, &d, &error) || !modelc::Encode(d, {}, &o, &error)) __builtin_trap();
    return o;
  }();
  return out;
}

inline bool Load(MODELFILE* f, const std::uint8_t* data, std::size_t size, DWORD kind) {
  std::memset(f, 0, sizeof *f);
  f->buffer = static_cast<BYTE*>(AllocLocked(size ? size : 1));
  if (f->buffer == nullptr) return false;
  if (size) std::memcpy(f->buffer, data, size);
  f->size = static_cast<DWORD>(size);
  f->loaded = 1;
  f->kind = kind;
  return true;
}

// Both files loaded into a MODELDB; false (nothing left loaded) on failure.
inline bool LoadPair(MODELDB* db, const std::vector<std::uint8_t>& named, const std::vector<std::uint8_t>& linked) {
  *db = MODELDB{};
  if (!Load(&db->named, named.data(), named.size(), MODELFILE_NAMED) ||
      !Load(&db->linked, linked.data(), linked.size(), MODELFILE_LINKED)) {
    CloseModelFiles(&db->named, &db->linked);
    return false;
  }
  CheckModelVersion(&db->named);
  CheckModelVersion(&db->linked);
  return true;
}

}  // namespace fuzzsample
