// The model reader, the queries, the defaults and the DEVMODE merge over
// hostile model files: nothing may read outside a buffer, crash or leak.
//
// Two kinds of input:
// - a first byte below 0x80: the bytes are both model files as they are;
// - a first byte of 0x80 or more: structure-aware. The sample pair as the
//   model-file writer lays it out is taken, and the rest of the input is a
//   list of 6-byte patches, each naming one number the writer wrote (a
//   count, length, offset, identifier, type byte, value or text character)
//   and a hostile value for it: u8 file (bit 0: linked), u16 field index,
//   u8 value class, u16 operand. Mutating a patch changes one field, as a
//   sweep over the record layouts would.
#include <cstdint>
#include <cstring>
#include <vector>

#include "model_battery.h"
#include "sample_pair.h"

namespace {

std::uint32_t HostileValue(const modelc::FieldSpan& f, std::uint8_t kind, std::uint16_t operand,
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

void Patch(std::vector<std::uint8_t>& file, const modelc::FieldSpan& f, std::uint32_t v) {
  for (int i = 0; i < f.width && f.offset + i < file.size(); ++i)
    file[f.offset + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

void Run(MODELDB* db) {
  // The in-place reads answer as the decoder does, on any files.
  if (!modelbattery::FeaturePeeksAgree(db, false) || !modelbattery::OptionLookupsAgree(db)) __builtin_trap();
  modelbattery::RunAll(db);
  CloseModelFiles(&db->named, &db->linked);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (1u << 20)) return 0;
  MODELDB db{};
  if (size == 0 || data[0] < 0x80) {
    std::vector<std::uint8_t> bytes(data, data + size);
    if (fuzzsample::LoadPair(&db, bytes, bytes)) Run(&db);
    return 0;
  }
  const modelc::Output& sample = fuzzsample::SamplePair();
  std::vector<std::uint8_t> files[2] = {sample.named, sample.linked};
  const std::vector<modelc::FieldSpan>* fields[2] = {&sample.layout.named.fields, &sample.layout.linked.fields};
  for (std::size_t at = 1; at + 6 <= size; at += 6) {
    const int which = data[at] & 1;
    if (fields[which]->empty()) continue;
    const std::uint16_t index = static_cast<std::uint16_t>(data[at + 1] | (data[at + 2] << 8));
    const modelc::FieldSpan& f = (*fields[which])[index % fields[which]->size()];
    const std::uint16_t operand = static_cast<std::uint16_t>(data[at + 4] | (data[at + 5] << 8));
    Patch(files[which], f, HostileValue(f, data[at + 3], operand, files[which]));
  }
  if (fuzzsample::LoadPair(&db, files[0], files[1])) Run(&db);
  return 0;
}
