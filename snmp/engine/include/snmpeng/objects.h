// SNMP objects: variable bindings and their lists, PDUs, community targets,
// packets, raw packets and owning lists. Every object comes from a factory
// below and ends through its own release. Setters that take an object take
// ownership and release what they replace; when such a setter fails the
// caller keeps what it passed. get operations lend; detach hands back.
// The order of the virtual operations is part of the library's interface.
// Objects are not synchronised: one thread uses one object at a time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "asnkit/asn_value.h"
#include "basekit/octet_buffer.h"
#include "basekit/result.h"
#include "sockkit/socket.h"

namespace NVrsPdu {
// PDU types (the low bits of the BER tag).
enum EType : int32_t {
  eUnset = -1,
  eGet = 0,
  eGetNext = 1,
  eResponse = 2,
  eSet = 3,
  eTrap = 4,
  eGetBulk = 5,
  eInform = 6,
  eReport = 8,
};
// Status a binding gets when the error index names another binding.
constexpr int kOtherBindingStatus = 100;
}  // namespace NVrsPdu

namespace NVrsRawPacket {
// Who frees a raw packet's buffer: the block allocator, the heap, or nobody.
enum EOwner : int32_t { eBorrowed = 0, eBlock = 1, eHeap = 2 };
}  // namespace NVrsRawPacket

namespace NVrsVersion {
enum EVersion : int32_t { eUnset = -1, eV1 = 0, eV2c = 1 };
}

class IVrsVarBind {
 public:
  virtual void release() = 0;
  virtual IVrsVarBind* clone(NVrcResult::ECode* err = nullptr) const = 0;
  virtual bool equals(const IVrsVarBind* other) const = 0;
  // A NULL value stores an ASN NULL.
  virtual NVrcResult::ECode set(IVrcAsnObjectID* oid, IVrcAsnValue* value) = 0;
  virtual NVrcResult::ECode assign(IVrcAsnObjectID* oid, IVrcAsnValue* value) = 0;
  // A NULL out-pointer releases that part instead.
  virtual void detach(IVrcAsnObjectID** oid_out, IVrcAsnValue** value_out) = 0;
  virtual void set_oid(IVrcAsnObjectID* oid) = 0;
  virtual void set_value(IVrcAsnValue* value) = 0;
  virtual IVrcAsnObjectID* get_oid() const = 0;
  virtual IVrcAsnValue* get_value() const = 0;
  virtual int get_status() const = 0;
  virtual void set_status(int status) = 0;
  virtual ~IVrsVarBind() = default;
};

class IVrsVarBindList {
 public:
  virtual void release() = 0;
  virtual IVrsVarBindList* clone(NVrcResult::ECode* err = nullptr) const = 0;
  virtual bool equals(const IVrsVarBindList* other) const = 0;
  virtual size_t count() const = 0;
  virtual NVrcResult::ECode add(IVrcAsnObjectID* oid, IVrcAsnValue* value) = 0;
  virtual NVrcResult::ECode push_back(IVrsVarBind* binding) = 0;
  virtual NVrcResult::ECode add_front(IVrcAsnObjectID* oid, IVrcAsnValue* value) = 0;
  virtual NVrcResult::ECode push_front(IVrsVarBind* binding) = 0;
  virtual NVrcResult::ECode remove(size_t index, IVrsVarBind** out) = 0;
  virtual void take_front(IVrcAsnObjectID** oid_out, IVrcAsnValue** value_out) = 0;
  virtual IVrsVarBind* pop_front() = 0;
  virtual IVrsVarBind* get(size_t index) const = 0;
  virtual IVrsVarBindList* sublist(size_t from, size_t n, NVrcResult::ECode* err = nullptr) const = 0;
  virtual IVrsVarBindList* split_front(size_t n, NVrcResult::ECode* err = nullptr) = 0;
  // The binding at 1-based index gets status, every other one 100.
  virtual void mark_error(int status, int index) = 0;
  virtual void set_all_status(int status) = 0;
  virtual ~IVrsVarBindList() = default;
};

