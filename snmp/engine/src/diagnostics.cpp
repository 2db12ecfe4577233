/*
 * Formats error reports and passes them to one process-wide sink that callers install and swap
 * atomically.
 */
#include "snmpeng/diagnostics.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace {
std::atomic<VrsReportSink> g_sink{nullptr};
}

NVrcResult::ECode vrs_report_error(int level, const char* format, ...) {
  VrsReportSink sink = g_sink.load(std::memory_order_acquire);
  // With no sink installed the report is dropped.
  if (sink == nullptr) return NVrcResult::eNoTranslator;
  if (format == nullptr) return NVrcResult::eBadArgument;
  char text[512];
  va_list args;
  va_start(args, format);
  // Text past 511 characters is cut off.
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  sink(level, text);
  return NVrcResult::eOk;
}

// Returns the sink it replaced.
VrsReportSink vrs_set_report_sink(VrsReportSink sink) { return g_sink.exchange(sink); }
