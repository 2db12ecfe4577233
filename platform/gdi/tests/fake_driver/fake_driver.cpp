// A printer driver that draws nothing: it answers the engine as a driver
// must and writes every call it receives into a log, so tests can check
// the order in which the engine calls a driver. Its controls make a chosen
// call fail or spoil the function table.
#include <cstring>
#include <string>

#include "fake_driver.h"
#include "gdi/engine.h"
#include "gdi/resources.h"
#include "kernel/heap.h"
#include "kernel/ordinals.h"
#include "kernel/last_error.h"
#include "win/errors.h"

namespace {

std::string g_log;
std::string g_fail;  // the call that fails next
// Selects how DrvEnableDriver spoils its copy of the function table; fake_table sets it and
// fake_reset returns it to the whole table.
int g_table = kFakeTableWhole;
ULONG g_version = DDI_DRIVER_VERSION_NT4;
DWORD g_user_mode = 1;
// PDEV numbers shown in the log as "#n"; both DrvEnableDriver and fake_reset start them again at
// 1.
int g_next_id = 1;
// Counts DllMain calls up and down; fake_reset leaves it alone, so it still reflects loads and
// unloads across resets.
int g_attached = 0;

// Allocated inside a private heap made by EnablePDEV, so DisablePDEV frees it by destroying that
// heap.
struct FakePdev {
  int id;
  HANDLE heap;
  HDEV hdev;
  HSURF hsurf;
  HPALETTE hpal;
};

// Entries are joined by single spaces with none in front: noting "A" then "B" gives "A B".
void Note(const std::string& entry) {
  if (!g_log.empty()) g_log += ' ';
  g_log += entry;
}

// Fires once: after fake_fail("StartDoc"), the next StartDoc returns FALSE and clears the name, so
// later StartDoc calls succeed again.
bool Failing(const char* call) {
  if (g_fail != call) return false;
  g_fail.clear();
  return true;
}

// Keeps the low byte of each UTF-16 unit, which is enough for ASCII names; a null string gives an
// empty one.
std::string Narrow(LPCWSTR text) {
  std::string out;
  for (; text && *text; ++text) out += static_cast<char>(*text);
  return out;
}

FakePdev* PdevOf(DHPDEV dhpdev) { return reinterpret_cast<FakePdev*>(dhpdev); }
// A null surface yields a null PDEV, which Id then prints as "?".
FakePdev* PdevOf(SURFOBJ* pso) { return PdevOf(pso ? pso->dhpdev : nullptr); }
std::string Id(FakePdev* pdev) { return pdev ? std::to_string(pdev->id) : "?"; }

DHPDEV EnablePDEV(DEVMODEW*, LPWSTR pwszLogAddress, ULONG cPat, HSURF* phsurfPatterns,
                  ULONG cjCaps, ULONG* pdevcaps, ULONG cjDevInfo, DEVINFO* pdi, HDEV hdev,
                  LPWSTR pwszDeviceName, HANDLE hDriver) {
  // The number is taken and logged before the checks below, so a refused EnablePDEV still uses one
  // up.
  int id = g_next_id++;
  Note("EnablePDEV#" + std::to_string(id) + "(" + Narrow(pwszDeviceName) + "," +
       Narrow(pwszLogAddress) + ")");
  // Refused without allocating anything: an armed failure, caps or device-info buffers smaller
  // than the structures copied into them, a null device or driver handle, or a pattern count other
  // than HS_DDI_MAX.
  if (Failing("EnablePDEV") || cjCaps < sizeof(GDIINFO) || cjDevInfo < sizeof(DEVINFO) ||
      hdev == nullptr || hDriver == nullptr || cPat != HS_DDI_MAX) {
    return nullptr;
  }
  HANDLE heap = HeapCreate(0, 8192, 0);
  auto* pdev = static_cast<FakePdev*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, sizeof(FakePdev)));
  pdev->id = id;
  pdev->heap = heap;
  pdev->hdev = hdev;
  std::memset(phsurfPatterns, 0, cPat * sizeof(HSURF));
  GDIINFO gdi{};
  gdi.ulVersion = 0x400;
  gdi.ulTechnology = DT_RASPRINTER;
  gdi.ulHorzSize = static_cast<ULONG>(-203200);
  gdi.ulVertSize = static_cast<ULONG>(-279400);
  gdi.ulHorzRes = kFakeWidth;
  gdi.ulVertRes = kFakeHeight;
  gdi.cBitsPixel = 24;
  gdi.cPlanes = 1;
  gdi.ulLogPixelsX = gdi.ulLogPixelsY = 600;
  gdi.ptlPhysOffset = {100, 150};
  gdi.szlPhysSize = {kFakeWidth + 200, kFakeHeight + 300};
  std::memcpy(pdevcaps, &gdi, sizeof(gdi));
  DEVINFO dev{};
  dev.flGraphicsCaps = 0x11F;
  dev.iDitherFormat = BMF_24BPP;
  // The palette is kept in the PDEV as well so that DisablePDEV can delete it.
  dev.hpalDefault = pdev->hpal = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
  std::memcpy(pdi, &dev, sizeof(dev));
  return reinterpret_cast<DHPDEV>(pdev);
}

