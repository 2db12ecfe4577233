// Printers and their drivers: opening with the access asked for, the
// printer and driver information levels, adding printers and drivers.
#include <cstddef>
#include <optional>

#include "driver_ui.h"
#include "handles.h"
#include "kernel/last_error.h"
#include "packer.h"

using pxl::sysdb::Fold;
using pxl::sysdb::Statement;
using pxl::sysdb::Transaction;
using pxl::sysdb::WideView;

namespace pxl::spooler {
namespace {

// These are the four generic rights bits of an ACCESS_MASK; GrantAccess removes them from a
// request and adds the matching specific rights instead.
constexpr ACCESS_MASK kGenericRead = 0x80000000;
constexpr ACCESS_MASK kGenericWrite = 0x40000000;
constexpr ACCESS_MASK kGenericExecute = 0x20000000;
constexpr ACCESS_MASK kGenericAll = 0x10000000;
// These are the rights that only an administrator can be granted on a printer or on the server.
constexpr ACCESS_MASK kAdminPrinterRights = PRINTER_ACCESS_ADMINISTER | DELETE | WRITE_DAC | WRITE_OWNER;
constexpr ACCESS_MASK kAdminServerRights = SERVER_ACCESS_ADMINISTER | DELETE | WRITE_DAC | WRITE_OWNER;
// This is the only environment drivers are stored under or queried for; AddDriverEntry and
// GetPrinterDriverW compare against its folded form.
constexpr char16_t kEnvironment[] = u"Windows NT x86";
constexpr char16_t kDefaultPrintProcessor[] = u"winprint";
constexpr char16_t kDefaultDatatype[] = u"RAW";

// Maps a requested mask to the granted one, or to nullopt when administrator rights would go to a
// non-administrator. For a printer, GENERIC_READ becomes READ_CONTROL | PRINTER_ACCESS_USE, and a
// request of 0 gets the same. GENERIC_ALL becomes PRINTER_ALL_ACCESS, which includes
// PRINTER_ACCESS_ADMINISTER and so needs an administrator.
std::optional<ACCESS_MASK> GrantAccess(ACCESS_MASK asked, bool server) {
  const ACCESS_MASK all = server ? SERVER_ALL_ACCESS : PRINTER_ALL_ACCESS;
  const ACCESS_MASK use = server ? (READ_CONTROL | SERVER_ACCESS_ENUMERATE) : (READ_CONTROL | PRINTER_ACCESS_USE);
  // Specific bits that were asked for are kept as they are, so asking for
  // PRINTER_ACCESS_ADMINISTER directly also triggers the administrator check.
  ACCESS_MASK granted = asked & ~(kGenericRead | kGenericWrite | kGenericExecute | kGenericAll);
  // Read, write and execute all map to the same use rights; none of them adds administer rights.
  if (asked & (kGenericRead | kGenericWrite | kGenericExecute)) granted |= use;
  if (asked & kGenericAll) granted |= all;
  if (granted == 0) granted = use;
  if ((granted & (server ? kAdminServerRights : kAdminPrinterRights)) && !UserIsAdministrator()) return std::nullopt;
  return granted;
}

// One spl_printers row with its job count; the DWORD fields are narrowed from the database
// integers.
struct PrinterRow {
  std::int64_t id = 0;
  std::u16string name, share, port, driver, comment, location, sep_file, print_processor, datatype, parameters;
  std::vector<BYTE> devmode;
  DWORD attributes = 0, priority = 0, default_priority = 0, start_time = 0, until_time = 0, status = 0, jobs = 0;
};

// Ends in a space so callers can append a WHERE or ORDER BY clause. The last column counts the
// printer's jobs whose status has bit 8 set, and it feeds cJobs.
constexpr char kPrinterColumns[] =
    "SELECT id, name, share, port, driver, comment, location, devmode, sep_file, print_processor, datatype, "
    "parameters, attributes, priority, default_priority, start_time, until_time, status, "
    "(SELECT COUNT(*) FROM spl_jobs j WHERE j.printer = spl_printers.id AND (j.status & 8) <> 0) FROM spl_printers ";

// The column indexes follow kPrinterColumns exactly; adding a column there means shifting these.
PrinterRow ReadRow(const Statement& st) {
  PrinterRow r;
  r.id = st.Int(0);
  r.name = st.Text(1);
  r.share = st.Text(2);
  r.port = st.Text(3);
  r.driver = st.Text(4);
  r.comment = st.Text(5);
  r.location = st.Text(6);
  r.devmode = st.Blob(7);
  r.sep_file = st.Text(8);
  r.print_processor = st.Text(9);
  r.datatype = st.Text(10);
  r.parameters = st.Text(11);
  r.attributes = static_cast<DWORD>(st.Int(12));
  r.priority = static_cast<DWORD>(st.Int(13));
  r.default_priority = static_cast<DWORD>(st.Int(14));
  r.start_time = static_cast<DWORD>(st.Int(15));
  r.until_time = static_cast<DWORD>(st.Int(16));
  r.status = static_cast<DWORD>(st.Int(17));
  r.jobs = static_cast<DWORD>(st.Int(18));
  return r;
}

// Appends one record of the given level plus its texts; for a level other than 1, 2, 4 or 5 it
// returns false and adds nothing. Empty texts still get an empty string rather than a null
// pointer.
bool AddPrinterRecord(Packer& packer, const PrinterRow& r, DWORD level) {
  switch (level) {
    case 1: {
      // The flag is fixed; the three pointers start null and are filled by the Text calls below.
      std::size_t i = packer.Add(PRINTER_INFO_1W{0x00800000 /* PRINTER_ENUM_ICON8 */, nullptr, nullptr, nullptr});
      // The description joins name, driver and location with commas, for example P1,DrvA,Hall 2.
      packer.Text(i, offsetof(PRINTER_INFO_1W, pDescription), r.name + u"," + r.driver + u"," + r.location);
      packer.Text(i, offsetof(PRINTER_INFO_1W, pName), r.name);
      packer.Text(i, offsetof(PRINTER_INFO_1W, pComment), r.comment);
      return true;
    }
    case 2: {
      // Value-initialised, so the members not set here, such as pSecurityDescriptor, stay zero or
      // null.
      PRINTER_INFO_2W info{};
      info.Attributes = r.attributes;
      info.Priority = r.priority;
      info.DefaultPriority = r.default_priority;
      info.StartTime = r.start_time;
      info.UntilTime = r.until_time;
      info.Status = r.status;
      info.cJobs = r.jobs;
      std::size_t i = packer.Add(info);
      packer.Text(i, offsetof(PRINTER_INFO_2W, pPrinterName), r.name);
      packer.Text(i, offsetof(PRINTER_INFO_2W, pShareName), r.share);
      packer.Text(i, offsetof(PRINTER_INFO_2W, pPortName), r.port);
      packer.Text(i, offsetof(PRINTER_INFO_2W, pDriverName), r.driver);
      packer.Text(i, offsetof(PRINTER_INFO_2W, pComment), r.comment);
      packer.Text(i, offsetof(PRINTER_INFO_2W, pLocation), r.location);
      // An empty DEVMODE blob leaves pDevMode null.
      packer.Bytes(i, offsetof(PRINTER_INFO_2W, pDevMode), r.devmode);
      packer.Text(i, offsetof(PRINTER_INFO_2W, pSepFile), r.sep_file);
      packer.Text(i, offsetof(PRINTER_INFO_2W, pPrintProcessor), r.print_processor);
      packer.Text(i, offsetof(PRINTER_INFO_2W, pDatatype), r.datatype);
      packer.Text(i, offsetof(PRINTER_INFO_2W, pParameters), r.parameters);
      return true;
    }
    case 4: {
      std::size_t i = packer.Add(PRINTER_INFO_4W{nullptr, nullptr, r.attributes});
      packer.Text(i, offsetof(PRINTER_INFO_4W, pPrinterName), r.name);
      return true;
    }
    case 5: {
      // The two timeout members get fixed values, not values from the row.
      std::size_t i = packer.Add(PRINTER_INFO_5W{nullptr, nullptr, r.attributes, 15000, 45000});
      packer.Text(i, offsetof(PRINTER_INFO_5W, pPrinterName), r.name);
      packer.Text(i, offsetof(PRINTER_INFO_5W, pPortName), r.port);
      return true;
    }
    default:
      return false;
  }
}

// A driver row as GetPrinterDriverW reads it; the member order matters because that call fills it
// by aggregate initialisation.
struct DriverRow {
  std::u16string name, environment, driver_path, data_file, config_file, help_file, monitor, default_datatype;
  std::vector<BYTE> dependent_files;
  DWORD version = 3;
};

bool AddDriverRecord(Packer& packer, const DriverRow& d, DWORD level) {
  // Packs the five texts that levels 2 and 3 have in common, given their offsets in the chosen
  // struct.
  auto texts = [&](std::size_t i, std::size_t name, std::size_t env, std::size_t path, std::size_t data,
                   std::size_t config) {
    packer.Text(i, name, d.name);
    packer.Text(i, env, d.environment);
    packer.Text(i, path, d.driver_path);
    packer.Text(i, data, d.data_file);
    packer.Text(i, config, d.config_file);
  };
  switch (level) {
    case 1: {
      std::size_t i = packer.Add(DRIVER_INFO_1W{nullptr});
      packer.Text(i, offsetof(DRIVER_INFO_1W, pName), d.name);
      return true;
    }
    case 2: {
      std::size_t i = packer.Add(DRIVER_INFO_2W{d.version, nullptr, nullptr, nullptr, nullptr, nullptr});
      texts(i, offsetof(DRIVER_INFO_2W, pName), offsetof(DRIVER_INFO_2W, pEnvironment),
            offsetof(DRIVER_INFO_2W, pDriverPath), offsetof(DRIVER_INFO_2W, pDataFile),
            offsetof(DRIVER_INFO_2W, pConfigFile));
      return true;
    }
    case 3: {
      DRIVER_INFO_3W info{};
      info.cVersion = d.version;
      std::size_t i = packer.Add(info);
      texts(i, offsetof(DRIVER_INFO_3W, pName), offsetof(DRIVER_INFO_3W, pEnvironment),
            offsetof(DRIVER_INFO_3W, pDriverPath), offsetof(DRIVER_INFO_3W, pDataFile),
            offsetof(DRIVER_INFO_3W, pConfigFile));
      packer.Text(i, offsetof(DRIVER_INFO_3W, pHelpFile), d.help_file);
      // Dependent files are passed on as a multi-string blob; an empty blob gives a null pointer.
      packer.Bytes(i, offsetof(DRIVER_INFO_3W, pDependentFiles), d.dependent_files);
      // Unlike the other texts, an empty monitor name yields a null pMonitorName instead of an
      // empty string.
      packer.Text(i, offsetof(DRIVER_INFO_3W, pMonitorName), d.monitor, !d.monitor.empty());
      packer.Text(i, offsetof(DRIVER_INFO_3W, pDefaultDataType), d.default_datatype);
      return true;
    }
    default:
      return false;
  }
}

// Turns the packer's error code into the BOOL convention. On a too-small buffer *needed is set
// anyway, so callers can retry with that size.
BOOL Answer(Packer& packer, LPBYTE out, DWORD size, LPDWORD needed) {
  DWORD rc = packer.Write(out, size, needed);
  return rc == ERROR_SUCCESS ? TRUE : FailWith(rc);
}

// A list of NUL-terminated texts ending in an empty one, as bytes.
std::vector<BYTE> MultiTextBytes(const WCHAR* list) {
  // A null or empty list yields no bytes, which the packer turns into a null pointer.
  if (!list || !*list) return {};
  std::size_t n = 0;
  while (list[n] || list[n + 1]) ++n;
  n += 2;
  const auto* p = reinterpret_cast<const BYTE*>(list);
  return std::vector<BYTE>(p, p + n * sizeof(WCHAR));
}

}  // namespace
}  // namespace pxl::spooler

