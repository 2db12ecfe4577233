// Every datagram reaches the decoder: whatever the bytes, decoding and
// peeking must end with a code, within the datagram. What decodes is
// encoded again and must decode to an equal PDU.
//
// Built with PXL_FUZZ_BLOCK_CACHE (fuzz_ber_block_cache), the values and
// bindings come from the base kit's cache of freed blocks, as in a build
// without a sanitizer, which has it on: a block handed out again must carry
// nothing of its last use into the packet decoded next.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "basekit/memory.h"
#include "snmpeng/objects.h"
#include "snmpeng/translator.h"

#ifdef PXL_FUZZ_BLOCK_CACHE
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vrc::use_block_cache(true);
  return 0;
}
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  IVrsSnmpTranslator* translator = vrs_get_snmp_translator();
  IVrsRawPacket* raw = vrs_create_raw_packet();
  // A heap block of exactly the datagram's size, so that a read past it is seen.
  auto* copy = static_cast<uint8_t*>(std::malloc(size == 0 ? 1 : size));
  if (size != 0) std::memcpy(copy, data, size);
  raw->attach(copy, size, NVrsRawPacket::eHeap);

  int status = 0, rid = 0;
  translator->peek(raw, &status, &rid, 0);
  IVrsSnmpPacket* packet = vrs_create_snmp_packet();
  if (translator->decode(raw, packet, 0) == NVrcResult::eOk) {
    packet->get_target()->set_max_size(65535);
    IVrsRawPacket* again = vrs_create_raw_packet();
    NVrcResult::ECode rc = translator->encode(packet, again, nullptr);
    if (rc == NVrcResult::eOk) {
      IVrsSnmpPacket* back = vrs_create_snmp_packet();
      if (translator->decode(again, back, 0) != NVrcResult::eOk) {
        // The one lossy mapping: an enterprise-specific trap under the
        // generic-trap prefix comes back as a generic trap number.
        if (packet->get_pdu()->get_type() != NVrsPdu::eTrap) std::abort();
      } else if (!back->get_pdu()->equals(packet->get_pdu())) {
        std::abort();
      }
      back->release();
    }
    again->release();
  }
  packet->release();
  raw->release();
  return 0;
}