void CompletePDEV(DHPDEV dhpdev, HDEV hdev) {
  Note("CompletePDEV#" + Id(PdevOf(dhpdev)));
  // Replaces the handle stored by EnablePDEV; EnableSurface later associates the surface with this
  // one.
  PdevOf(dhpdev)->hdev = hdev;
}

BOOL ResetPDEV(DHPDEV old_pdev, DHPDEV new_pdev) {
  Note("ResetPDEV#" + Id(PdevOf(old_pdev)) + "->" + Id(PdevOf(new_pdev)));
  return !Failing("ResetPDEV");
}

void DisablePDEV(DHPDEV dhpdev) {
  FakePdev* pdev = PdevOf(dhpdev);
  Note("DisablePDEV#" + Id(pdev));
  EngDeletePalette(pdev->hpal);
  // This also frees the FakePdev itself, so pdev must not be used after this line.
  HeapDestroy(pdev->heap);
}

HSURF EnableSurface(DHPDEV dhpdev) {
  FakePdev* pdev = PdevOf(dhpdev);
  Note("EnableSurface#" + Id(pdev));
  if (Failing("EnableSurface")) return nullptr;
  pdev->hsurf = EngCreateDeviceSurface(reinterpret_cast<DHSURF>(pdev), {kFakeWidth, kFakeHeight},
                                       BMF_24BPP);
  EngAssociateSurface(pdev->hsurf, pdev->hdev, kFakeHooks);
  return pdev->hsurf;
}

void DisableSurface(DHPDEV dhpdev) {
  FakePdev* pdev = PdevOf(dhpdev);
  Note("DisableSurface#" + Id(pdev));
  EngDeleteSurface(pdev->hsurf);
  // Cleared so the PDEV holds no handle to a surface that has been deleted.
  pdev->hsurf = nullptr;
}

BOOL StartDoc(SURFOBJ* pso, LPWSTR pwszDocName, DWORD dwJobId) {
  Note("StartDoc#" + Id(PdevOf(pso)) + "(" + Narrow(pwszDocName) + "," + std::to_string(dwJobId) +
       ")");
  return !Failing("StartDoc");
}

BOOL EndDoc(SURFOBJ* pso, FLONG fl) {
  Note("EndDoc#" + Id(PdevOf(pso)) + "(" + std::to_string(fl) + ")");
  return !Failing("EndDoc");
}

BOOL StartPage(SURFOBJ* pso) {
  Note("StartPage#" + Id(PdevOf(pso)));
  return !Failing("StartPage");
}

BOOL SendPage(SURFOBJ* pso) {
  Note("SendPage#" + Id(PdevOf(pso)));
  return !Failing("SendPage");
}

// Order matters to DrvEnableDriver: row 0 must be EnablePDEV, row 1 ResetPDEV, and the last row is
// the one moved by kFakeTableNoEnablePDEV.
DRVFN g_whole[] = {
    {INDEX_DrvEnablePDEV, reinterpret_cast<PFN>(&EnablePDEV)},
    {INDEX_DrvResetPDEV, reinterpret_cast<PFN>(&ResetPDEV)},
    {INDEX_DrvCompletePDEV, reinterpret_cast<PFN>(&CompletePDEV)},
    {INDEX_DrvDisablePDEV, reinterpret_cast<PFN>(&DisablePDEV)},
    {INDEX_DrvEnableSurface, reinterpret_cast<PFN>(&EnableSurface)},
    {INDEX_DrvDisableSurface, reinterpret_cast<PFN>(&DisableSurface)},
    {INDEX_DrvStartDoc, reinterpret_cast<PFN>(&StartDoc)},
    {INDEX_DrvEndDoc, reinterpret_cast<PFN>(&EndDoc)},
    {INDEX_DrvStartPage, reinterpret_cast<PFN>(&StartPage)},
    {INDEX_DrvSendPage, reinterpret_cast<PFN>(&SendPage)},
};
constexpr ULONG kRows = sizeof(g_whole) / sizeof(g_whole[0]);
// The table handed to the engine; it lives as long as the library and is rebuilt by each
// DrvEnableDriver.
DRVFN g_table_copy[kRows];

