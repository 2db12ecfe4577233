// The engine's diagnostic hook. Without a sink it formats nothing and
// answers -8; the library installs none. Levels: 1 errors, 4 information.
#pragma once

#include "basekit/result.h"

namespace NVrsDiagnostics {
enum ELevel : int32_t { eError = 1, eInformation = 4 };
}

// Receives each formatted diagnostic. Called from any engine thread.
using VrsReportSink = void (*)(int level, const char* text);

extern "C" {
NVrcResult::ECode vrs_report_error(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Installs a sink (NULL: none); gives the previous one.
VrsReportSink vrs_set_report_sink(VrsReportSink sink);
}