using namespace pxl::spooler;
using pxl::PlatformCall;

BOOL OpenPrinterW(LPWSTR pPrinterName, LPHANDLE phPrinter, LPPRINTER_DEFAULTSW pDefault) {
  if (!phPrinter) return FailWith(ERROR_INVALID_PARAMETER);
  *phPrinter = nullptr;
  // *phPrinter is already null here, so every failure from this point leaves the caller with no
  // handle.
  if (DWORD e = Injected(PlatformCall::kOpenPrinter)) return FailWith(e);
  auto name = WideView(pPrinterName);
  ACCESS_MASK asked = pDefault ? pDefault->DesiredAccess : 0;
  // An empty name opens the server handle with printer id 0, which the printer calls reject with
  // ERROR_INVALID_HANDLE.
  if (name.empty()) {
    auto granted = GrantAccess(asked, true);
    if (!granted) return FailWith(ERROR_ACCESS_DENIED);
    *phPrinter = NewHandle(0, u"", *granted);
    return TRUE;
  }
  Transaction txn(Transaction::Kind::kRead);
  if (!txn.Ok()) return FailWith(txn.Error());
  Statement st(txn, "SELECT id, name FROM spl_printers WHERE fold = ?");
  // The name is looked up before access is granted, so an unknown printer fails with
  // ERROR_INVALID_PRINTER_NAME even for a request that would be denied.
  if (!st.Bind(1, Fold(name)).Step()) return FailWith(ERROR_INVALID_PRINTER_NAME);
  auto granted = GrantAccess(asked, false);
  if (!granted) return FailWith(ERROR_ACCESS_DENIED);
  *phPrinter = NewHandle(st.Int(0), st.Text(1), *granted);
  // The DEVMODE from the defaults is kept on the handle; the printer row itself is not touched.
  if (pDefault) Lookup(*phPrinter)->devmode = DevmodeBytes(pDefault->pDevMode);
  return TRUE;
}

