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
  if (LoadModelFileFromMemory(data, static_cast<DWORD>(size), f) != MODEL_OK) return false;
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

// A hostile value for a field the writer wrote, by the patch's value class.
inline std::uint32_t HostileValue(const modelc::FieldSpan& f, std::uint8_t kind, std::uint16_t operand,
                                  const std::vector<std::uint8_t>& file) {
  static const std::uint32_t kTypes[] = {0, 1, 5, 6, 10, 11, 20, 30};
  std::uint32_t current = 0;
  for (int i = 0; i < f.width; ++i) current |= std::uint32_t{file[f.offset + i]} << (8 * i);
  switch (kind % 8) {
    case 0: return operand;
    case 1: return kTypes[operand % 8];
    case 2: return 0;
    case 3: return 0xFFFFFFFFu;
    case 4: return static_cast<std::uint32_t>(file.size()) - (operand % 8);
    case 5: return operand & 0xF;
    case 6: return (std::uint32_t{operand} << 16) | operand;
    default: return current + (operand % 5) - 2;
  }
}

// The sample pair with the patches of a structure-aware input (after its
// first byte): 6-byte patches, each u8 file (bit 0: linked), u16 field
// index, u8 value class, u16 operand.
inline void PatchSamplePair(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t> files[2]) {
  const modelc::Output& sample = SamplePair();
  files[0] = sample.named;
  files[1] = sample.linked;
  const std::vector<modelc::FieldSpan>* fields[2] = {&sample.layout.named.fields, &sample.layout.linked.fields};
  for (std::size_t at = 1; at + 6 <= size; at += 6) {
    const int which = data[at] & 1;
    if (fields[which]->empty()) continue;
    const std::uint16_t index = static_cast<std::uint16_t>(data[at + 1] | (data[at + 2] << 8));
    const modelc::FieldSpan& f = (*fields[which])[index % fields[which]->size()];
    const std::uint16_t operand = static_cast<std::uint16_t>(data[at + 4] | (data[at + 5] << 8));
    const std::uint32_t v = HostileValue(f, data[at + 3], operand, files[which]);
    for (int i = 0; i < f.width && f.offset + i < files[which].size(); ++i)
      files[which][f.offset + i] = static_cast<std::uint8_t>(v >> (8 * i));
  }
}

}  // namespace fuzzsample
