// ASN.1 values as SNMP carries them: integers, unsigned kinds, Counter64,
// octet kinds, object identifiers, NULL and the SNMPv2 exceptions.
#pragma once

#include <cstddef>
#include <cstdint>

#include "basekit/memory.h"
#include "basekit/octet_buffer.h"
#include "basekit/result.h"

namespace NVrcAsnValue {

// The kind of a value; equal to its BER tag.
enum EAsnType : int32_t {
  eInteger = 2,
  eOctetString = 4,
  eNull = 5,
  eObjectId = 6,
  eIpAddress = 64,
  eCounter = 65,
  eGauge = 66,
  eTimeTicks = 67,
  eOpaque = 68,
  eCounter64 = 70,
  eNoSuchObject = 128,
  eNoSuchInstance = 129,
  eEndOfMibView = 130,
};

// True for the kinds above.
constexpr bool is_known_type(int32_t tag) {
  switch (tag) {
    case eInteger: case eOctetString: case eNull: case eObjectId:
    case eIpAddress: case eCounter: case eGauge: case eTimeTicks:
    case eOpaque: case eCounter64:
    case eNoSuchObject: case eNoSuchInstance: case eEndOfMibView:
      return true;
    default:
      return false;
  }
}

}  // namespace NVrcAsnValue

class IVrcAsnValue;
class IVrcAsnObjectID;

// Called back by IVrcAsnValue::accept with the value, one operation per
// kind: object identifier; OCTET STRING and Opaque; INTEGER; NULL; Counter;
// Gauge; TimeTicks; Counter64; IpAddress; two kinds no value uses; the
// exceptions noSuchObject, noSuchInstance and endOfMibView.
class IVrsAsnVisitor {
 public:
  virtual NVrcResult::ECode visit_object_id(IVrcAsnObjectID* value) = 0;
  virtual NVrcResult::ECode visit_octets(IVrcAsnValue* value) = 0;
  virtual NVrcResult::ECode visit_integer(IVrcAsnValue* value) = 0;
  virtual NVrcResult::ECode visit_null(IVrcAsnValue* value) = 0;
  virtual NVrcResult::ECode visit_counter(IVrcAsnValue* value) = 0;
  virtual NVrcResult::ECode visit_unsigned(IVrcAsnValue* value) = 0;
  virtual NVrcResult::ECode visit_time_ticks(IVrcAsnValue* value) = 0;
  virtual NVrcResult::ECode visit_counter64(IVrcAsnValue* value) = 0;
  virtual NVrcResult::ECode visit_address(IVrcAsnValue* value) = 0;
  virtual NVrcResult::ECode visit_unsupported_1(IVrcAsnValue* value) = 0;
  virtual NVrcResult::ECode visit_unsupported_2(IVrcAsnValue* value) = 0;
  virtual NVrcResult::ECode visit_exception(IVrcAsnValue* value) = 0;

 protected:
  ~IVrsAsnVisitor() = default;
};

class IVrcAsnValue {
 public:
  virtual void release() = 0;
  virtual IVrcAsnValue* clone(NVrcResult::ECode* err = nullptr) const = 0;
  // Same kind and same content; false for NULL.
  virtual bool equals(const IVrcAsnValue* other) const = 0;
  virtual NVrcAsnValue::EAsnType type() const = 0;
  // Calls the visitor's operation for this value's kind.
  virtual NVrcResult::ECode accept(IVrsAsnVisitor* visitor) = 0;
  // The object-identifier view when asked with id 6 and the value is one;
  // NULL otherwise.
  virtual IVrcAsnObjectID* query(int id) = 0;

  // Numbers: INTEGER as signed, Counter, Gauge and TimeTicks as unsigned;
  // Counter64 as two halves.
  virtual int32_t get_int32() const = 0;
  virtual void set_int32(int32_t v) = 0;
  virtual uint32_t get_uint32() const = 0;
  virtual void set_uint32(uint32_t v) = 0;
  virtual uint32_t get_high() const = 0;
  virtual uint32_t get_low() const = 0;
  virtual void set_counter64(uint32_t high, uint32_t low) = 0;