BOOL ResetPrinterW(HANDLE hPrinter, LPPRINTER_DEFAULTSW pDefault) {
  PrinterHandle* handle = Lookup(hPrinter);
  if (!handle) return FALSE;
  if (handle->printer == 0) return FailWith(ERROR_INVALID_HANDLE);
  // No DEVMODE keeps the one the handle has.
  if (pDefault && pDefault->pDevMode) handle->devmode = DevmodeBytes(pDefault->pDevMode);
  return TRUE;
}

BOOL ClosePrinter(HANDLE hPrinter) {
  PrinterHandle* handle = Lookup(hPrinter);
  if (!handle) return FALSE;
  // An open document is ended first, while the handle can still be looked up.
  if (handle->job) EndDocPrinter(hPrinter);
  ForgetHandle(handle);
  return TRUE;
}

BOOL GetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD cbBuf, LPDWORD pcbNeeded) {
  PrinterHandle* handle = Lookup(hPrinter);
  if (!handle) return FALSE;
  if (!pcbNeeded) return FailWith(ERROR_INVALID_PARAMETER);
  if (DWORD e = Injected(PlatformCall::kGetPrinter)) return FailWith(e);
  if (handle->printer == 0) return FailWith(ERROR_INVALID_HANDLE);
  Transaction txn(Transaction::Kind::kRead);
  if (!txn.Ok()) return FailWith(txn.Error());
  // The row is read before the level is checked, so a missing printer reports
  // ERROR_INVALID_PRINTER_NAME before an unknown level is noticed.
  Statement st(txn, (std::string(kPrinterColumns) + "WHERE id = ?").c_str());
  if (!st.Bind(1, handle->printer).Step()) return FailWith(ERROR_INVALID_PRINTER_NAME);
  Packer packer;
  if (!AddPrinterRecord(packer, ReadRow(st), Level)) return FailWith(ERROR_INVALID_LEVEL);
  return Answer(packer, pPrinter, cbBuf, pcbNeeded);
}

