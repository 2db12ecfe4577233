// trapwatch: a program asks to be called whenever a given printer sends a
// given kind of trap. It describes what it wants in a trap target and
// registers a client object with it at the process-wide trap manager. The
// manager listens on one trap session per transport and local port,
// registers the listener in the printer's client table (and keeps the row
// alive), subscribes the wanted trap identifiers, and notifies exactly the
// clients whose printer and identifier prefix match each trap.
//
// The order of the virtual operations is part of the library's interface.
#pragma once

#include <cstdint>

#include "basekit/result.h"
#include "mibkit/mib.h"
#include "utilkit/mib_utility.h"

// The program's object. notify runs on a trap session's dispatcher thread
// and must not register or unregister clients of the same receiver.
class IVrtTrapClient {
 public:
  // One matching trap; the notification is now the client's.
  virtual void notify(IVraNotification* notification) = 0;

 protected:
  ~IVrtTrapClient() = default;
};

// What one registration wants: which printer, which local port, and which
// trap identifiers (a MIB object id and an identifier text under it).
class IVrtTrapTarget {
 public:
  virtual void release() = 0;
  // Takes ownership and releases the agent it replaces; -2 for NULL.
  virtual NVrcResult::ECode set_printer(IVraAgent* printer) = 0;
  virtual const IVraAgent* get_printer() const = 0;
  // The local port to listen on; 0 (the default) joins any receiver of the
  // printer's transport, or listens on a port the system chooses.
  virtual void set_port(uint16_t port) = 0;
  virtual uint16_t get_port() const = 0;
  virtual void set_mib_id(int id) = 0;
  virtual int get_mib_id() const = 0;
  // Copied; -2 for NULL.
  virtual NVrcResult::ECode set_oid_text(const char* text) = 0;
  virtual const char* get_oid_text() const = 0;
  // Written into the printer's client table (3 by default).
  virtual void set_client_type(int type) = 0;
  virtual int get_client_type() const = 0;
  // A copy whose printer is cloned by the agent itself; -2 for a NULL out
  // or a target without printer.
  virtual NVrcResult::ECode clone(IVrtTrapTarget** out) const = 0;
  virtual bool is_valid() const = 0;
  // Whether set_port was called.
  virtual bool has_port() const = 0;

 protected:
  ~IVrtTrapTarget() = default;
};

class IVrtTrapManager {
 public:
  // Does nothing: the manager lives until the process ends.
  virtual void release() = 0;
  // -2 for a NULL client or target, or a target without printer or address;
  // -304 when the printer is already registered at this local address with
  // another client type; the printer's and the trap session's errors. A
  // failed registration leaves nothing behind.
  virtual NVrcResult::ECode register_client(IVrtTrapClient* client, const IVrtTrapTarget* target) = 0;
  // Removes one registration of the client; -2 for NULL, -302 when none.
  virtual NVrcResult::ECode unregister_client(const IVrtTrapClient* client) = 0;

 protected:
  ~IVrtTrapManager() = default;
};

extern "C" {
// Ordinal 1: a new target (no printer, no port, MIB id 0, text "", client
// type 3). err (may be NULL) gets 0, or -3 with NULL.
IVrtTrapTarget* vrt_create_trap_target(NVrcResult::ECode* err = nullptr);
// Ordinal 2: the process-wide manager, the same object on every call.
IVrtTrapManager* vrt_create_trap_manager(NVrcResult::ECode* err = nullptr);
}
