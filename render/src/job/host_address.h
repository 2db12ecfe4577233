// The host's IPv4 address for the job header, from the outside library that
// knows it (loaded at run time, reached by ordinal).
#pragma once

#include "win/base.h"

// The library's file name, looked for beside the driver first.
inline constexpr char kHostAddressLibrary[] = "libpxlext.so";

// Fills the four bytes in network order; all zero when the library or its
// answer is missing.
void GetHostIPv4Address(BYTE address[4]);
