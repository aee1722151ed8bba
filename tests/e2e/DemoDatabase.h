#pragma once
// What the service needs to reach running: config.xml and a database.
#include "e2e/ServiceFolder.h"

namespace e2e {

// Writes config.xml and an embedded demo database (with the settings
// table, in SQL dialect 3 or 1) into the folder; false when that failed.
bool provideStartableConfiguration(const ServiceFolder& folder, int sqlDialect = 3);

}  // namespace e2e