BOOL SetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD Command) {
  PrinterHandle* handle = Lookup(hPrinter);
  if (!handle) return FALSE;
  if (handle->printer == 0) return FailWith(ERROR_INVALID_HANDLE);
  // Both level 0 and level 2 need administer access on a printer handle.
  if (!(handle->access & PRINTER_ACCESS_ADMINISTER)) return FailWith(ERROR_ACCESS_DENIED);
  if (Level == 0) {
    // Pause, resume and purge have nothing to act on: jobs go straight to
    // their output files.
    return Command >= PRINTER_CONTROL_PAUSE && Command <= PRINTER_CONTROL_SET_STATUS ? TRUE
                                                                                     : FailWith(ERROR_INVALID_PARAMETER);
  }
  if (Level != 2) return FailWith(ERROR_INVALID_LEVEL);
  const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(pPrinter);
  if (!info || !info->pPortName || !info->pDriverName) return FailWith(ERROR_INVALID_PARAMETER);
  // The DEVMODE to store is worked out from the new driver name before the transaction opens.
  const std::vector<BYTE> devmode = StoredDevmode(WideView(info->pDriverName), info->pDevMode);
  Transaction txn(Transaction::Kind::kWrite);
  if (!txn.Ok()) return FailWith(txn.Error());
  Statement driver(txn, "SELECT name FROM spl_drivers WHERE fold = ?");
  // The driver must exist; its stored spelling, not the caller's, goes into the printer row.
  if (!driver.Bind(1, Fold(WideView(info->pDriverName))).Step()) return FailWith(ERROR_UNKNOWN_PRINTER_DRIVER);
  // This update leaves the print processor, the default priority and the start and until times
  // unchanged.
  Statement st(txn,
               "UPDATE spl_printers SET share = ?, port = ?, driver = ?, comment = ?, location = ?, devmode = ?, "
               "sep_file = ?, datatype = ?, parameters = ?, attributes = ?, priority = ? WHERE id = ?");
  st.Bind(1, WideView(info->pShareName))
      .Bind(2, WideView(info->pPortName))
      .Bind(3, driver.Text(0))
      .Bind(4, WideView(info->pComment))
      .Bind(5, WideView(info->pLocation));
  if (devmode.empty()) {
    st.BindNull(6);
  } else {
    st.BindBlob(6, devmode.data(), devmode.size());
  }
  // A null datatype resets to RAW; the other texts are bound through WideView as given.
  st.Bind(7, WideView(info->pSepFile))
      .Bind(8, info->pDatatype ? WideView(info->pDatatype) : std::u16string_view(kDefaultDatatype))
      .Bind(9, WideView(info->pParameters))
      .Bind(10, info->Attributes)
      .Bind(11, info->Priority)
      .Bind(12, handle->printer);
  if (!st.Run()) return FailWith(ERROR_CANTWRITE);
  // No updated row means no printer with the handle's id remains.
  if (sqlite3_changes(txn.Db()) == 0) return FailWith(ERROR_INVALID_PRINTER_NAME);
  return txn.Commit() ? TRUE : FailWith(txn.Error());
}

