// Who and where a job comes from. Every value starts as its default text
// from the driver's string table and is replaced by the first source that
// answers; every text is cut to its field.
#include "job/job_identity.h"

#include <cstring>
#include <string>
#include <vector>

#include "driver/user_prompt.h"
#include "job/pjl_header.h"
#include "kernel/code_page.h"
#include "kernel/sync.h"
#include "kernel/system_identity.h"
#include "model/identity_values.h"
#include "model/item_ids.h"
#include "model/model_query.h"
#include "model/modeldb.h"
#include "model/printer_record.h"
#include "win/memory.h"
#include "win/winreg.h"
#include "win/winspool.h"
#include "job/pjl_text.h"
#include "render/pdev.h"

namespace {

constexpr WORD kBinSection = 0x8003;

constexpr WCHAR kWinlogonKey[] = u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon";
constexpr WCHAR kDefaultUserValue[] = u"DefaultUserName";
constexpr DWORD kUserNameChars = 256;

void ToAnsi(LPCWSTR text, char* out, size_t size) { WideToAnsiField(text, out, size); }

void DefaultText(UINT id, char* out, size_t size) { ToAnsi(DriverString(id), out, size); }

// The owner the spooler recorded for the job; "UNKNOWN" is its word for none.
bool SpoolerJobOwner(PDEV* pdev, std::u16string* owner) {
  DWORD needed = 0;
  GetJobW(pdev->hPrinter, pdev->dwJobId, 1, nullptr, 0, &needed);
  if (needed < sizeof(JOB_INFO_1W)) return false;
  std::vector<BYTE> buffer(needed);
  if (!GetJobW(pdev->hPrinter, pdev->dwJobId, 1, buffer.data(), needed, &needed)) return false;
  const auto* info = reinterpret_cast<const JOB_INFO_1W*>(buffer.data());
  if (info->pUserName == nullptr || info->pUserName[0] == 0 || std::u16string_view(info->pUserName) == u"UNKNOWN") {
    return false;
  }
  *owner = info->pUserName;
  return true;
}

bool WinlogonDefaultUser(std::u16string* user) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kWinlogonKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return false;
  std::vector<WCHAR> text(kUserNameChars + 1, 0);
  DWORD bytes = kUserNameChars * sizeof(WCHAR);
  DWORD type = 0;
  LSTATUS status =
      RegQueryValueExW(key, kDefaultUserValue, nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &bytes);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS || type != REG_SZ) return false;
  *user = std::u16string(text.data(), bytes / sizeof(WCHAR));
  if (size_t nul = user->find(u'\0'); nul != std::u16string::npos) user->resize(nul);
  return !user->empty();
}

// The process's user. A service may answer "SYSTEM" while it settles into
// the user's context; it is asked again twice before that answer is taken.
bool ProcessUser(std::u16string* user) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (attempt > 0) Sleep(1);
    WCHAR name[kUserNameChars + 1] = {};
    DWORD chars = kUserNameChars + 1;
    if (!GetUserNameW(name, &chars) || name[0] == 0) continue;
    *user = name;
    if (*user != u"SYSTEM") return true;
  }
  return !user->empty();
}

}  // namespace

void GetJobDocumentName(LPCWSTR name, char (&field)[WENDLE_DOCUMENT_LIMIT], std::string* monitor) {
  // One conversion, as far as the longer text needs: the monitor's text
  // keeps one byte past its limit and one more, so that a name of the limit
  // or longer stays at least at the limit even when a double-byte character
  // straddles it, and the monitor refuses it as it would the whole name.
  char text[WENDLE_DOCUMENT_LIMIT + 2];
  ToAnsi(name, text, sizeof text);
  monitor->assign(text);
  CutAnsiToField(text, monitor->size(), field, sizeof field);
}

void GetJobUserName(PDEV* pdev, char* name, size_t size) {
  // A job the spooler names no owner for is attributed to the machine's
  // default user, not to whoever submitted it; the header's owner and user
  // authentication of such jobs rely on that, so it stays.
  std::u16string owner;
  if (SpoolerJobOwner(pdev, &owner) || WinlogonDefaultUser(&owner) || ProcessUser(&owner)) {
    ToAnsi(owner.c_str(), name, size);
  }
}

