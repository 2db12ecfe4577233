// Who and where a job comes from, for its PJL header. The document name is
// the job's own; the other values take their default texts until the job's
// owner, host and monitor registration are looked up.
#include <cstring>
#include <string>

#include "kernel/code_page.h"
#include "job/pjl_header.h"
#include "job/pjl_text.h"
#include "render/pdev.h"

namespace {

void CopyText(char* out, size_t size, const char* text) {
  std::strncpy(out, text, size - 1);
  out[size - 1] = '\0';
}

void ToAnsi(LPCWSTR text, char* out, size_t size) { WideToAnsiField(text, out, size); }

}  // namespace

void GatherJobIdentity(PDEV* pdev, JOBIDENTITY* id) {
  std::memset(id, 0, sizeof *id);
  ToAnsi(pdev->pwszDocName, id->szDocName, sizeof id->szDocName);
  // The header's user name by the authentication mode: the job's owner, the
  // printer's stored user, or none.
  switch (PdevGetItemValue(pdev, 1051)) {
    case 0:
      CopyText(id->szUserName, sizeof id->szUserName, "UnknownUser");
      break;
    case 1:
      ToAnsi(PdevGetItemString(pdev, 1027), id->szUserName, sizeof id->szUserName);
      break;
    default:
      break;
  }
  switch (PdevGetItemValue(pdev, 1067)) {
    case 0:
      CopyText(id->szHostName, sizeof id->szHostName, "UIS_EDT_INITL_HOSTNAME_DEFAULT");
      break;
    case 1:
      ToAnsi(PdevGetItemString(pdev, 1068), id->szHostName, sizeof id->szHostName);
      break;
    default:
      break;
  }
  CopyText(id->szUserId, sizeof id->szUserId, "Unknown UserID");
  ToAnsi(pdev->wszPortName, id->szPortName, sizeof id->szPortName);
  ToAnsi(pdev->wszPrinterName, id->szPrinterName, sizeof id->szPrinterName);
  CopyText(id->szTrayName, sizeof id->szTrayName, "UnknownTray");
  // No document-monitor registration: no JOBCLIENTID.
}
