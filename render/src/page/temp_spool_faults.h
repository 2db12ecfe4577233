// Fault hooks of the temp spool files, so that tests reach the retry and
// failure paths of a full disk.
#pragma once

namespace pxlrend {
// After `skip` temp-file writes that succeed, the next `times` fail
// (times 0: every later one until cleared).
void FailTempWrites(unsigned skip, unsigned times);
// Likewise for reads.
void FailTempReads(unsigned skip, unsigned times);
// The next `times` temp spool names find no free number in the temp folder,
// as in a folder full of numbered temp files (times 0: all until cleared).
void FailTempFileNumbers(unsigned times);
void ClearTempFaults();
// Used by the temp spool code.
bool TakeTempWriteFault();
bool TakeTempReadFault();
bool TakeTempNumberFault();
}  // namespace pxlrend
