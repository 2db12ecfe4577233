// The DEVMODE merge over any DEVMODE: any bytes, any size fields, any
// private part, on each system column. The merge never crashes or reads
// past what a caller with those size fields has (devmode_input.h), and a
// merge that succeeds leaves a valid record whose every item holds one of
// its choices or its default.
//
// Input: u8 system column, u16 dmSize, u16 dmDriverExtra, then the
// DEVMODE's bytes.
#include <cstdint>
#include <cstring>

#include "devmode_input.h"
#include "model/defaults.h"
#include "model/model_query.h"
#include "sample_pair.h"

namespace {

struct Sample {
  MODELDB db{};
  DRVDEVMODE defaults{};
  PRINTERDATA pd{};
  bool ok = false;
  Sample() {
    const modelc::Output& pair = fuzzsample::SamplePair();
    ok = fuzzsample::LoadPair(&db, pair.named, pair.linked) &&
         BuildDefaultSettings(&db, &defaults, &pd, u"Office Laser");
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Sample sample;
  if (!sample.ok) __builtin_trap();
  fuzzdevmode::Devmode source;
  if (size > 8192 || !fuzzdevmode::FromInput(data, size, &source)) return 0;
  fuzzdevmode::SetSystemColumn(data[0]);

  DRVDEVMODE dm = sample.defaults;
  PRINTERDATA pd = sample.pd;
  if (MergeDevmode(&sample.db, &dm, source.dm(), &pd, nullptr, MERGE_ALL)) {
    if (!ValidateDevmode(&sample.db, &dm, &pd)) __builtin_trap();
    if (FindItemOutsideChoices(&sample.db, &dm, &pd) != 0) __builtin_trap();
  }
  // The conversion call takes the same DEVMODEs.
  DRVDEVMODE converted = sample.defaults;
  CopyDevmodeParts(source.dm(), &converted.dm);
  return 0;
}
