// Who a job comes from, read from values other programs and users set: the
// user name stored for the printer (the current user's
// "Printers\<printer>\USERNAME"), the machine's default logon name
// (Winlogon's DefaultUserName) and the document monitor's installation (its
// key's default value, the client's installed file, and "VtqApi", the
// library), all of any type and any bytes. Each input is one job's start
// (fuzz/common/job_start.h): its header must keep its shape whatever the
// values hold, and nothing may read outside a value or crash.
//
// A library the monitor's values name is loaded into the process; only the
// client stand-in is let load (fuzz inputs could name any library on the
// machine): when the values, as the driver reads them, name another, the
// job runs with the monitor off.
//
// Input: u8 settings (bits 0-1: the user authentication mode, 0 the job's
// user, 1 the stored user name, 2 none; bits 2-3: the host name mode;
// bit 4: the monitor on; bit 5: the monitor for this job), then values,
// each u8 which (0 user name, 1 default logon name, 2 monitor's installed
// file, 3 monitor's library), u8 type (0 absent, 1 REG_SZ, 2 REG_EXPAND_SZ,
// 3 REG_BINARY, 4 REG_DWORD), u8 length, and that many bytes. The monitor's
// values are byte texts; one that starts with "$STATE/" names a file in the
// target's state folder, which holds the client's installed file
// (wendle.ini) and the client stand-in (libvtqapi.so).
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "input_reader.h"
#include "job_start.h"
#include "model/docmon_loader.h"
#include "model/item_ids.h"
#include "model/printer_record.h"
#include "registry_value.h"
#include "sample_printer.h"
#include "testing/docmon.h"
#include "win/winreg.h"

namespace {

constexpr char16_t kPrinter[] = u"Fuzz Identity Printer";
constexpr char16_t kWinlogonKey[] = u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon";
constexpr char16_t kDefaultUserValue[] = u"DefaultUserName";
constexpr char kStatePrefix[] = "$STATE/";

struct Setup {
  fuzzprinter::SamplePrinter* sample = nullptr;
  std::u16string user_key;  // Printers\<printer>\USERNAME, named as its own value
  std::u16string monitor_key;
  std::string state;
  std::string client;  // the client stand-in's path in the state folder
};
Setup* g_setup = nullptr;

void Check(bool ok) {
  if (!ok) std::abort();
}

void MakeSetup() {
  auto* s = new Setup;
  s->sample = fuzzprinter::MakeSamplePrinter(kPrinter);
  fuzzcommon::HoldJobLibraries();
  s->user_key = std::u16string(u"Printers\\") + kPrinter + IDENTITY_USERNAME;
  s->monitor_key.assign(WENDLE_KEY, WENDLE_KEY + sizeof WENDLE_KEY - 1);
  s->state = s->sample->state.path();
  std::ofstream(s->state + "/wendle.ini") << "[Wendle]\n";
  s->client = s->state + "/libvtqapi.so";
  Check(::symlink(pxltest::docmon::LibraryPath(pxltest::docmon::kWhole).c_str(), s->client.c_str()) == 0);
  g_setup = s;
}

using Reader = fuzzcommon::InputReader;

void ClearValues() {
  RegDeleteTreeW(HKEY_CURRENT_USER, g_setup->user_key.c_str());
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, kWinlogonKey);
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, g_setup->monitor_key.c_str());
}

DWORD TypeOf(std::uint8_t n) {
  static constexpr DWORD kTypes[] = {REG_NONE, REG_SZ, REG_EXPAND_SZ, REG_BINARY, REG_DWORD};
  return kTypes[n % 5];
}

std::u16string Wide(const char* ascii) { return std::u16string(ascii, ascii + std::strlen(ascii)); }

void SetMonitorValue(const char* name, DWORD type, std::string bytes) {
  if (bytes.rfind(kStatePrefix, 0) == 0) bytes = g_setup->state + "/" + bytes.substr(sizeof kStatePrefix - 1);
  const std::u16string wide_name = Wide(name);  // "": the key's default value
  Check(fuzzcommon::SetRegistryValue(HKEY_LOCAL_MACHINE, Wide(WENDLE_KEY).c_str(), wide_name.c_str(), type, bytes));
}

void SetValue(std::uint8_t which, DWORD type, const std::string& bytes) {
  if (type == REG_NONE) return;
  switch (which % 4) {
    case 0: Check(fuzzcommon::SetRegistryValue(HKEY_CURRENT_USER, g_setup->user_key.c_str(), g_setup->user_key.c_str(), type, bytes)); break;
    case 1: Check(fuzzcommon::SetRegistryValue(HKEY_LOCAL_MACHINE, kWinlogonKey, kDefaultUserValue, type, bytes)); break;
    case 2: SetMonitorValue("", type, bytes); break;
    default: SetMonitorValue(WENDLE_LIBRARY_VALUE, type, bytes); break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  MakeSetup();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size > 4096) return 0;
  Reader in{data, size};
  const std::uint8_t settings = in.U8();
  ClearValues();
  while (in.Has(3)) {
    const std::uint8_t which = in.U8();
    const DWORD type = TypeOf(in.U8());
    std::string bytes;
    for (std::size_t n = in.U8(); n > 0 && in.Has(1); --n) bytes.push_back(static_cast<char>(in.U8()));
    SetValue(which, type, bytes);
  }
  std::string library;
  const bool foreign = ReadWendleRegistry(&library) && library != g_setup->client;
  fuzzcommon::StartJob(g_setup->sample->handle, kPrinter, u"Fuzz document", [&](PDEV* pdev) {
    fuzzcommon::SetPdevNumber(pdev, kItemAuthMode, (settings & 3) % 3);
    fuzzcommon::SetPdevNumber(pdev, kItemHostMode, (settings >> 2 & 3) % 3);
    fuzzcommon::SetPdevNumber(pdev, kItemMonitorEnabled, !foreign && (settings & 0x10) != 0);
    fuzzcommon::SetPdevNumber(pdev, kItemMonitorThisJob, (settings & 0x20) != 0);
  });
  return 0;
}
