// Conversion of a DEVMODE between the versions of the public record: the
// core of the spooler's DEVMODE conversion call.
#include <cstring>

#include "kernel/last_error.h"
#include "model/conversions.h"
#include "win/errors.h"

namespace {
bool KnownVersion(WORD v) {
  return v == DM_SPECVERSION_0320 || v == DM_SPECVERSION_0400 || v == DM_SPECVERSION;
}
}  // namespace

WORD GetDevmodeSpecVersion(const DEVMODEW* dm) {
  switch (dm->dmSize) {
    case DEVMODE_SIZE_0320:
      return DM_SPECVERSION_0320;
    case DEVMODE_SIZE_0400:
      return DM_SPECVERSION_0400;
    case DEVMODE_SIZE_0401:
      return DM_SPECVERSION;
    default:
      return dm->dmSpecVersion;
  }
}

LONG CopyDevmodeParts(const DEVMODEW* src, DEVMODEW* dst) {
  if (src == nullptr || dst == nullptr) return -1;
  if (!KnownVersion(GetDevmodeSpecVersion(src)) || !KnownVersion(GetDevmodeSpecVersion(dst))) {
    return -1;
  }
  const WORD size = dst->dmSize;
  const WORD driverVersion = dst->dmDriverVersion;
  const WORD extra = dst->dmDriverExtra;
  const WORD srcSize = src->dmSize;
  const WORD srcExtra = src->dmDriverExtra;
  // Both records are reached as bytes: an older destination is shorter than
  // the current record.
  const auto* from = reinterpret_cast<const BYTE*>(src);
  auto* to = reinterpret_cast<BYTE*>(dst);
  std::size_t publicBytes = srcSize < size ? srcSize : size;
  std::memmove(to, from, publicBytes);
  dst->dmSize = size;
  dst->dmDriverVersion = driverVersion;
  dst->dmDriverExtra = extra;
  dst->dmSpecVersion = GetDevmodeSpecVersion(dst);
  std::size_t privateBytes = srcExtra < extra ? srcExtra : extra;
  std::memmove(to + size, from + srcSize, privateBytes);
  return static_cast<LONG>(publicBytes + privateBytes);
}

LONG ConvertDevmodeVersion(LPCWSTR /*printerName*/, const DEVMODEW* src, DEVMODEW* dst,
                           LONG* bytes, DWORD mode, const DRIVERSIZES* sizes) {
  if (bytes == nullptr || sizes == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  auto tooSmall = [bytes](LONG needed) {
    *bytes = needed;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  };
  switch (mode) {
    case CDM_CONVERT: {
      if (src == nullptr || dst == nullptr) break;
      LONG needed = dst->dmSize + dst->dmDriverExtra;
      if (*bytes < needed || CopyDevmodeParts(src, dst) < 0) break;
      *bytes = needed;
      return 1;
    }
    case CDM_CONVERT351: {
      LONG needed = DEVMODE_SIZE_0320 + sizes->privateSize351;
      if (*bytes < needed) return tooSmall(needed);
      if (src == nullptr || dst == nullptr) break;
      dst->dmSpecVersion = DM_SPECVERSION_0320;
      dst->dmSize = DEVMODE_SIZE_0320;
      dst->dmDriverVersion = sizes->version351;
      dst->dmDriverExtra = sizes->privateSize351;
      if (CopyDevmodeParts(src, dst) < 0) break;
      *bytes = needed;
      return 1;
    }
    case CDM_DRIVER_DEFAULT: {
      LONG needed = DEVMODE_SIZE_0401 + sizes->currentPrivateSize;
      if (*bytes < needed) return tooSmall(needed);
      *bytes = needed;
      return 2;
    }
    default:
      return 2;
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return 0;
}
