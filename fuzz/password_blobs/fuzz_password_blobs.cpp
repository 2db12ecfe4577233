// The protected passwords as the driver reads them back: the user and login
// passwords under the current user's "Printers\<printer>\" key and the
// alternate password in the printer's data, each a blob of the
// data-protection service that anyone who can write the value may replace.
// A blob is unprotected only into the settings of the job that needs it: a
// PDEV's start reads the alternate password with the printer's settings,
// the job header the user or login password of its authentication mode
// (fuzz/common/job_start.h). Whatever a blob holds, nothing may read
// outside it or a field, crash or leak, and the header keeps its shape.
//
// The run's keys are fixed (written into its state folder before any blob
// is made), so that blobs the seeds hold open as the driver's own would.
//
// Input: u8 the user authentication mode (% 3), then up to three blobs, each
// u8 flags (bits 0-1: 0 user password, 1 login password, 2 alternate
// password; bit 2: the bytes are the password's clear bytes, which the
// target protects as the driver does, else the blob's own bytes), u16
// length (up to 1024), and that many bytes. A password not given has no
// value.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "crypt/user_key.h"
#include "input_reader.h"
#include "job_start.h"
#include "model/item_ids.h"
#include "model/printer_record.h"
#include "registry_value.h"
#include "sample_printer.h"
#include "win/memory.h"
#include "win/wincrypt.h"
#include "win/winreg.h"
#include "win/winspool.h"

namespace {

constexpr char16_t kPrinter[] = u"Fuzz Password Printer";
constexpr std::size_t kMostBytes = 1024;

struct Setup {
  fuzzprinter::SamplePrinter* sample = nullptr;
  std::u16string keys[2];  // Printers\<printer>\USERPASSWORD and \LOGINPASSWORD
};
Setup* g_setup = nullptr;

void Check(bool ok) {
  if (!ok) std::abort();
}

// A key file of 32 fixed bytes, as the service would have made it.
void WriteKey(const std::string& path, char fill) {
  {
    std::ofstream out(path, std::ios::binary);
    out << std::string(32, fill);
  }
  Check(::chmod(path.c_str(), 0600) == 0);
}

void MakeSetup() {
  auto* s = new Setup;
  s->sample = fuzzprinter::MakeSamplePrinter(kPrinter);
  fuzzcommon::HoldJobLibraries();
  const std::u16string base = std::u16string(u"Printers\\") + kPrinter;
  s->keys[0] = base + IDENTITY_USERPASSWORD;
  s->keys[1] = base + IDENTITY_LOGINPASSWORD;
  const std::string machine = pxl::crypt::MachineKeyPath();
  Check(::mkdir(machine.substr(0, machine.rfind('/')).c_str(), 0700) == 0 || errno == EEXIST);
  WriteKey(pxl::crypt::UserKeyPath(), 'u');
  WriteKey(machine, 'm');
  g_setup = s;
}

using Reader = fuzzcommon::InputReader;

// The clear bytes protected as the driver protects the password: the
// alternate one for the machine, the others for the user.
std::string Seal(const std::string& clear, bool machine) {
  DATA_BLOB in{static_cast<DWORD>(clear.size()), reinterpret_cast<BYTE*>(const_cast<char*>(clear.data()))};
  DATA_BLOB out{0, nullptr};
  const DWORD flags = CRYPTPROTECT_UI_FORBIDDEN | (machine ? CRYPTPROTECT_LOCAL_MACHINE : 0);
  Check(CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, flags, &out) != FALSE);
  std::string sealed(reinterpret_cast<const char*>(out.pbData), out.cbData);
  LocalFree(out.pbData);
  return sealed;
}

void ClearValues() {
  for (const std::u16string& key : g_setup->keys) RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str());
  std::u16string name = PRINTERDATA_ALTPASSWORD_VALUE;
  DeletePrinterDataW(g_setup->sample->handle, name.data());
}

void SetBlob(int which, const std::string& blob) {
  if (which == 2) {
    std::u16string name = PRINTERDATA_ALTPASSWORD_VALUE;
    Check(SetPrinterDataW(g_setup->sample->handle, name.data(), REG_BINARY,
                          reinterpret_cast<BYTE*>(const_cast<char*>(blob.data())),
                          static_cast<DWORD>(blob.size())) == ERROR_SUCCESS);
    return;
  }
  // The value is named as its key's own path, as the driver stores it.
  const std::u16string& path = g_setup->keys[which];
  Check(fuzzcommon::SetRegistryValue(HKEY_CURRENT_USER, path.c_str(), path.c_str(), REG_BINARY, blob));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  MakeSetup();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size > 4096) return 0;
  Reader in{data, size};
  const std::uint8_t mode = in.U8() % 3;
  ClearValues();
  for (int n = 0; n < 3 && in.Has(3); ++n) {
    const std::uint8_t flags = in.U8();
    const int which = (flags & 3) % 3;
    std::size_t length = in.U8();
    length = std::min<std::size_t>(length | std::size_t{in.U8()} << 8, kMostBytes);
    std::string bytes;
    for (; length > 0 && in.Has(1); --length) bytes.push_back(static_cast<char>(in.U8()));
    SetBlob(which, (flags & 4) ? Seal(bytes, which == 2) : bytes);
  }
  fuzzcommon::StartJob(g_setup->sample->handle, kPrinter, u"Fuzz document",
                       [&](PDEV* pdev) { fuzzcommon::SetPdevNumber(pdev, kItemAuthMode, mode); });
  return 0;
}
