// The DEVMODE merge over any DEVMODE: any bytes, any size fields, any
// private part, on each system column. The merge never crashes or reads
// past what the source's own size fields describe, and a merge that
// succeeds leaves a valid record whose every item holds one of its choices
// or its default.
//
// Input: u8 system column, u16 dmSize, u16 dmDriverExtra (written over the
// DEVMODE's own), then the DEVMODE's bytes. The source buffer holds exactly
// as many bytes as its size fields claim (or the input has, if more);
// AddressSanitizer reports any read past them.
#include <cstdint>
#include <cstring>
#include <memory>

#include "kernel/os_version.h"
#include "win/sysinfo.h"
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

constexpr pxl::OsVersion kColumns[] = {
    {VER_PLATFORM_WIN32_WINDOWS, 4, 0, 950, false},
    {VER_PLATFORM_WIN32_WINDOWS, 4, 10, 1998, false},
    {VER_PLATFORM_WIN32_NT, 4, 0, 1381, false},
    {VER_PLATFORM_WIN32_NT, 5, 1, 2600, false},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Sample sample;
  if (!sample.ok) __builtin_trap();
  if (size < 5 || size > 8192) return 0;
  pxl::SetOsVersion(kColumns[data[0] % 4]);
  const WORD dm_size = static_cast<WORD>(data[1] | (data[2] << 8));
  const WORD dm_extra = static_cast<WORD>(data[3] | (data[4] << 8));
  const std::size_t given = size - 5;
  // The source's public part must at least hold its size fields.
  const std::size_t claimed = std::size_t{dm_size} + dm_extra;
  std::size_t bytes = given > claimed ? given : claimed;
  if (bytes < offsetof(DEVMODEW, dmFields)) bytes = offsetof(DEVMODEW, dmFields);
  std::unique_ptr<BYTE[]> buffer(new BYTE[bytes]());
  std::memcpy(buffer.get(), data + 5, given);
  auto* source = reinterpret_cast<DEVMODEW*>(buffer.get());
  source->dmSize = dm_size;
  source->dmDriverExtra = dm_extra;
  if (claimed < offsetof(DEVMODEW, dmFields)) source->dmSize = offsetof(DEVMODEW, dmFields);

  DRVDEVMODE dm = sample.defaults;
  PRINTERDATA pd = sample.pd;
  if (MergeDevmode(&sample.db, &dm, source, &pd, nullptr, MERGE_ALL)) {
    if (!ValidateDevmode(&sample.db, &dm, &pd)) __builtin_trap();
    if (FindItemOutsideChoices(&sample.db, &dm, &pd) != 0) __builtin_trap();
  }
  // The conversion call takes the same DEVMODEs.
  DRVDEVMODE converted = sample.defaults;
  CopyDevmodeParts(source, &converted.dm);
  return 0;
}