BOOL EnumPrintersW(DWORD Flags, LPWSTR Name, DWORD Level, LPBYTE pPrinterEnum, DWORD cbBuf, LPDWORD pcbNeeded,
                   LPDWORD pcReturned) {
  if (!pcbNeeded || !pcReturned) return FailWith(ERROR_INVALID_PARAMETER);
  *pcReturned = 0;
  // The level is checked here because the loop below ignores AddPrinterRecord's result.
  if (Level != 1 && Level != 2 && Level != 4 && Level != 5) return FailWith(ERROR_INVALID_LEVEL);
  Transaction txn(Transaction::Kind::kRead);
  if (!txn.Ok()) return FailWith(txn.Error());
  Packer packer;
  DWORD count = 0;
  // Printers are listed only when PRINTER_ENUM_NAME is missing or the name is empty; a named
  // enumeration lists nothing and answers with a count of 0.
  if (!(Flags & PRINTER_ENUM_NAME) || WideView(Name).empty()) {
    Statement st(txn, (std::string(kPrinterColumns) + "ORDER BY id").c_str());
    while (st.Step()) {
      AddPrinterRecord(packer, ReadRow(st), Level);
      ++count;
    }
    if (st.Failed()) return FailWith(ERROR_CANTREAD);
  }
  // *pcReturned is set only on success; on a short buffer *pcbNeeded holds the size of the whole
  // list.
  if (!Answer(packer, pPrinterEnum, cbBuf, pcbNeeded)) return FALSE;
  *pcReturned = count;
  return TRUE;
}

