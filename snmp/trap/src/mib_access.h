// All MIB work of the listener: the client and subscription rows at the
// printers, the naming of received traps, and the resolution of the trap
// identifiers that clients ask for. One object per process over mibkit and
// utilkit, loaded on first use.
#pragma once

#include <string>

#include "basekit/result.h"
#include "mibkit/mib.h"
#include "snmpeng/objects.h"
#include "utilkit/mib_utility.h"

class CVrtClientEntryHandler;
class IVrtTrapTarget;

class CVrtMibAccess {
 public:
  // The process-wide access, loading the MIB when it is not loaded yet (a
  // failed load is tried again by the next call).
  static NVrcResult::ECode instance(CVrtMibAccess** out);

  // The INTEGER of column id at the row index: -2 for missing arguments,
  // the request's error or the response's (no such row included).
  NVrcResult::ECode get_column(const IVraAgent* printer, int id, const char* index, long* out);
  // Sets column id at the row index to an INTEGER; -109 when the printer
  // answers with an error status.
  NVrcResult::ECode set_column(const IVraAgent* printer, int id, const char* index, long value);

  // The client row of a client-entry handler.
  NVrcResult::ECode read_client_id(const CVrtClientEntryHandler& handler, long* out);
  // Row status (with the client type, except for client type 3) in one set.
  NVrcResult::ECode set_row_status(const CVrtClientEntryHandler& handler, long status);
  // Reads the client id, creating the row when it is missing.
  NVrcResult::ECode register_entry(const CVrtClientEntryHandler& handler, long* client_id);
  NVrcResult::ECode unregister_entry(const CVrtClientEntryHandler& handler);

  // A subscription row: created unless it reads back (*made, when given,
  // tells whether it was created); destroyed.
  NVrcResult::ECode subscribe_row(const IVraAgent* printer, const char* index, bool* made = nullptr);
  NVrcResult::ECode unsubscribe_row(const IVraAgent* printer, const char* index);

  // The MIB node of a target's MIB object id and identifier text, without a
  // request to any printer.
  NVrcResult::ECode resolve(const IVrtTrapTarget* target, IVraMibNode** out);

  // The trap's name and its identifier text (the PDU's enterprise); logs
  // the trap. -2 for a packet without PDU or enterprise.
  NVrcResult::ECode get_trap_name(const IVrsSnmpPacket* packet, IVraTrapName** name, std::string* identifier);

 private:
  CVrtMibAccess() = default;
  NVrcResult::ECode load();
  NVrcResult::ECode send_sets(const IVraAgent* printer, IVraMibUtility* utility);

  // Set once by load, then only read: the MIB objects are safe to share.
  IVraMib* mib_ = nullptr;
  IVraMibUtility* trap_names_ = nullptr;
};
