/*
 * Formats a log line into a 1024-byte stack buffer, where vsnprintf cuts longer text. The line
 * goes to the installed sink, or to stderr with the level in brackets.
 */
#include "logkit/log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace {
std::atomic<VrcLogSink> g_sink{nullptr};
}

NVrcResult::ECode vrc_log_write(const char* module, NVrcLogging::ELogLevel level, const char* format, ...) {
  if (format == nullptr) return NVrcResult::eBadArgument;
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  // A NULL module is written as an empty name.
  const char* name = module != nullptr ? module : "";
  if (VrcLogSink sink = g_sink.load()) {
    sink(name, level, text);
  } else {
    std::fprintf(stderr, "%s[%d]: %s\n", name, static_cast<int>(level), text);
  }
  return NVrcResult::eOk;
}

VrcLogSink vrc_log_set_sink(VrcLogSink sink) { return g_sink.exchange(sink); }
