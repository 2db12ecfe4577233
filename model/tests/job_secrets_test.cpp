// What a copy of a job's settings keeps when it is stored where others read
// it: no pass code, and no user or job name of a secure job.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "model/drvdevmode.h"
#include "model/items.h"
#include "model/job_secrets.h"

namespace {

// This driver's record, with the job's type and its three texts.
std::vector<BYTE> JobRecord(WORD job_type) {
  std::vector<BYTE> bytes(sizeof(DRVDEVMODE), 0);
  auto* dm = reinterpret_cast<DRVDEVMODE*>(bytes.data());
  dm->dm.dmSize = sizeof(DEVMODEW);
  dm->dm.dmDriverExtra = PRIVATE_DEVMODE_SIZE;
  dm->dm.dmDriverVersion = DRIVER_VERSION;
  dm->dm.dmSpecVersion = DM_SPECVERSION;
  const ITEMVALUE type = ItemWord(job_type);
  EXPECT_TRUE(SetItemValueChecked(413, dm, nullptr, -1, ITEMTYPE_U16, &type));
  for (const auto& [item, text] : {std::pair<ITEMID, const char16_t*>{428, u"Agent"}, {430, u"Merger"}, {431, u"1234"}}) {
    const ITEMVALUE v = ItemText(text);
    EXPECT_TRUE(SetItemValueChecked(item, dm, nullptr, -1, ITEMTYPE_WTEXT, &v));
  }
  return bytes;
}

// Whether any byte of an item's field is left.
bool FieldHolds(const std::vector<BYTE>& record, ITEMID item) {
  const ITEMDEF* def = LookupItem(item);
  for (int i = 0; def != nullptr && i < def->fieldBytes; ++i)
    if (record[def->offset + i] != 0) return true;
  return false;
}

// The pass code always goes, whole field; the stored job's user and job
// names only for a secure job (they name other kinds of held jobs too); a
// DEVMODE that is not this driver's whole record is left as it is.
TEST(JobSecrets, AStoredCopyKeepsNoSecretOfASecureJob) {
  struct Case {
    const char* what;
    WORD job_type;
    bool names_kept;
  } cases[] = {
      {"a secure job", 2, false},
      {"a job of another type", 1, true},
      {"a normal job", 0, true},
  };
  for (const Case& c : cases) {
    for (const bool as_bytes : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (as_bytes ? ", as an application's bytes" : ", as the record"));
      std::vector<BYTE> record = JobRecord(c.job_type);
      if (as_bytes) {
        BlankDevmodeJobSecrets(record.data(), record.size());
      } else {
        BlankJobSecrets(reinterpret_cast<DRVDEVMODE*>(record.data()));
      }
      EXPECT_FALSE(FieldHolds(record, 431));
      EXPECT_EQ(FieldHolds(record, 428), c.names_kept);
      EXPECT_EQ(FieldHolds(record, 430), c.names_kept);
      EXPECT_EQ(reinterpret_cast<DRVDEVMODE*>(record.data())->dm.dmSize, sizeof(DEVMODEW)) << "nothing else";
    }
  }
  // Bytes that are no whole record of this driver: another driver's
  // private part, or fewer bytes than the record says it has.
  std::vector<BYTE> other = JobRecord(2);
  reinterpret_cast<DEVMODEW*>(other.data())->dmDriverVersion = 0x0600;
  BlankDevmodeJobSecrets(other.data(), other.size());
  EXPECT_TRUE(FieldHolds(other, 431));
  std::vector<BYTE> cut = JobRecord(2);
  BlankDevmodeJobSecrets(cut.data(), cut.size() - 1);
  EXPECT_TRUE(FieldHolds(cut, 431));
}

}  // namespace
