// Where the data-protection stand-in keeps the current user's key and the
// machine's key.
#pragma once

#include <string>

namespace pxl::crypt {

// <state>/user.key: 32 random bytes, created on first use, mode 0600. A key
// file that others may read or write is refused, not used.
std::string UserKeyPath();

// <state>/machine/machine.key: the key of CRYPTPROTECT_LOCAL_MACHINE, shared
// by every user of the machine; the same rules (created on first use, mode
// 0600 in a folder of mode 0700, refused when others may read or write it).
std::string MachineKeyPath();

}  // namespace pxl::crypt
