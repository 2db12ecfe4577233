// The generated description of the built-in coverage table: per printer
// font its name, range and the runs of characters it lacks.
#pragma once

struct DEVICECOVERRUN {
  unsigned first;
  unsigned count;  // 0 ends the list
};
struct DEVICECOVERSOURCE {
  const char* name;
  unsigned first;
  unsigned last;
  const DEVICECOVERRUN* missing;
};
extern const DEVICECOVERSOURCE kDeviceCoverSources[];
extern const int kDeviceCoverSourceCount;
