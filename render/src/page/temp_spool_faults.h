// Fault hooks of the temp spool files, so that tests reach the retry and
// failure paths of a full disk.
#pragma once

namespace pxlrend {
// After `skip` temp-file writes that succeed, the next `times` fail
// (times 0: every later one until cleared).
void FailTempWrites(unsigned skip, unsigned times);
// Likewise for reads.
void FailTempReads(unsigned skip, unsigned times);
void ClearTempFaults();
// Used by the temp spool code.
bool TakeTempWriteFault();
bool TakeTempReadFault();
}  // namespace pxlrend
