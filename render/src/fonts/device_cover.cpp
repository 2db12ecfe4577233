// The built-in coverage table, laid out once from its generated runs.
#include <cstring>
#include <memory>

#include "fonts/device_cover_data.h"
#include "fonts/device_fonts.h"

// Built once, on the first call, and shared by every later call. Each record but the last has
// fMore 1. strncpy copies at most DEVFONT_NAME_BYTES - 1 bytes, so the last name byte keeps its
// zero from memset.
const DEVFONTCOVER* BuiltInDeviceFontCover() {
  static const std::unique_ptr<DEVFONTCOVER[]> table = [] {
    auto records = std::make_unique<DEVFONTCOVER[]>(static_cast<std::size_t>(kDeviceCoverSourceCount));
    for (int i = 0; i < kDeviceCoverSourceCount; ++i) {
      const DEVICECOVERSOURCE& source = kDeviceCoverSources[i];
      DEVFONTCOVER& record = records[static_cast<std::size_t>(i)];
      std::memset(&record, 0, sizeof record);
      record.fMore = i + 1 < kDeviceCoverSourceCount ? 1 : 0;
      std::strncpy(record.szName, source.name, DEVFONT_NAME_BYTES - 1);
      record.wFirst = static_cast<WORD>(source.first);
      record.wLast = static_cast<WORD>(source.last);
      // Character c sets mask 0x80 >> (c % 8) in byte c / 8, so 0x41 sets 0x40 in byte 8.
      // Characters above 0xFFFF are skipped.
      for (const DEVICECOVERRUN* run = source.missing; run->count; ++run)
        for (unsigned c = run->first; c < run->first + run->count && c <= 0xFFFF; ++c)
          record.abMissing[c / 8] |= static_cast<BYTE>(0x80 >> (c % 8));
    }
    return records;
  }();
  return table.get();
}
