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
//   sweep over the record layouts would. The first byte's low two bits pick
//   the part of the battery the patched pair goes through (0 the in-place
//   reads against the decoder, the next bit picking the feature or the
//   option reads; 1 the records of a quarter of the sections, the next two
//   bits picking which; 2 the item queries; 3 the defaults and the merge),
//   so that each input pays for one part; files as they are go through all
//   of it.
#include <cstdint>
#include <cstring>
#include <vector>

#include "model_battery.h"
#include "sample_pair.h"

namespace {

// The in-place reads answer as the decoder does, on any files.
void CheckFeatureReads(MODELDB* db) {
  if (!modelbattery::FeaturePeeksAgree(db, false)) __builtin_trap();
}
void CheckOptionReads(MODELDB* db) {
  if (!modelbattery::OptionLookupsAgree(db)) __builtin_trap();
}

// `part`: the structured input's first byte, or -1 for all of the battery.
void Run(MODELDB* db, int part) {
  const int choice = part >> 2;
  switch (part < 0 ? -1 : part & 3) {
    case 0:
      if (choice & 1) CheckOptionReads(db);
      else CheckFeatureReads(db);
      break;
    case 1: modelbattery::RunRecordQueries(db, choice & 3, 4); break;
    case 2: modelbattery::RunItemQueries(db); break;
    case 3: modelbattery::RunDefaultsAndMerge(db); break;
    default:
      CheckFeatureReads(db);
      CheckOptionReads(db);
      modelbattery::RunAll(db);
      break;
  }
  CloseModelFiles(&db->named, &db->linked);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (1u << 20)) return 0;
  MODELDB db{};
  if (size == 0 || data[0] < 0x80) {
    std::vector<std::uint8_t> bytes(data, data + size);
    if (fuzzsample::LoadPair(&db, bytes, bytes)) Run(&db, -1);
    return 0;
  }
  std::vector<std::uint8_t> files[2];
  fuzzsample::PatchSamplePair(data, size, files);
  if (fuzzsample::LoadPair(&db, files[0], files[1])) Run(&db, data[0] & 0x7F);
  return 0;
}