namespace {

HANDLE AddPrinterEntry(DWORD Level, LPBYTE pPrinter) {
  // The comma operator lets FailWith record the error while the function returns a null handle.
  if (Level != 2) return FailWith(ERROR_INVALID_LEVEL), nullptr;
  const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(pPrinter);
  if (!info || WideView(info->pPrinterName).empty() || WideView(info->pPortName).empty() ||
      WideView(info->pDriverName).empty())
    return FailWith(ERROR_INVALID_PARAMETER), nullptr;
  if (!pxl::UserIsAdministrator()) return FailWith(ERROR_ACCESS_DENIED), nullptr;
  auto name = WideView(info->pPrinterName);
  if (name.find(u'\\') != std::u16string_view::npos || name.find(u',') != std::u16string_view::npos)
    return FailWith(ERROR_INVALID_PRINTER_NAME), nullptr;
  const std::vector<BYTE> devmode = StoredDevmode(WideView(info->pDriverName), info->pDevMode);
  Transaction txn(Transaction::Kind::kWrite);
  if (!txn.Ok()) return FailWith(txn.Error()), nullptr;
  Statement driver(txn, "SELECT name FROM spl_drivers WHERE fold = ?");
  if (!driver.Bind(1, Fold(WideView(info->pDriverName))).Step())
    return FailWith(ERROR_UNKNOWN_PRINTER_DRIVER), nullptr;
  // A name already taken, compared by its folded form, is refused before anything is written.
  Statement exists(txn, "SELECT 1 FROM spl_printers WHERE fold = ?");
  if (exists.Bind(1, Fold(name)).Step()) return FailWith(ERROR_PRINTER_ALREADY_EXISTS), nullptr;
  Statement st(txn,
               "INSERT INTO spl_printers(fold, name, share, port, driver, comment, location, devmode, sep_file, "
               "print_processor, datatype, parameters, attributes, priority, default_priority, start_time, "
               "until_time, status) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0)");
  st.Bind(1, Fold(name))
      .Bind(2, name)
      .Bind(3, WideView(info->pShareName))
      .Bind(4, WideView(info->pPortName))
      .Bind(5, driver.Text(0))
      .Bind(6, WideView(info->pComment))
      .Bind(7, WideView(info->pLocation));
  if (devmode.empty()) {
    st.BindNull(8);
  } else {
    st.BindBlob(8, devmode.data(), devmode.size());
  }
  st.Bind(9, WideView(info->pSepFile))
      .Bind(10, info->pPrintProcessor ? WideView(info->pPrintProcessor) : std::u16string_view(kDefaultPrintProcessor))
      .Bind(11, info->pDatatype ? WideView(info->pDatatype) : std::u16string_view(kDefaultDatatype))
      .Bind(12, WideView(info->pParameters))
      .Bind(13, info->Attributes | PRINTER_ATTRIBUTE_LOCAL)
      .Bind(14, info->Priority ? info->Priority : 1)
      .Bind(15, info->DefaultPriority)
      .Bind(16, info->StartTime)
      .Bind(17, info->UntilTime);
  if (!st.Run()) return FailWith(ERROR_CANTWRITE), nullptr;
  // The new id is read inside the transaction, right after the insert, and becomes the handle's
  // printer.
  std::int64_t id = sqlite3_last_insert_rowid(txn.Db());
  if (!txn.Commit()) return FailWith(txn.Error()), nullptr;
  // The creator gets full access on the new handle, since the administrator check above has
  // passed.
  return NewHandle(id, std::u16string(name), PRINTER_ALL_ACCESS);
}

}  // namespace

