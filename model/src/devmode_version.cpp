// Conversion of a DEVMODE between the versions of the public record: the
// core of the spooler's DEVMODE conversion call.
#include <cstring>

#include "kernel/last_error.h"
#include "model/conversions.h"
#include "model/drvdevmode.h"
#include "win/errors.h"

namespace {
bool KnownVersion(WORD v) {
  return v == DM_SPECVERSION_0320 || v == DM_SPECVERSION_0400 || v == DM_SPECVERSION;
}
bool KnownPublicSize(WORD size) {
  return size == DEVMODE_SIZE_0320 || size == DEVMODE_SIZE_0400 || size == DEVMODE_SIZE_0401;
}

// A DEVMODE's size fields are all there is to tell how far its buffer
// reaches, so its private part is read only when it is one this driver
// writes: the current driver version with the current private size, or the
// 3.51 pair the caller names; and only behind a public part of a known size.
bool PrivatePartIsOurs(const DEVMODEW* dm, const DRIVERSIZES* sizes) {
  if (!KnownPublicSize(dm->dmSize)) return false;
  if (dm->dmDriverVersion == DRIVER_VERSION && dm->dmDriverExtra == PRIVATE_DEVMODE_SIZE) return true;
  return sizes != nullptr && sizes->privateSize351 != 0 && dm->dmDriverVersion == sizes->version351 &&
         dm->dmDriverExtra == sizes->privateSize351;
}

LONG CopyParts(const DEVMODEW* src, DEVMODEW* dst, const DRIVERSIZES* sizes) {
  if (src == nullptr || dst == nullptr) return -1;
  if (!KnownVersion(GetDevmodeSpecVersion(src)) || !KnownVersion(GetDevmodeSpecVersion(dst))) {
    return -1;
  }
  const WORD size = dst->dmSize;
  const WORD driverVersion = dst->dmDriverVersion;
  const WORD extra = dst->dmDriverExtra;
  const WORD srcSize = src->dmSize;
  const bool takePrivate = PrivatePartIsOurs(src, sizes);
  const WORD srcExtra = takePrivate ? src->dmDriverExtra : 0;
  // Both records are reached as bytes: an older destination is shorter than
  // the current record. No public part is longer than the current one.
  const auto* from = reinterpret_cast<const BYTE*>(src);
  auto* to = reinterpret_cast<BYTE*>(dst);
  std::size_t publicBytes = srcSize < size ? srcSize : size;
  if (publicBytes > DEVMODE_SIZE_0401) publicBytes = DEVMODE_SIZE_0401;
  std::memmove(to, from, publicBytes);
  dst->dmSize = size;
  dst->dmDriverVersion = driverVersion;
  dst->dmDriverExtra = extra;
  dst->dmSpecVersion = GetDevmodeSpecVersion(dst);
  std::size_t privateBytes = srcExtra < extra ? srcExtra : extra;
  if (privateBytes > 0) std::memmove(to + size, from + srcSize, privateBytes);
  return static_cast<LONG>(publicBytes + privateBytes);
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

BOOL HasDriverPrivatePart(const DEVMODEW* dm) {
  return dm != nullptr && PrivatePartIsOurs(dm, nullptr) ? TRUE : FALSE;
}

LONG CopyDevmodeParts(const DEVMODEW* src, DEVMODEW* dst) { return CopyParts(src, dst, nullptr); }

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
      if (*bytes < needed || CopyParts(src, dst, sizes) < 0) break;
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
      if (CopyParts(src, dst, sizes) < 0) break;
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
