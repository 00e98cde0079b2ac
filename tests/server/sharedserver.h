#pragma once

#include "tests/server/zubdapi.h"
#include "tests/server/zubdprocess.h"

#include <gtest/gtest.h>

namespace zubdtest {

// One zubd for the tests that do not need a server of their own; started on first use,
// stopped when the test program ends.
ZubdProcess &sharedServer();

// Upload limit of the shared server.
constexpr std::size_t kSharedUploadLimit = 1024 * 1024;

} // namespace zubdtest