HANDLE AddPrinterW(LPWSTR, DWORD Level, LPBYTE pPrinter) {
  HANDLE h = AddPrinterEntry(Level, pPrinter);
  // The driver sets its new printer up (forms, printer data), once the
  // printer is in the database.
  if (h) RunPrinterEvent(Lookup(h)->name, PRINTER_EVENT_INITIALIZE);
  return h;
}

BOOL DeletePrinter(HANDLE hPrinter) {
  PrinterHandle* handle = Lookup(hPrinter);
  if (!handle) return FALSE;
  if (handle->printer == 0) return FailWith(ERROR_INVALID_HANDLE);
  // Needs DELETE, which GrantAccess gives only to an administrator.
  if (!(handle->access & DELETE)) return FailWith(ERROR_ACCESS_DENIED);
  Transaction txn(Transaction::Kind::kWrite);
  if (!txn.Ok()) return FailWith(txn.Error());
  // The printer's data rows are deleted before the printer row, within the same transaction.
  Statement data(txn, "DELETE FROM spl_printer_data WHERE printer = ?");
  Statement printer(txn, "DELETE FROM spl_printers WHERE id = ?");
  if (!data.Bind(1, handle->printer).Run() || !printer.Bind(1, handle->printer).Run()) return FailWith(ERROR_CANTWRITE);
  return txn.Commit() ? TRUE : FailWith(txn.Error());
}

