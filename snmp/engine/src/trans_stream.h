// The "TransStream" encoder and decoder, made per call by its factory.
#pragma once

#include "snmpeng/translator.h"

IVrsSnmpEncoder* vrs_make_trans_stream_encoder(NVrcResult::ECode* err);
IVrsSnmpDecoder* vrs_make_trans_stream_decoder(NVrcResult::ECode* err);

// Prefix of the SNMPv2 generic trap identifiers.
constexpr uint32_t kGenericTrapPrefix[] = {1, 3, 6, 1, 6, 3, 1, 1, 5};
constexpr size_t kGenericTrapPrefixLength = sizeof kGenericTrapPrefix / sizeof kGenericTrapPrefix[0];
