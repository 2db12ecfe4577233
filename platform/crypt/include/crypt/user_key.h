// Where the data-protection stand-in keeps the current user's key.
#pragma once

#include <string>

namespace pxl::crypt {

// <state>/user.key: 32 random bytes, created on first use, mode 0600. A key
// file that others may read or write is refused, not used.
std::string UserKeyPath();

}  // namespace pxl::crypt