  // Octet kinds (OCTET STRING, Opaque, IpAddress): the bytes.
  virtual const uint8_t* get_bytes() const = 0;
  virtual size_t get_length() const = 0;
  virtual NVrcResult::ECode set_bytes(const void* bytes, size_t n) = 0;
  virtual NVrcResult::ECode set_octets(const CVrsOctetBuffer* buffer) = 0;
  // Text form per kind: bytes for OCTET STRING and Opaque, "a.b.c.d" for
  // IpAddress, dotted sub-identifiers for an object identifier, decimal for
  // numbers. -2 for text the kind cannot hold.
  virtual NVrcResult::ECode set_text(const char* text) = 0;
  virtual NVrcResult::ECode get_text(CVrsOctetBuffer** out) const = 0;
  // Back to zero, no bytes, no sub-identifiers.
  virtual void empty() = 0;

 protected:
  ~IVrcAsnValue() = default;
};

class IVrcAsnObjectID : public virtual IVrcAsnValue {
 public:
  IVrcAsnObjectID* clone(NVrcResult::ECode* err = nullptr) const override = 0;
  virtual size_t count() const = 0;
  // The sub-identifier at index (0 past the end).
  virtual uint32_t at(size_t index) const = 0;
  virtual NVrcResult::ECode append(uint32_t subid) = 0;
  virtual NVrcResult::ECode append_oid(const IVrcAsnObjectID* other) = 0;
  // Removes up to n sub-identifiers from index on.
  virtual NVrcResult::ECode erase(size_t from, size_t n) = 0;
  // 0 when the identifier equals the dotted text, non-zero otherwise.
  virtual int compare(const char* dotted) const = 0;
  // -2 for text that is not a dotted identifier (the identifier stays).
  virtual NVrcResult::ECode set_dotted(const char* dotted) = 0;
  // Every sub-identifier at once.
  virtual const uint32_t* subids() const = 0;
  virtual NVrcResult::ECode assign(const uint32_t* subids, size_t n) = 0;

 protected:
  ~IVrcAsnObjectID() = default;
};

// A new value of a kind, zero or empty.
IVrcAsnValue* vrc_create_asn_value(NVrcAsnValue::EAsnType type, NVrcResult::ECode* err = nullptr);
// A number of a kind: INTEGER, Counter, Gauge, TimeTicks, Counter64 (low half).
IVrcAsnValue* vrc_create_asn_value(long value, NVrcAsnValue::EAsnType type, NVrcResult::ECode* err = nullptr);
// A value of a kind from its text form (set_text).
IVrcAsnValue* vrc_create_asn_value(const char* text, NVrcAsnValue::EAsnType type, NVrcResult::ECode* err = nullptr);
IVrcAsnObjectID* vrc_create_asn_object_id(NVrcResult::ECode* err = nullptr);
// The heap a value's content takes beyond the value object itself: 0 for
// numbers and for short texts and identifiers, which the object holds, and
// 0 for NULL. For whoever keeps count of what values hold in memory.
size_t vrc_asn_value_heap_bytes(const IVrcAsnValue* value);
// An object identifier from dotted text; -2 for bad text.
IVrcAsnObjectID* vrc_create_asn_object_id(const char* dotted, NVrcResult::ECode* err = nullptr);

// Sets an identifier from the contents of its BER encoding (X.690): base-128
// sub-identifiers of at most 32 bits each, the first holding the first two
// (0, 1 or 2 by the multiples of 40 in it, at most 2, and the rest); no
// contents give no sub-identifiers. -250 for contents that are not such
// sub-identifiers (the identifier is then left empty), -3 when out of memory.
NVrcResult::ECode vrc_asn_object_id_set_ber(IVrcAsnObjectID* oid, const uint8_t* contents, size_t n);

// Values made in a shared block (basekit/memory.h), for a decoder that makes
// a message's values together: zero or empty like those above and released
// like any other; NULL when the block has no room left (or the kind is
// unknown). Each takes vrc_asn_value_room() bytes of the block.
size_t vrc_asn_value_room();
IVrcAsnValue* vrc_create_asn_value_in(vrc::SharedBlock* block, NVrcAsnValue::EAsnType type);
IVrcAsnObjectID* vrc_create_asn_object_id_in(vrc::SharedBlock* block);