class IVrsPdu {
 public:
  virtual void release() = 0;
  virtual void reset() = 0;
  virtual IVrsPdu* clone(NVrcResult::ECode* err = nullptr) const = 0;
  virtual NVrcResult::ECode copy_from(const IVrsPdu* pdu) = 0;
  virtual NVrcResult::ECode copy_header(const IVrsPdu* pdu) = 0;
  virtual bool equals(const IVrsPdu* pdu) const = 0;
  virtual int get_type() const = 0;
  virtual void set_type(int type) = 0;
  virtual IVrsVarBindList* get_var_bind_list() const = 0;
  virtual void set_var_bind_list(IVrsVarBindList* list) = 0;
  virtual IVrsVarBindList* detach_var_bind_list() = 0;
  virtual NVrcResult::ECode add(IVrcAsnObjectID* oid, IVrcAsnValue* value) = 0;
  virtual NVrcResult::ECode push_back(IVrsVarBind* binding) = 0;
  virtual NVrcResult::ECode add_front(IVrcAsnObjectID* oid, IVrcAsnValue* value) = 0;
  virtual NVrcResult::ECode push_front(IVrsVarBind* binding) = 0;
  // Without a list these do nothing (outs set to NULL) and give NULL.
  virtual void take_front(IVrcAsnObjectID** oid_out, IVrcAsnValue** value_out) = 0;
  virtual IVrsVarBind* pop_front() = 0;
  virtual int get_request_id() const = 0;
  virtual int get_error_status() const = 0;
  virtual int get_error_index() const = 0;
  virtual void set_request_id(int id) = 0;
  virtual void set_error_status(int status) = 0;
  virtual void set_error_index(int index) = 0;
  virtual IVrcAsnValue* get_timestamp() const = 0;
  virtual IVrcAsnObjectID* get_enterprise() const = 0;
  virtual IVrcAsnValue* detach_timestamp() = 0;
  virtual IVrcAsnObjectID* detach_enterprise() = 0;
  // -2 unless a TimeTicks value.
  virtual NVrcResult::ECode set_timestamp(IVrcAsnValue* value) = 0;
  // -2 unless an OBJECT IDENTIFIER value.
  virtual NVrcResult::ECode set_enterprise(IVrcAsnValue* value) = 0;
  virtual ~IVrsPdu() = default;
};

class IVrsSnmpCTarget;

// What a target's accept calls: the first operation of the translator's
// encoder and decoder.
class IVrsTargetVisitor {
 public:
  virtual NVrcResult::ECode visit_target(IVrsSnmpCTarget* target) = 0;

 protected:
  ~IVrsTargetVisitor() = default;
};

namespace NVrsTarget {
// query_interface ids.
enum EInterface : int32_t { eTarget = 0, eTargetPart = 1, eCommunity = 2, eCommunity2 = 3 };
constexpr int kCommunityTarget = 0;
}  // namespace NVrsTarget

class IVrsSnmpTarget {
 public:
  virtual NVrcResult::ECode accept(IVrsTargetVisitor* visitor) = 0;
  virtual void release() = 0;
  virtual void reset() = 0;
  virtual IVrsSnmpTarget* clone(NVrcResult::ECode* err = nullptr) const = 0;
  virtual NVrcResult::ECode copy_from(const IVrsSnmpTarget* target) = 0;
  // Compares the communities only.
  virtual bool equals(const IVrsSnmpTarget* target) const = 0;
  virtual int get_type() const = 0;
  // *out: IVrsSnmpTarget* (0), CVrsSnmpTarget* (1), IVrsSnmpCTarget* (2, 3), NULL otherwise.
  virtual void query_interface(int id, void** out) = 0;
  virtual int set_version(int version) = 0;
  virtual int set_timeout(int ms) = 0;
  virtual int set_retries(int retries) = 0;
  virtual unsigned set_max_size(unsigned bytes) = 0;
  virtual int get_version() const = 0;
  virtual int get_timeout() const = 0;
  virtual int get_retries() const = 0;
  virtual unsigned get_max_size() const = 0;
  // Stores a clone made by the address itself; NULL leaves none.
  virtual NVrcResult::ECode set_address(const IVrcAddress* address) = 0;
  virtual IVrcAddress* get_address() const = 0;

  // The community view, NULL when the target has none.
  IVrsSnmpCTarget* community_view() const {
    void* out = nullptr;
    const_cast<IVrsSnmpTarget*>(this)->query_interface(NVrsTarget::eCommunity, &out);
    return static_cast<IVrsSnmpCTarget*>(out);
  }

 protected:
  ~IVrsSnmpTarget() = default;
};

