#pragma once

#include <string_view>
#include <vector>

namespace zubd {

enum class Engine { Sqlite, Postgres };

// Versioned schema steps. Step i brings the schema from version i to version i + 1; most
// are shared by both engines, full-text search is each engine's own. A database whose
// version is past the last step belongs to a newer zubd and is never opened.
const std::vector<std::string_view> &schemaMigrations(Engine engine);

} // namespace zubd
