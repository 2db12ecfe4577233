// Helpers shared by the engine's tests: building objects and bytes.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "snmpeng/objects.h"
#include "snmpeng/translator.h"

namespace snmptest {

using Bytes = std::vector<uint8_t>;

// "30 27 02 01" → bytes.
Bytes hex(const std::string& text);
std::string to_hex(const Bytes& bytes);

IVrcAsnObjectID* oid(const char* dotted);
std::string text_of(const IVrcAsnValue* value);
std::string address_text(const IVrcAddress* address);

// A community target; max size 1472 unless given.
IVrsSnmpTarget* target(int version, const char* community, unsigned max_size = 1472);

// A PDU of a type with request id and bindings whose values are NULL.
IVrsPdu* pdu(int type, int request_id, const std::vector<const char*>& names);

// Encodes; the message bytes, or empty with *rc set on failure.
Bytes encode(IVrsPdu* pdu, IVrsSnmpTarget* target, NVrcResult::ECode* rc = nullptr, size_t* written = nullptr);

// Decodes bytes into a new packet (translate type 0); *rc receives the code.
IVrsSnmpPacket* decode(const Bytes& bytes, NVrcResult::ECode* rc);

// A raw packet holding a copy of the bytes (heap, owner kind 2).
IVrsRawPacket* raw_of(const Bytes& bytes);

// tag, short- or long-form length, content.
Bytes tlv(uint8_t tag, const Bytes& content);
Bytes cat(std::initializer_list<Bytes> parts);

// A GetResponse (v2c, community "c", request id 1) around one binding 1.3
// whose value is given as bytes.
Bytes response_with_value(const std::string& value_hex);

}  // namespace snmptest