void GetAuthUserInfo(PDEV* pdev, char* user, size_t size) {
  DefaultText(IDS_UNKNOWN_USER, user, size);
  PRINTERDATA* ppd = pdev->pPrinterData;
  if (ppd == nullptr) return;
  // The credentials are unprotected only into the PDEV's copy, which goes
  // no further than the job's header and is wiped when the PDEV is freed.
  switch (PdevGetItemValue(pdev, kItemAuthMode)) {
    case 0:
      GetJobUserName(pdev, user, size);
      SecureZeroMemory(ppd->szLoginPassword, sizeof ppd->szLoginPassword);
      LoadIdentityValue(pdev->wszPrinterName, IDENTITY_LOGINPASSWORD, true, kItemLoginPassword, ppd);
      break;
    case 1:
      // The stored user name, else the one the record holds.
      LoadIdentityValue(pdev->wszPrinterName, IDENTITY_USERNAME, false, kItemStoredUserName, ppd);
      SecureZeroMemory(ppd->szUserPassword, sizeof ppd->szUserPassword);
      LoadIdentityValue(pdev->wszPrinterName, IDENTITY_USERPASSWORD, true, kItemUserPassword, ppd);
      ToAnsi(PdevGetItemString(pdev, kItemStoredUserName), user, size);
      break;
    default:
      user[0] = '\0';
      break;
  }
}

void ForgetJobCredentials(PDEV* pdev) {
  if (pdev->pPrinterData != nullptr) SecureZeroMemory(pdev->pPrinterData, sizeof *pdev->pPrinterData);
  // The output buffer keeps the last bytes it passed on, the header's
  // authentication line among them for a short job.
  SecureZeroMemory(pdev->spool.data, sizeof pdev->spool.data);
}

void GetJobHostName(PDEV* pdev, char* name, size_t size) {
  DefaultText(IDS_DEFAULT_HOST, name, size);
  switch (PdevGetItemValue(pdev, kItemHostMode)) {
    case 0: {
      WCHAR computer[MAX_COMPUTERNAME_LENGTH + 1] = {};
      DWORD chars = MAX_COMPUTERNAME_LENGTH + 1;
      if (GetComputerNameW(computer, &chars)) ToAnsi(computer, name, size);
      break;
    }
    case 1:
      ToAnsi(PdevGetItemString(pdev, kItemHostName), name, size);
      break;
    default:
      name[0] = '\0';
      break;
  }
}

void GetJobUserId(PDEV* pdev, char* id, size_t size) {
  DefaultText(IDS_UNKNOWN_USER_ID, id, size);
  GetJobUserName(pdev, id, size);
}

void GetTrayName(PDEV* pdev, char* name, size_t size) {
  DefaultText(IDS_UNKNOWN_TRAY, name, size);
  if (pdev->pModelFile == nullptr) return;
  // The PDEV holds the printer's model open; its bin section names the
  // job's output bin.
  ITEMVALUE bin = ItemWord(PdevGetItemValue(pdev, kItemOutputBin));
  WCHAR* text = nullptr;
  if (GetModelString(pdev->pModelFile, pdev->pLinkedModelFile, kBinSection, &bin, &text) == MODEL_OK &&
      text != nullptr) {
    ToAnsi(text, name, size);
  }
  FreeModelMemory(text);
}

void GatherJobIdentity(PDEV* pdev, JOBIDENTITY* id) {
  std::memset(id, 0, sizeof *id);
  std::string document;
  GetJobDocumentName(pdev->pwszDocName, id->szDocName, &document);
  GetAuthUserInfo(pdev, id->szUserName, sizeof id->szUserName);
  GetJobHostName(pdev, id->szHostName, sizeof id->szHostName);
  GetJobUserId(pdev, id->szUserId, sizeof id->szUserId);
  ToAnsi(pdev->wszPortName, id->szPortName, sizeof id->szPortName);
  ToAnsi(pdev->wszPrinterName, id->szPrinterName, sizeof id->szPrinterName);
  GetTrayName(pdev, id->szTrayName, sizeof id->szTrayName);
  RegisterJobWithWendle(pdev, id->szUserName, id->szPrinterName, id->szTrayName, document.c_str(), id->szPortName,
                        id->szJobClientId);
}
