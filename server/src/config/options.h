#pragma once

#include "server/src/auth/secrets.h"
#include "server/src/processing/textprocessor.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zubd {

struct Options
{
    std::string host = "127.0.0.1";
    int port = 8787;
    std::string database; // a file path, or a postgres:// / postgresql:// URL
    bool sqliteFullSync = false;
    int dbPoolSize = 0; // PostgreSQL connections per instance; 0: from the worker count, at most 8
    int dbConnectTimeoutSeconds = 5;
    int dbStatementTimeoutMs = 15000;
    int dbKeepaliveIdleSeconds = 30;
    int threads = 0; // request workers; 0: chosen from the hardware
    std::size_t uploadLimit = 25U * 1024U * 1024U;
    std::size_t jsonLimit = 1024U * 1024U;
    int processingThreads = 2; // transcriptions and backend calls running at once
    int processingQueue = 16; // waiting behind them before the service answers 503
    int accountThreads = 2; // password hashing and sign-in round trips at once
    int accountQueue = 32;
    PasswordHashCost passwordHash; // for new passwords; stored ones keep the cost they were made with
    int maxConnections = 2000;
    int maxConnectionsPerAddress = 64;
    int headerTimeoutSeconds = 10;
    int idleTimeoutSeconds = 5;
    int shutdownTimeoutSeconds = 20; // from SIGTERM to exit, whatever is still running
    std::vector<std::string> trustedProxies;
    int maxAudioSeconds = 30 * 60;
    std::int64_t sessionIdleSeconds = 30LL * 86400; // a session unused this long ends
    bool accessLog = true;

    std::string transcriber = "sphinx"; // "sphinx" | "openai"
    std::string sphinxModelDir;
    std::string transcriptionUrl;
    std::string transcriptionModel = "whisper-1";
    std::string transcriptionApiKey;

    std::string processor = "offline"; // "offline" | "openai"
    std::string chatUrl;
    std::string chatModel = "gpt-4o-mini";
    std::string chatApiKey;

    std::string publicUrl; // this service's own origin as browsers reach it
    std::string googleClientId;
    std::string googleClientSecret;
    std::string googleAuthUrl = "https://accounts.google.com/o/oauth2/v2/auth";
    std::string googleTokenUrl = "https://oauth2.googleapis.com/token";
    std::string googleUserinfoUrl = "https://openidconnect.googleapis.com/v1/userinfo";

    int loginAttempts = 10;
    int loginWindowSeconds = 15 * 60;
    int signupAttempts = 10; // sign-ups per client address in a signup window
    int signupWindowSeconds = 60 * 60;

    bool showHelp = false;

    [[nodiscard]] bool isPostgres() const;
    [[nodiscard]] bool googleConfigured() const { return !googleClientId.empty() && !googleClientSecret.empty(); }
};

// Reads flags first, then the environment for what the flags left out. Secrets are read only
// from the environment or from files named by flags, never from the command line itself,
// where other local users could see them.
using EnvLookup = std::function<std::optional<std::string>(const std::string &)>;
Outcome<Options> parseOptions(const std::vector<std::string> &args, const EnvLookup &env);

std::string usageText();

// $XDG_DATA_HOME/zub/zubd.sqlite3, or ~/.local/share/zub/zubd.sqlite3.
std::string defaultDatabasePath(const EnvLookup &env);

} // namespace zubd
