/*
 * Keeps one zubd process for the whole test program. sharedServer starts it on first call with a
 * fixed upload limit and a high login-attempt allowance, and throws if it fails to start. A global
 * gtest environment destroys the process in TearDown after the last test.
 */
#include "tests/server/sharedserver.h"

#include <memory>

namespace zubdtest {

namespace {

std::unique_ptr<ZubdProcess> &instance()
{
    static std::unique_ptr<ZubdProcess> server;
    return server;
}

class StopSharedServer : public ::testing::Environment
{
public:
    void TearDown() override { instance().reset(); }
};

// Registered during static initialisation, so gtest runs TearDown once at the end of the run.
const auto *registered = ::testing::AddGlobalTestEnvironment(new StopSharedServer);

} // namespace

ZubdProcess &sharedServer()
{
    auto &server = instance();
    if (!server) {
        server = std::make_unique<ZubdProcess>(std::vector<std::string>{"--database", testDatabase(), "--upload-limit",
                                                                        std::to_string(kSharedUploadLimit),
                                                                        "--login-attempts", "100000"});
        if (!server->running())
            throw std::runtime_error("zubd did not start: " + server->startupOutput());
    }
    return *server;
}

} // namespace zubdtest
