/*
 * Forwards each debug string to stderr as UTF-8 and also collects it in UTF-16 under a mutex;
 * TakeDebugOutput returns everything collected so far and empties the buffer.
 */
#include "kernel/debug_output.h"

#include <cstdio>
#include <mutex>

#include "kernel/utf.h"

namespace {
std::mutex g_mutex;
std::u16string g_written;
}  // namespace

void OutputDebugStringW(LPCWSTR text) {
  if (text == nullptr) return;
  const std::u16string line(text);
  const std::string utf8 = pxl::Utf16ToUtf8(line);
  std::lock_guard lock(g_mutex);
  g_written += line;
  std::fwrite(utf8.data(), 1, utf8.size(), stderr);
  std::fflush(stderr);
}

namespace pxl {
std::u16string TakeDebugOutput() {
  std::lock_guard lock(g_mutex);
  std::u16string out;
  out.swap(g_written);
  return out;
}
}  // namespace pxl
