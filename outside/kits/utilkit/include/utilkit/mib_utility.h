// MIB request building: a utility gathers the gets and sets of one request
// by MIB object id and instance text; the MIB (mibkit) resolves the ids to
// object identifiers and sends them. Responses read INTEGER values back.
// Trap names: which trap definition a received trap is, and the
// notification handed to a client.
#pragma once

#include <cstddef>
#include <cstdint>

#include "basekit/result.h"
#include "snmpeng/objects.h"

// One MIB object as resolved: its id, object identifier and instance.
class IVraMibNode {
 public:
  virtual void release() = 0;
  virtual int get_mib_id() const = 0;
  // The object's identifier (lent).
  virtual const IVrcAsnObjectID* get_object_id() const = 0;
  // The instance identifier (lent), NULL when the node has none.
  virtual const IVrcAsnObjectID* get_instance() const = 0;

 protected:
  ~IVraMibNode() = default;
};

class IVraMibUtility {
 public:
  virtual void release() = 0;
  // A get of the object id at the instance (dotted text, "" for none).
  virtual NVrcResult::ECode add_get(int id, const char* instance) = 0;
  // A set of the object id at the instance to a value of type 2 (INTEGER).
  virtual NVrcResult::ECode add_set(int id, const char* instance, int value_type, long value) = 0;
  // Trap definition ids, ending with 0.
  virtual NVrcResult::ECode add_trap_definitions(const int* ids) = 0;
  // The resolved node of an object id (second argument 0); -2 when the
  // utility has no such entry or it is not resolved.
  virtual NVrcResult::ECode node(int id, int which, IVraMibNode** out) const = 0;

  // For the MIB: the entries in the order added, and their resolution.
  struct Entry {
    int id;
    const char* instance;
    bool is_set;
    long value;
  };
  virtual size_t entry_count() const = 0;
  virtual Entry entry(size_t index) const = 0;
  virtual size_t trap_definition_count() const = 0;
  virtual int trap_definition(size_t index) const = 0;
  // Records the object identifier of an id (copied).
  virtual NVrcResult::ECode set_resolution(int id, const IVrcAsnObjectID* oid) = 0;
  // The dotted identifier of a resolved id, NULL when it is not resolved.
  // Made when the id is resolved, so that naming a trap reads it as it is.
  virtual const char* resolved_text(int id) const = 0;

 protected:
  ~IVraMibUtility() = default;
};

// The answer to a MIB get or set.
class IVraMibResponse {
 public:
  virtual void release() = 0;
  // The INTEGER of the object id (arguments 0, value out, 0, 0): -2 when
  // the response has no binding for it, -109 when the agent answered an
  // error for the request, -250 when the value is an exception or not an
  // INTEGER.
  virtual NVrcResult::ECode read_integer(int id, int which, long* out, int, int) const = 0;
  // The response PDU (lent): error status 0 on success.
  virtual IVrsPdu* get_result_pdu() const = 0;

 protected:
  ~IVraMibResponse() = default;
};

// What a client is handed for one trap.
class IVraNotification {
 public:
  virtual void release() = 0;
  // The sender's address text ("" when unknown).
  virtual const char* get_sender_text() const = 0;
  // The trap's identifier (the PDU's enterprise) as dotted text.
  virtual const char* get_trap_oid_text() const = 0;
  // The id of the trap definition it matches, 0 when none.
  virtual int get_trap_definition() const = 0;
  // A copy of the trap (lent).
  virtual IVrsSnmpPacket* get_packet() const = 0;

 protected:
  ~IVraNotification() = default;
};

class IVraTrapName {
 public:
  virtual void release() = 0;
  // The sender's address (lent), NULL when the packet has none.
  virtual const IVrcAddress* get_sender() const = 0;
  // A new notification for one client, now owned by the caller.
  virtual NVrcResult::ECode new_notification(IVraNotification** out) const = 0;

 protected:
  ~IVraTrapName() = default;
};

extern "C" {
// Ordinal 3.
IVraMibUtility* vra_create_mib_utility(NVrcResult::ECode* err = nullptr);
// Ordinal 6. The utility holds resolved trap definitions; the packet is copied.
IVraTrapName* vra_get_trap_name(const IVraMibUtility* utility, const IVrsSnmpPacket* packet,
                                NVrcResult::ECode* err = nullptr);
}

// A response around a result PDU (taken over on success; on failure the
// caller keeps it) and the utility it answers (its resolutions are copied).
// For the MIB.
IVraMibResponse* vra_create_mib_response(IVrsPdu* pdu, const IVraMibUtility* utility,
                                         NVrcResult::ECode* err = nullptr);