const char kResourceText[] = "glyph set";
constexpr int kResourceNameValue = 7;

}  // namespace

extern "C" {

extern const PxlResource pxl_resources[] = {
    {kFakeResourceType, kResourceNameValue, kResourceText, sizeof(kResourceText)},
    {0, 0, nullptr, 0},
};

// Declared here so the ordinal table can take its address before the definition below.
int fake_attached();
extern const PXL_ORDINAL_ENTRY pxl_ordinals[] = {
    {1, "fake_attached", reinterpret_cast<void*>(&fake_attached)},
    {0, nullptr, nullptr},
};

BOOL DllMain(HINSTANCE, DWORD reason, LPVOID) {
  // Reason 1 counts up and any other reason counts down.
  g_attached += reason == 1 ? 1 : -1;
  return TRUE;
}

BOOL DrvQueryDriverInfo(DWORD dwMode, PVOID pBuffer, DWORD cbBuf, PDWORD pcbNeeded) {
  Note("QueryDriverInfo");
  if (dwMode != DRVQUERY_USERMODE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *pcbNeeded = sizeof(DWORD);
  if (pBuffer == nullptr || cbBuf < sizeof(DWORD)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  *static_cast<DWORD*>(pBuffer) = g_user_mode;
  return TRUE;
}

BOOL DrvEnableDriver(ULONG iEngineVersion, ULONG cj, DRVENABLEDATA* pded) {
  Note("EnableDriver");
  // On any of these refusals g_next_id and the table copy are left untouched.
  if (iEngineVersion < DDI_DRIVER_VERSION_NT4 || cj < sizeof(DRVENABLEDATA) ||
      Failing("EnableDriver")) {
    SetLastError(ERROR_BAD_DRIVER_LEVEL);
    return FALSE;
  }
  g_next_id = 1;  // PDEVs are numbered per enabled driver
  // Starting again from the whole table each time means spoiling from an earlier enable does not
  // carry over.
  std::memcpy(g_table_copy, g_whole, sizeof(g_whole));
  ULONG rows = kRows;
  switch (g_table) {
    // With 10 rows, --rows gives 9 and row 9 (SendPage) overwrites row 0, so EnablePDEV is gone
    // and no row appears twice.
    case kFakeTableNoEnablePDEV: g_table_copy[0] = g_table_copy[--rows]; break;
    // Row 1 (ResetPDEV) is relabelled, so two rows carry the EnablePDEV index.
    case kFakeTableDuplicateRow: g_table_copy[1].iFunc = INDEX_DrvEnablePDEV; break;
    case kFakeTableIndexOutOfRange: g_table_copy[1].iFunc = INDEX_LAST; break;
    case kFakeTableEmptyRow: g_table_copy[1].pfn = nullptr; break;
    default: break;
  }
  // Whatever fake_version set is reported, even a version the engine does not accept.
  pded->iDriverVersion = g_version;
  pded->c = rows;
  pded->pdrvfn = g_table_copy;
  return TRUE;
}

void DrvDisableDriver() { Note("DisableDriver"); }

// The pointer stays valid only until the log next changes.
const char* fake_log() { return g_log.c_str(); }
void fake_note(const char* entry) { Note(entry); }
void fake_reset() {
  g_log.clear();
  g_fail.clear();
  g_table = kFakeTableWhole;
  g_version = DDI_DRIVER_VERSION_NT4;
  g_user_mode = 1;
  g_next_id = 1;
}
void fake_fail(const char* call) { g_fail = call; }
void fake_table(int mode) { g_table = mode; }
void fake_version(ULONG version) { g_version = version; }
void fake_user_mode(DWORD answer) { g_user_mode = answer; }
int fake_attached() { return g_attached; }

}  // extern "C"
