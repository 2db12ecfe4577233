// The tables of the system database: the registry trees and the spooler's
// printers, drivers, printer data, forms and jobs.
#pragma once

#include <sqlite3.h>

namespace pxl::sysdb {

inline constexpr int kSchemaVersion = 1;
extern const char* const kSchemaSql;
// Fills what a new database starts with (the roots of the registry trees).
bool SeedSchema(sqlite3* db);

}  // namespace pxl::sysdb