class IVrsSnmpCTarget : public virtual IVrsSnmpTarget {
 public:
  virtual NVrcResult::ECode set_community(const char* text) = 0;
  virtual const char* get_community() const = 0;
  virtual ~IVrsSnmpCTarget() = default;
};

class IVrsSnmpPacket {
 public:
  virtual void release() = 0;
  virtual IVrsSnmpPacket* clone(NVrcResult::ECode* err = nullptr) const = 0;
  virtual bool equals(const IVrsSnmpPacket* packet) const = 0;
  virtual void set_target(IVrsSnmpTarget* target) = 0;
  virtual void set_pdu(IVrsPdu* pdu) = 0;
  virtual IVrsSnmpTarget* detach_target() = 0;
  virtual IVrsPdu* detach_pdu() = 0;
  virtual IVrsSnmpTarget* get_target() const = 0;
  virtual IVrsPdu* get_pdu() const = 0;
  virtual ~IVrsSnmpPacket() = default;
};

class IVrsRawPacket {
 public:
  virtual void release() = 0;
  // Frees the current buffer, then holds this one (cursor at its start).
  virtual void attach(uint8_t* buffer, size_t size, int owner_kind) = 0;
  virtual uint8_t* detach(size_t* size_out) = 0;
  virtual void free_buffer() = 0;
  virtual uint8_t* get_buffer() const = 0;
  virtual uint8_t* get_data() const = 0;
  virtual size_t get_size() const = 0;
  // A new block of n bytes from the block allocator; false when out of memory.
  virtual bool allocate(size_t n) = 0;
  virtual uint8_t* get_cursor() const = 0;
  // Cursor = buffer + offset; NULL (cursor unchanged) past the size.
  virtual uint8_t* set_cursor(size_t offset) = 0;
  // Bytes from the cursor to the end.
  virtual size_t remaining() const = 0;
  virtual ~IVrsRawPacket() = default;
  virtual int get_owner_kind() const = 0;
};

// How a list stores and disposes of its items.
class IVrsListTraits {
 public:
  virtual void* copy(void* item) = 0;
  virtual void dispose(void* item) = 0;

 protected:
  ~IVrsListTraits() = default;
};

class IVrsList {
 public:
  struct Iterator;

  virtual NVrcResult::ECode push_front(void* item) = 0;
  virtual NVrcResult::ECode push_back(void* item) = 0;
  virtual NVrcResult::ECode pop_front() = 0;
  virtual NVrcResult::ECode pop_back() = 0;
  virtual void clear() = 0;
  virtual size_t size() const = 0;
  virtual Iterator* begin(NVrcResult::ECode* err = nullptr) = 0;
  virtual void free_iterator(Iterator* it) = 0;
  virtual void* get(const Iterator* it) const = 0;
  virtual void next(Iterator* it) = 0;
  // Unlinks the current item without disposing of it; moves to the next.
  virtual void erase(Iterator* it) = 0;
  virtual IVrsListTraits* traits() const = 0;
  virtual void release() = 0;

 protected:
  ~IVrsList() = default;
};

extern "C" {
// Ordinal 1.
IVrsVarBind* vrs_create_var_bind(NVrcResult::ECode* err = nullptr);
// Ordinal 2.
IVrsVarBindList* vrs_create_var_bind_list(NVrcResult::ECode* err = nullptr);
// Ordinal 3.
IVrsPdu* vrs_create_pdu(NVrcResult::ECode* err = nullptr);
// Ordinal 4: type 0 only; others give NULL and -2.
IVrsSnmpTarget* vrs_create_snmp_target(int type, NVrcResult::ECode* err = nullptr);
// Ordinal 5.
IVrsSnmpCTarget* vrs_create_snmp_c_target(NVrcResult::ECode* err = nullptr);
// Ordinal 6.
IVrsSnmpPacket* vrs_create_snmp_packet(NVrcResult::ECode* err = nullptr);
// Ordinal 7: owns its IVrsSnmpPacket items.
IVrsList* vrs_create_snmp_packet_list(NVrcResult::ECode* err = nullptr);
// Ordinal 8: owns its IVrsPdu items.
IVrsList* vrs_create_pdu_list(NVrcResult::ECode* err = nullptr);
// Ordinal 201.
IVrsRawPacket* vrs_create_raw_packet(NVrcResult::ECode* err = nullptr);
}

// A list that neither copies nor disposes of its items.
IVrsList* vrs_create_borrowing_list(NVrcResult::ECode* err = nullptr);
