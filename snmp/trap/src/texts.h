// Text forms of kit values, "" when they have none.
#pragma once

#include <string>

#include "asnkit/asn_value.h"
#include "sockkit/socket.h"

// The dotted text of an object identifier.
std::string vrt_text_of(const IVrcAsnValue* value);
// The address without its port (dotted IPv4, or the IPX network and node).
std::string vrt_text_of(const IVrcAddress* address);
