// The tables of the system database: the registry trees and the spooler's
// printers, drivers, printer data, forms and jobs.
#pragma once

#include <sqlite3.h>

namespace pxl::sysdb {

// 2: the standard machine keys are seeded (a database of version 1 gets
// them when it is next opened).
inline constexpr int kSchemaVersion = 2;
extern const char* const kSchemaSql;
// Fills what a new database starts with (the roots of the registry trees
// and the standard machine keys); adds only what is missing.
bool SeedSchema(sqlite3* db);

}  // namespace pxl::sysdb
