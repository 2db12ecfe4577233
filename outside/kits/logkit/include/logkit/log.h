// Log lines: "module: text", to stderr unless a sink is installed.
#pragma once

#include "basekit/result.h"

namespace NVrcLogging {
enum ELogLevel : int32_t { eError = 1, eInformation = 4 };
}

// Receives every formatted line (module, level, text). Must be thread-safe.
using VrcLogSink = void (*)(const char* module, int level, const char* text);

// Formats with printf rules and writes the line. -2 for a NULL format.
NVrcResult::ECode vrc_log_write(const char* module, NVrcLogging::ELogLevel level, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// Installs a sink (NULL: back to stderr); gives the previous one.
VrcLogSink vrc_log_set_sink(VrcLogSink sink);