namespace {

// Validates and stores one driver, and fills upgraded with the printers already using a driver of
// that name; the caller runs the upgrades only when this returns TRUE.
BOOL AddDriverEntry(DWORD Level, LPBYTE pDriverInfo, std::vector<std::u16string>& upgraded) {
  if (Level != 2 && Level != 3) return FailWith(ERROR_INVALID_LEVEL);
  // Levels 2 and 3 share their first six members.
  const auto* info = reinterpret_cast<const DRIVER_INFO_3W*>(pDriverInfo);
  if (!info || WideView(info->pName).empty() || WideView(info->pDriverPath).empty() ||
      WideView(info->pDataFile).empty() || WideView(info->pConfigFile).empty())
    return FailWith(ERROR_INVALID_PARAMETER);
  if (!pxl::UserIsAdministrator()) return FailWith(ERROR_ACCESS_DENIED);
  auto environment = info->pEnvironment ? WideView(info->pEnvironment) : std::u16string_view(kEnvironment);
  // A null environment means the default one; any other environment is refused.
  if (Fold(environment) != Fold(kEnvironment)) return FailWith(ERROR_INVALID_ENVIRONMENT);
  const bool three = Level == 3;
  // The dependent-files list is read only at level 3, because level 2 has no such member.
  std::vector<BYTE> dependent = three ? MultiTextBytes(info->pDependentFiles) : std::vector<BYTE>{};
  Transaction txn(Transaction::Kind::kWrite);
  if (!txn.Ok()) return FailWith(txn.Error());
  // Adding a driver of an existing name replaces it (an upgrade): each of
  // its printers is upgraded by the new driver afterwards.
  {
    // Collected before the replace, inside the same transaction; an empty result means the driver
    // is new.
    Statement printers(txn, "SELECT p.name FROM spl_printers p JOIN spl_drivers d ON d.name = p.driver "
                            "WHERE d.fold = ? ORDER BY p.id");
    printers.Bind(1, Fold(WideView(info->pName)));
    while (printers.Step()) upgraded.push_back(printers.Text(0));
  }
  // INSERT OR REPLACE writes this row in place of any existing driver row that conflicts with it.
  Statement st(txn,
               "INSERT OR REPLACE INTO spl_drivers(fold, name, version, environment, driver_path, data_file, "
               "config_file, help_file, dependent_files, monitor, default_datatype) "
               "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  st.Bind(1, Fold(WideView(info->pName)))
      .Bind(2, WideView(info->pName))
      .Bind(3, info->cVersion ? info->cVersion : 3)
      .Bind(4, kEnvironment)
      .Bind(5, WideView(info->pDriverPath))
      .Bind(6, WideView(info->pDataFile))
      .Bind(7, WideView(info->pConfigFile))
      .Bind(8, three ? WideView(info->pHelpFile) : u"")
      .BindBlob(9, dependent.data(), dependent.size())
      .Bind(10, three ? WideView(info->pMonitorName) : u"")
      .Bind(11, three && info->pDefaultDataType ? WideView(info->pDefaultDataType) : std::u16string_view(kDefaultDatatype));
  if (!st.Run()) return FailWith(ERROR_CANTWRITE);
  return txn.Commit() ? TRUE : FailWith(txn.Error());
}

}  // namespace

BOOL AddPrinterDriverW(LPWSTR, DWORD Level, LPBYTE pDriverInfo) {
  std::vector<std::u16string> upgraded;
  if (!AddDriverEntry(Level, pDriverInfo, upgraded)) return FALSE;
  const auto* info = reinterpret_cast<const DRIVER_INFO_3W*>(pDriverInfo);
  // Each collected printer is upgraded with the new driver and configuration paths, one at a time
  // after the commit. Only members that both levels share are read through the cast.
  for (const auto& printer : upgraded)
    RunDriverUpgrade(printer, std::u16string(WideView(info->pDriverPath)), std::u16string(WideView(info->pConfigFile)));
  return TRUE;
}

BOOL GetPrinterDriverW(HANDLE hPrinter, LPWSTR pEnvironment, DWORD Level, LPBYTE pDriverInfo, DWORD cbBuf,
                       LPDWORD pcbNeeded) {
  PrinterHandle* handle = Lookup(hPrinter);
  if (!handle) return FALSE;
  if (!pcbNeeded) return FailWith(ERROR_INVALID_PARAMETER);
  if (DWORD e = Injected(PlatformCall::kGetPrinterDriver)) return FailWith(e);
  if (handle->printer == 0) return FailWith(ERROR_INVALID_HANDLE);
  if (Level < 1 || Level > 3) return FailWith(ERROR_INVALID_LEVEL);
  // A null or empty environment means the default; any other must fold equal to it.
  if (pEnvironment && *pEnvironment && Fold(WideView(pEnvironment)) != Fold(kEnvironment))
    return FailWith(ERROR_UNKNOWN_PRINTER_DRIVER);
  Transaction txn(Transaction::Kind::kRead);
  if (!txn.Ok()) return FailWith(txn.Error());
  Statement st(txn,
               "SELECT d.name, d.environment, d.driver_path, d.data_file, d.config_file, d.help_file, "
               "d.dependent_files, d.monitor, d.default_datatype, d.version FROM spl_printers p "
               "JOIN spl_drivers d ON d.name = p.driver WHERE p.id = ?");
  // The join is by driver name, so a printer whose driver row is gone fails with
  // ERROR_UNKNOWN_PRINTER_DRIVER.
  if (!st.Bind(1, handle->printer).Step()) return FailWith(ERROR_UNKNOWN_PRINTER_DRIVER);
  // The columns are taken out of order to match DriverRow's member order: monitor and default
  // datatype (7, 8) come before the dependent-files blob (6).
  DriverRow d{st.Text(0), st.Text(1), st.Text(2), st.Text(3), st.Text(4), st.Text(5), st.Text(7), st.Text(8),
              st.Blob(6), static_cast<DWORD>(st.Int(9))};
  Packer packer;
  // The result is ignored because the level is already limited to 1 through 3.
  AddDriverRecord(packer, d, Level);
  return Answer(packer, pDriverInfo, cbBuf, pcbNeeded);
}
