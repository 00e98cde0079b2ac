#pragma once

#include <string_view>
#include <vector>

namespace zubd {

// Versioned schema steps shared by both engines. Step i brings the schema from version i to
// version i + 1; a database whose version is past the last step belongs to a newer zubd
// and is never opened.
const std::vector<std::string_view> &schemaMigrations();

} // namespace zubd
