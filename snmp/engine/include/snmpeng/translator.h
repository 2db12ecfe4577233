// The BER translator: SNMPv1 and SNMPv2c messages (v1 traps included) to
// and from packets, through a process-wide registry of translator factories.
// The library registers the factory "TransStream" at load and makes it
// current. Encoders and decoders live for one call, so several threads may
// translate at once as long as none calls select meanwhile.
#pragma once

#include "asnkit/asn_value.h"
#include "snmpeng/objects.h"

class IVrsSnmpEncoder : public IVrsTargetVisitor {
 public:
  virtual ~IVrsSnmpEncoder() = default;
  virtual void release() = 0;
  virtual NVrcResult::ECode process(IVrsSnmpPacket* packet) = 0;
  virtual NVrcResult::ECode process_pdu(IVrsPdu* pdu) = 0;
  virtual NVrcResult::ECode process_var_bind_list(IVrsVarBindList* list) = 0;
  virtual NVrcResult::ECode process_var_bind(IVrsVarBind* binding) = 0;
  virtual NVrcResult::ECode process_request_fields(IVrsPdu* pdu) = 0;
  virtual NVrcResult::ECode process_trap_fields(IVrsPdu* pdu) = 0;
  // SNMPv2c traps are not supported: -5.
  virtual NVrcResult::ECode process_v2_trap_fields(IVrsPdu* pdu) = 0;
  // Set-up before process: the raw packet to fill (lent).
  virtual void set_raw_packet(IVrsRawPacket* raw) = 0;
  // Bindings completely written, counted from the end of the list.
  virtual size_t get_written_count() const = 0;
};

class IVrsSnmpDecoder : public IVrsTargetVisitor {
 public:
  virtual ~IVrsSnmpDecoder() = default;
  virtual void release() = 0;
  virtual NVrcResult::ECode process(IVrsSnmpPacket* packet) = 0;
  virtual NVrcResult::ECode process_pdu(IVrsPdu* pdu) = 0;
  virtual NVrcResult::ECode process_var_bind_list(IVrsVarBindList* list) = 0;
  virtual NVrcResult::ECode process_var_bind(IVrsVarBind* binding) = 0;
  virtual NVrcResult::ECode process_request_fields(IVrsPdu* pdu) = 0;
  virtual NVrcResult::ECode process_trap_fields(IVrsPdu* pdu) = 0;
  virtual NVrcResult::ECode process_v2_trap_fields(IVrsPdu* pdu) = 0;
  // Set-up before process: the raw packet to read (lent), the target type
  // to create when the packet has none (-1: none), header-only mode.
  virtual void set_raw_packet(IVrsRawPacket* raw) = 0;
  virtual void set_translate_type(int ttype) = 0;
  virtual void set_header_only(bool header_only) = 0;
};

class IVrsTranslatorFactory {
 public:
  virtual const char* get_name() const = 0;
  virtual IVrsSnmpEncoder* create_encoder(NVrcResult::ECode* err = nullptr) = 0;
  virtual IVrsSnmpDecoder* create_decoder(NVrcResult::ECode* err = nullptr) = 0;

 protected:
  ~IVrsTranslatorFactory() = default;
};

class IVrsSnmpTranslator {
 public:
  // NULL: no factory current. Otherwise the registered factory of that name
  // becomes current; -2 when there is none.
  virtual NVrcResult::ECode select(const char* name) = 0;
  virtual const char* get_current_name() const = 0;
  // The caller keeps the PDU and the target.
  virtual NVrcResult::ECode encode_pdu(IVrsPdu* pdu, IVrsSnmpTarget* target, IVrsRawPacket* raw,
                                       size_t* written_out) = 0;
  // The message runs from the raw packet's cursor to the end of its buffer.
  // written_out: bindings completely written, also on failure. -211 when
  // the message does not fit the target's maximum message size.
  virtual NVrcResult::ECode encode(IVrsSnmpPacket* packet, IVrsRawPacket* raw, size_t* written_out) = 0;
  virtual NVrcResult::ECode decode_pdu(IVrsRawPacket* raw, IVrsPdu* pdu, IVrsSnmpTarget* target, int ttype) = 0;
  // Reads the message at the raw packet's cursor into the packet, creating
  // its target (of type ttype; -1: none may be created) and PDU when absent.
  // -250 for bytes that are not a message this translator reads.
  virtual NVrcResult::ECode decode(IVrsRawPacket* raw, IVrsSnmpPacket* packet, int ttype) = 0;
  // Header only: the PDU's error status and request id.
  virtual NVrcResult::ECode peek(IVrsRawPacket* raw, int* status_out, int* rid_out, int ttype) = 0;

  // Adds a factory (not owned) to the registry.
  virtual NVrcResult::ECode register_factory(IVrsTranslatorFactory* factory) = 0;

 protected:
  ~IVrsSnmpTranslator() = default;
};

extern "C" {
// Ordinal 200.
IVrsSnmpTranslator* vrs_get_snmp_translator();
}
