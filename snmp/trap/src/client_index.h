// Row indexes of the printer's tables. A client row is indexed by the
// listener's address and port as the printer sees them, a subscription row
// by the client's id and the identifier prefix it wants.
#pragma once

#include <string>

#include "basekit/result.h"
#include "sockkit/socket.h"

// IP: "1.6.<dotted address>.<port high>.<port low>". IPX (text
// "NNNNNNNN:HHHHHHHHHHHH"): "5.12." and the 4 network and 6 node bytes, then
// the socket's high and low byte; a character that is not a hexadecimal digit
// counts as 0. -300 without an address or with an address that has no text;
// -2 for another transport or an IPX text of another form.
NVrcResult::ECode vrt_make_client_index(const IVrcAddress* local, std::string* out);

// "<client id>.<sub-identifiers of the prefix>.<prefix>".
std::string vrt_make_subscription_index(int client_id, const std::string& prefix);

// Sub-identifiers of a dotted prefix: 1 plus its dots.
int vrt_prefix_length(const std::string& prefix);
