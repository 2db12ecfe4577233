// What an application is told about a printer: every device capability,
// asked through DeviceCapabilitiesW as an application asks it.
#pragma once

#include <cstdio>
#include <string>

namespace pxlprint {

// Writes one capability a line ("copies: 999"; lists joined by ", ").
bool PrintCapabilities(const std::u16string& printer, std::FILE* out, std::string* error);

}  // namespace pxlprint
