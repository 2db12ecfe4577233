/*
 * Clears stored job secrets in a devmode's driver-private part: always the pass code, and also the
 * stored user and job names when the job type is 2. Item offsets count from the devmode's start,
 * so sizeof(DEVMODEW) is subtracted to index the private part. A raw buffer is size-checked first,
 * and its private part starts at dmSize.
 */
#include "model/job_secrets.h"

#include <cstring>

#include "model/conversions.h"
#include "model/items.h"

namespace {

constexpr ITEMID kJobType = 413;
constexpr ITEMID kStoredUserName = 428;
constexpr ITEMID kStoredJobName = 430;
constexpr ITEMID kPassCode = 431;
constexpr WORD kSecurePrint = 2;

// Zeroes a text field of the private part whole: no character of the text
// stays behind its first NUL.
void ZeroField(BYTE* private_part, ITEMID id) {
  const ITEMDEF* item = LookupItem(id);
  // Items that are missing, or that lie in the public part, are skipped.
  if (item == nullptr || item->offset < sizeof(DEVMODEW)) return;
  std::memset(private_part + (item->offset - sizeof(DEVMODEW)), 0, item->fieldBytes);
}

WORD JobType(const BYTE* private_part) {
  const ITEMDEF* item = LookupItem(kJobType);
  WORD type = 0;
  if (item != nullptr && item->offset >= sizeof(DEVMODEW))
    std::memcpy(&type, private_part + (item->offset - sizeof(DEVMODEW)), sizeof type);
  return type;
}

void BlankPrivatePart(BYTE* private_part) {
  if (JobType(private_part) == kSecurePrint) {
    ZeroField(private_part, kStoredUserName);
    ZeroField(private_part, kStoredJobName);
  }
  ZeroField(private_part, kPassCode);
}

}  // namespace

void BlankJobSecrets(DRVDEVMODE* dm) {
  if (dm != nullptr) BlankPrivatePart(reinterpret_cast<BYTE*>(dm) + sizeof(DEVMODEW));
}

void BlankDevmodeJobSecrets(void* devmode, std::size_t bytes) {
  auto* dm = static_cast<DEVMODEW*>(devmode);
  if (dm == nullptr || bytes < offsetof(DEVMODEW, dmDriverExtra) + sizeof(dm->dmDriverExtra)) return;
  const std::size_t end = std::size_t{dm->dmSize} + dm->dmDriverExtra;
  // The whole devmode must lie inside the buffer, and its private part must be full-sized.
  if (end > bytes || dm->dmDriverExtra < PRIVATE_DEVMODE_SIZE || !HasDriverPrivatePart(dm)) return;
  BlankPrivatePart(static_cast<BYTE*>(devmode) + dm->dmSize);
}
