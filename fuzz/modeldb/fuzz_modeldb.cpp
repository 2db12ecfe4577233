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
  std::vector<std::uint8_t> files[2];
  fuzzsample::PatchSamplePair(data, size, files);
  if (fuzzsample::LoadPair(&db, files[0], files[1])) Run(&db);
  return 0;
}
