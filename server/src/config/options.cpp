/*
 * Builds Options from the command line first, then environment variables, then defaults. A static
 * table maps each flag name to its variable name and to an apply function that parses the text
 * into a field and returns an error message or an empty string. parseOptions applies arguments in
 * order and marks each one given, then applies the variable of every flag that was not given and
 * has one; three secrets may also come straight from variables. Defaults that depend on other
 * fields are filled last, URLs lose trailing slashes, and choosing the openai backend without its
 * URL fails.
 */
#include "server/src/config/options.h"

#include "server/src/processing/text.h"

#include <charconv>
#include <fstream>
#include <map>
#include <sstream>

namespace zubd {

namespace {

// One row of the flag table; an empty env means the flag has no variable, as with the three
// key-file flags.
struct Flag
{
    std::string env;
    std::function<std::string(Options &, const std::string &)> apply; // returns an error or ""
};

// from_chars must consume the whole text, so "12x" fails because it stops before x, and leading
// spaces or '+' fail too. out is written only on success, so a failed parse leaves the field at
// its earlier value.
std::string parseInt(const std::string &text, int min, int max, int &out)
{
    int v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || v < min || v > max)
        return "expected a whole number from " + std::to_string(min) + " to " + std::to_string(max);
    out = v;
    return {};
}

// Digits and then an optional unit, all binary: "25M" gives v = 25, suffix "m", scale 1048576 and
// out 26214400. Zero, or text with no leading digits, fails.
std::string parseSize(const std::string &text, std::size_t &out)
{
    std::uint64_t v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || v == 0)
        return "expected a size such as 26214400, 25M or 512K";
    // The suffix is compared in lower case, so "25M", "25mb" and "25MiB" all mean 25 × 1024 ×
    // 1024.
    const std::string suffix = lowerAscii(std::string(end, text.data() + text.size()));
    std::uint64_t scale = 1;
    if (suffix == "k" || suffix == "kb" || suffix == "kib")
        scale = 1024;
    else if (suffix == "m" || suffix == "mb" || suffix == "mib")
        scale = 1024 * 1024;
    else if (suffix == "g" || suffix == "gb" || suffix == "gib")
        scale = 1024ULL * 1024 * 1024;
    else if (!suffix.empty())
        return "expected a size such as 26214400, 25M or 512K";
    // Larger sizes than this mean a mistake, and the budgets built from them must not wrap.
    constexpr std::uint64_t kLargest = 1ULL << 40;
    // Checking by division keeps v × scale from overflowing: with the gigabyte scale v may be at
    // most 1024, so "1024G" passes and "1025G" fails.
    if (v > kLargest / scale)
        return "expected a size of at most 1024G";
    out = static_cast<std::size_t>(v * scale);
    return {};
}

std::string parseDuration(const std::string &text, std::int64_t &outSeconds)
{
    std::int64_t v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // The suffix is read even when from_chars failed; the error code check below rejects that case
    // anyway.
    const std::string suffix = lowerAscii(std::string(end, text.data() + text.size()));
    std::int64_t scale = 0;
    if (suffix.empty() || suffix == "s")
        scale = 1;
    else if (suffix == "m")
        scale = 60;
    else if (suffix == "h")
        scale = 3600;
    else if (suffix == "d")
        scale = 86400;
    // The upper bound is 3650 days, so "3650d" passes and "3651d" fails; a bare number means
    // seconds, and "12h" gives 43200. An unknown suffix leaves scale at 0 and fails here.
    if (ec != std::errc() || v <= 0 || scale == 0 || v > 3650LL * 86400 / scale)
        return "expected a duration such as 30d, 12h, 45m or 90s";
    outSeconds = v * scale;
    return {};
}

std::string readSecretFile(const std::string &path, std::string &out)
{
    // Read in binary so the bytes arrive unchanged; the trimmed content must not be empty.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return "cannot read " + path;
    std::stringstream ss;
    ss << in.rdbuf();
    out = trim(ss.str());
    if (out.empty())
        return path + " is empty";
    return {};
}

// The match is exact and case-sensitive; on failure out is left as it was and the message lists
// the allowed values in order.
std::string oneOf(const std::string &value, std::initializer_list<const char *> allowed, std::string &out)
{
    for (const char *a : allowed)
        if (value == a) {
            out = value;
            return {};
        }
    std::string list;
    for (const char *a : allowed)
        list += (list.empty() ? "" : ", ") + std::string(a);
    return "expected one of: " + list;
}

// Accepts any value; an empty database or public URL given this way is filled with a default later
// in parseOptions.
std::string text(std::string &field, const std::string &value)
{
    field = value;
    return {};
}

// Built once, on first call. std::map keeps flags sorted by name, which sets the order in which
// environment variables are applied and so which failing variable is reported first.
const std::map<std::string, Flag> &flags()
{
    static const std::map<std::string, Flag> table{
        {"--listen",
         {"ZUBD_LISTEN",
          [](Options &o, const std::string &v) -> std::string {
              // rfind takes the last colon, so "[::1]:8787" splits into host "::1" (brackets
              // stripped) and port 8787; a colon at position 0 means an empty host and is
              // rejected.
              const auto colon = v.rfind(':');
              if (colon == std::string::npos || colon == 0)
                  return "expected HOST:PORT";
              std::string host = v.substr(0, colon);
              if (host.size() > 2 && host.front() == '[' && host.back() == ']')
                  host = host.substr(1, host.size() - 2);
              o.host = host;
              // Port 0 is within range and is accepted.
              return parseInt(v.substr(colon + 1), 0, 65535, o.port);
          }}},
        {"--database",
         {"ZUBD_DATABASE",
          [](Options &o, const std::string &v) {
              return text(o.database, v);
          }}},
        {"--sqlite-sync",
         {"ZUBD_SQLITE_SYNC",
          [](Options &o, const std::string &v) {
              std::string mode;
              auto e = oneOf(v, {"normal", "full"}, mode);
              // A bad value leaves mode empty and so sets normal sync, but the returned error
              // stops parsing anyway.
              o.sqliteFullSync = mode == "full";
              return e;
          }}},
        {"--db-pool",
         {"ZUBD_DB_POOL",
          [](Options &o, const std::string &v) {
              return parseInt(v, 1, 1000, o.dbPoolSize);
          }}},
        {"--db-connect-timeout",
         {"ZUBD_DB_CONNECT_TIMEOUT",
          [](Options &o, const std::string &v) {
              return parseInt(v, 1, 300, o.dbConnectTimeoutSeconds);
          }}},
        {"--db-statement-timeout",
         {"ZUBD_DB_STATEMENT_TIMEOUT",
          [](Options &o, const std::string &v) {
              // In milliseconds, from 100 ms up to 3600000, which is one hour.
              return parseInt(v, 100, 3600000, o.dbStatementTimeoutMs);
          }}},
        {"--db-keepalive-idle",
         {"ZUBD_DB_KEEPALIVE_IDLE",
          [](Options &o, const std::string &v) {
              return parseInt(v, 1, 7200, o.dbKeepaliveIdleSeconds);
          }}},
        {"--threads",
         {"ZUBD_THREADS",
          [](Options &o, const std::string &v) {
              return parseInt(v, 1, 1024, o.threads);
          }}},
        {"--upload-limit",
         {"ZUBD_UPLOAD_LIMIT",
          [](Options &o, const std::string &v) {
              return parseSize(v, o.uploadLimit);
          }}},
        {"--json-limit",
         {"ZUBD_JSON_LIMIT",
          [](Options &o, const std::string &v) {
              return parseSize(v, o.jsonLimit);
          }}},
        {"--processing-threads",
         {"ZUBD_PROCESSING_THREADS",
          [](Options &o, const std::string &v) {
              return parseInt(v, 1, 256, o.processingThreads);
          }}},
        {"--processing-queue",
         {"ZUBD_PROCESSING_QUEUE",
          [](Options &o, const std::string &v) {
              return parseInt(v, 1, 100000, o.processingQueue);
          }}},
        {"--account-threads",
         {"ZUBD_ACCOUNT_THREADS",
          [](Options &o, const std::string &v) {
              return parseInt(v, 1, 256, o.accountThreads);
          }}},
        {"--account-queue",
         {"ZUBD_ACCOUNT_QUEUE",
          [](Options &o, const std::string &v) {
              return parseInt(v, 1, 100000, o.accountQueue);
          }}},
        {"--password-hash-passes",
         {"ZUBD_PASSWORD_HASH_PASSES",
          [](Options &o, const std::string &v) {
              // Parsed into an int first because the field is unsigned long long; it is assigned
              // only on success.
              int passes = 0;
              auto e = parseInt(v, 1, 64, passes);
              if (e.empty())
                  o.passwordHash.passes = static_cast<unsigned long long>(passes);
              return e;
          }}},
        {"--password-hash-memory",
         {"ZUBD_PASSWORD_HASH_MEMORY",
          [](Options &o, const std::string &v) -> std::string {
              std::size_t bytes = 0;
              if (auto e = parseSize(v, bytes); !e.empty())
                  return e;
              // libsodium's argon2id takes no less than 8K; more than 4G per hash is a mistake.
              if (bytes < 8U * 1024U || bytes > 4ULL * 1024U * 1024U * 1024U)
                  return "expected a size from 8K to 4G";
              // The value has already passed both parseSize's 1024G cap and the tighter range
              // above.
              o.passwordHash.memoryBytes = bytes;
              return {};
          }}},
        {"--max-connections",
         {"ZUBD_MAX_CONNECTIONS",
          [](Options &o, const std::string &v) {
              return parseInt(v, 1, 1000000, o.maxConnections);
          }}},
        {"--max-connections-per-address",
         {"ZUBD_MAX_CONNECTIONS_PER_ADDRESS",
          [](Options &o, const std::string &v) {
              return parseInt(v, 1, 1000000, o.maxConnectionsPerAddress);
          }}},
        {"--header-timeout",
         {"ZUBD_HEADER_TIMEOUT",
          [](Options &o, const std::string &v) {
              return parseInt(v, 1, 3600, o.headerTimeoutSeconds);
          }}},
        {"--idle-timeout",
         {"ZUBD_IDLE_TIMEOUT",
          [](Options &o, const std::string &v) {
              return parseInt(v, 1, 3600, o.idleTimeoutSeconds);
          }}},
        {"--shutdown-timeout",
         {"ZUBD_SHUTDOWN_TIMEOUT",
          [](Options &o, const std::string &v) {
              return parseInt(v, 1, 3600, o.shutdownTimeoutSeconds);
          }}},
        {"--trusted-proxy",
         {"ZUBD_TRUSTED_PROXY",
          [](Options &o, const std::string &v) -> std::string {
              // Clearing first makes a later value replace the list rather than extend it; items
              // are split on commas and blank ones dropped, so "a, ,b" gives two entries.
              o.trustedProxies.clear();
              std::stringstream list(v);
              for (std::string item; std::getline(list, item, ',');)
                  if (!trim(item).empty())
                      o.trustedProxies.push_back(trim(item));
              return {};
          }}},
        {"--max-audio-duration",
         {"ZUBD_MAX_AUDIO_DURATION",
          [](Options &o, const std::string &v) {
              // From one second up to 24 × 3600, a full day.
              return parseInt(v, 1, 24 * 3600, o.maxAudioSeconds);
          }}},
        {"--session-idle",
         {"ZUBD_SESSION_IDLE",
          [](Options &o, const std::string &v) {
              return parseDuration(v, o.sessionIdleSeconds);
          }}},
        {"--access-log",
         {"ZUBD_ACCESS_LOG",
          [](Options &o, const std::string &v) {
              std::string mode;
              auto e = oneOf(v, {"on", "off"}, mode);
              // "off" gives false and "on" gives true; an invalid value leaves mode empty, which
              // would count as on, but the error stops parsing.
              o.accessLog = mode != "off";
              return e;
          }}},
        {"--signup-attempts",
         {"ZUBD_SIGNUP_ATTEMPTS",
          [](Options &o, const std::string &v) {
              return parseInt(v, 1, 1000000, o.signupAttempts);
          }}},
        {"--signup-window",
         {"ZUBD_SIGNUP_WINDOW",
          [](Options &o, const std::string &v) {
              // The window may run up to 30 days.
              return parseInt(v, 1, 86400 * 30, o.signupWindowSeconds);
          }}},
        {"--transcriber",
         {"ZUBD_TRANSCRIBER",
          [](Options &o, const std::string &v) {
              return oneOf(v, {"sphinx", "openai"}, o.transcriber);
          }}},
        {"--sphinx-model",
         {"ZUBD_SPHINX_MODEL",
          [](Options &o, const std::string &v) {
              return text(o.sphinxModelDir, v);
          }}},
        {"--transcription-url",
         {"ZUBD_TRANSCRIPTION_URL",
          [](Options &o, const std::string &v) {
              return text(o.transcriptionUrl, v);
          }}},
        {"--transcription-model",
         {"ZUBD_TRANSCRIPTION_MODEL",
          [](Options &o, const std::string &v) {
              return text(o.transcriptionModel, v);
          }}},
        {"--transcription-api-key-file",
         {"",
          [](Options &o, const std::string &v) {
              // Key-file flags have no variable of their own; the same secret may instead come
              // from a variable in parseOptions' secret step.
              return readSecretFile(v, o.transcriptionApiKey);
          }}},
        {"--processor",
         {"ZUBD_PROCESSOR",
          [](Options &o, const std::string &v) {
              return oneOf(v, {"offline", "openai"}, o.processor);
          }}},
        {"--chat-url",
         {"ZUBD_CHAT_URL",
          [](Options &o, const std::string &v) {
              return text(o.chatUrl, v);
          }}},
        {"--chat-model",
         {"ZUBD_CHAT_MODEL",
          [](Options &o, const std::string &v) {
              return text(o.chatModel, v);
          }}},
        {"--chat-api-key-file",
         {"",
          [](Options &o, const std::string &v) {
              return readSecretFile(v, o.chatApiKey);
          }}},
        {"--public-url",
         {"ZUBD_PUBLIC_URL",
          [](Options &o, const std::string &v) {
              return text(o.publicUrl, v);
          }}},
        {"--google-client-id",
         {"ZUBD_GOOGLE_CLIENT_ID",
          [](Options &o, const std::string &v) {
              return text(o.googleClientId, v);
          }}},
        {"--google-client-secret-file",
         {"",
          [](Options &o, const std::string &v) {
              return readSecretFile(v, o.googleClientSecret);
          }}},
        {"--google-auth-url",
         {"ZUBD_GOOGLE_AUTH_URL",
          [](Options &o, const std::string &v) {
              return text(o.googleAuthUrl, v);
          }}},
        {"--google-token-url",
         {"ZUBD_GOOGLE_TOKEN_URL",
          [](Options &o, const std::string &v) {
              return text(o.googleTokenUrl, v);
          }}},
        {"--google-userinfo-url",
         {"ZUBD_GOOGLE_USERINFO_URL",
          [](Options &o, const std::string &v) {
              return text(o.googleUserinfoUrl, v);
          }}},
        {"--login-attempts",
         {"ZUBD_LOGIN_ATTEMPTS",
          [](Options &o, const std::string &v) {
              return parseInt(v, 1, 1000000, o.loginAttempts);
          }}},
        {"--login-window",
         {"ZUBD_LOGIN_WINDOW",
          [](Options &o, const std::string &v) {
              return parseInt(v, 1, 86400 * 30, o.loginWindowSeconds);
          }}},
    };
    return table;
}

} // namespace

bool Options::isPostgres() const
{
    // rfind with position 0 is a prefix test: true only when database starts with either scheme,
    // matched case-sensitively.
    return database.rfind("postgres://", 0) == 0 || database.rfind("postgresql://", 0) == 0;
}

std::string defaultDatabasePath(const EnvLookup &env)
{
    // XDG_DATA_HOME wins when set and non-empty, then HOME, then the current directory: with
    // HOME=/home/u and no XDG the path is /home/u/.local/share/zub/zubd.sqlite3.
    if (auto xdg = env("XDG_DATA_HOME"); xdg && !xdg->empty())
        return *xdg + "/zub/zubd.sqlite3";
    const auto home = env("HOME");
    return (home && !home->empty() ? *home : std::string(".")) + "/.local/share/zub/zubd.sqlite3";
}

Outcome<Options> parseOptions(const std::vector<std::string> &args, const EnvLookup &env)
{
    Options o;
    std::map<std::string, bool> given;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        // --help and -h take no value and do not stop parsing, so later arguments are still
        // checked.
        if (name == "--help" || name == "-h") {
            o.showHelp = true;
            continue;
        }
        std::string value;
        bool hasValue = false;
        // The "--name=value" form splits at the first '=', so the value itself may contain '='.
        if (const auto eq = name.find('='); eq != std::string::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
            hasValue = true;
        }
        const auto it = flags().find(name);
        // Any argument not in the table fails at once, including a bare word with no leading
        // dashes.
        if (it == flags().end())
            return Outcome<Options>::fail("unknown option " + name + " (see --help)");
        if (!hasValue) {
            // Otherwise the next argument is taken as the value even when it looks like a flag:
            // "--database --threads" sets the database to "--threads".
            if (i + 1 >= args.size())
                return Outcome<Options>::fail(name + " needs a value");
            value = args[++i];
        }
        // The error is prefixed with the flag, e.g. "--threads: expected a whole number from 1 to
        // 1024".
        if (auto e = it->second.apply(o, value); !e.empty())
            return Outcome<Options>::fail(name + ": " + e);
        // A flag repeated on the command line is applied each time, so the last value wins; any
        // flag given here makes its variable be ignored below.
        given[name] = true;
    }
    for (const auto &[name, flag] : flags()) {
        // Flags without a variable are skipped, and a variable that is set but empty counts as
        // unset.
        if (given.count(name) || flag.env.empty())
            continue;
        if (auto v = env(flag.env); v && !v->empty())
            if (auto e = flag.apply(o, *v); !e.empty())
                return Outcome<Options>::fail(flag.env + ": " + e);
    }
    // Fills a secret only if it is still empty after the key-file flags, so a file wins over its
    // variable; unlike the table's variables, the value is trimmed here and an empty one simply
    // leaves the field empty.
    auto secret = [&](std::string &field, const char *var) {
        if (field.empty())
            if (auto v = env(var); v)
                field = trim(*v);
    };
    secret(o.transcriptionApiKey, "ZUBD_TRANSCRIPTION_API_KEY");
    secret(o.chatApiKey, "ZUBD_CHAT_API_KEY");
    secret(o.googleClientSecret, "ZUBD_GOOGLE_CLIENT_SECRET");

    // Defaults are filled after both flags and variables so that they see the final host and port.
    if (o.database.empty())
        o.database = defaultDatabasePath(env);
    // The fallback is a value fixed when the program is built.
    if (o.sphinxModelDir.empty())
        o.sphinxModelDir = ZUBD_SPHINX_MODEL_DIR;
    if (o.publicUrl.empty())
        o.publicUrl = "http://" + (o.host.find(':') != std::string::npos ? "[" + o.host + "]" : o.host) + ":"
            + std::to_string(o.port);
    while (!o.publicUrl.empty() && o.publicUrl.back() == '/')
        o.publicUrl.pop_back();
    // Checked only after flags and variables are both applied, so the URL may come from either.
    if (o.transcriber == "openai" && o.transcriptionUrl.empty())
        return Outcome<Options>::fail("--transcriber openai needs --transcription-url");
    if (o.processor == "openai" && o.chatUrl.empty())
        return Outcome<Options>::fail("--processor openai needs --chat-url");
    while (!o.transcriptionUrl.empty() && o.transcriptionUrl.back() == '/')
        o.transcriptionUrl.pop_back();
    while (!o.chatUrl.empty() && o.chatUrl.back() == '/')
        o.chatUrl.pop_back();
    return Outcome<Options>::ok(o);
}

std::string usageText()
{
    // The defaults quoted in this text are literal, not read from Options, so changing a default
    // means changing this text as well.
    return R"(Usage: zubd [options]

Every option can also be given by the environment variable in brackets; a flag wins over
its variable.

  --listen HOST:PORT            address to serve on [ZUBD_LISTEN] (127.0.0.1:8787)
  --database PATH|URL           SQLite file, or a postgres:// / postgresql:// URL [ZUBD_DATABASE]
                                (default $XDG_DATA_HOME/zub/zubd.sqlite3 or ~/.local/share/zub/zubd.sqlite3)
  --sqlite-sync normal|full     SQLite durability: normal keeps every answered write across a crash
                                of zubd; full also across power loss [ZUBD_SQLITE_SYNC] (normal)
  --db-pool N                   PostgreSQL connections, opened as needed [ZUBD_DB_POOL] (workers, at most 8)
  --db-connect-timeout SECONDS  [ZUBD_DB_CONNECT_TIMEOUT] (5)
  --db-statement-timeout MS     longest statement before it is cancelled [ZUBD_DB_STATEMENT_TIMEOUT] (15000)
  --db-keepalive-idle SECONDS   TCP keepalive towards PostgreSQL [ZUBD_DB_KEEPALIVE_IDLE] (30)
                                (parameters in the database URL win over these four)
  --threads N                   workers for quick requests [ZUBD_THREADS] (2 × hardware threads, at least 8)
  --upload-limit SIZE           largest audio upload, e.g. 25M [ZUBD_UPLOAD_LIMIT] (25M)
  --json-limit SIZE             largest JSON body [ZUBD_JSON_LIMIT] (1M)
  --processing-threads N        transcriptions and backend calls at once [ZUBD_PROCESSING_THREADS] (2)
  --processing-queue N          more of them waiting before 503 [ZUBD_PROCESSING_QUEUE] (16)
  --account-threads N           sign-ups and sign-ins hashing at once [ZUBD_ACCOUNT_THREADS] (2)
  --account-queue N             more of them waiting before 503 [ZUBD_ACCOUNT_QUEUE] (32)
  --password-hash-passes N      argon2id passes for a new password [ZUBD_PASSWORD_HASH_PASSES] (2)
  --password-hash-memory SIZE   argon2id memory for a new password; less makes stored passwords
                                cheaper to guess [ZUBD_PASSWORD_HASH_MEMORY] (64M)
  --max-connections N           open connections in all [ZUBD_MAX_CONNECTIONS] (2000)
  --max-connections-per-address N  open connections from one address [ZUBD_MAX_CONNECTIONS_PER_ADDRESS] (64)
  --header-timeout SECONDS      time to send a request's headers [ZUBD_HEADER_TIMEOUT] (10)
  --idle-timeout SECONDS        a kept-alive connection with no request [ZUBD_IDLE_TIMEOUT] (5)
  --shutdown-timeout SECONDS    longest stop: what is still running then is answered 503
                                [ZUBD_SHUTDOWN_TIMEOUT] (20)
  --trusted-proxy A,B           proxies whose X-Forwarded-For names the client [ZUBD_TRUSTED_PROXY]
  --max-audio-duration SECONDS  longest recording transcribed [ZUBD_MAX_AUDIO_DURATION] (1800)
  --session-idle DURATION       a session unused this long ends, e.g. 30d or 12h [ZUBD_SESSION_IDLE] (30d)
  --access-log on|off           one line per request on standard error [ZUBD_ACCESS_LOG] (on)
  --transcriber sphinx|openai   speech recognition backend [ZUBD_TRANSCRIBER] (sphinx, offline)
  --sphinx-model DIR            pocketsphinx English model folder [ZUBD_SPHINX_MODEL]
  --transcription-url URL       base URL of an OpenAI-compatible API [ZUBD_TRANSCRIPTION_URL]
  --transcription-model NAME    [ZUBD_TRANSCRIPTION_MODEL] (whisper-1)
  --transcription-api-key-file F  file holding its key; or ZUBD_TRANSCRIPTION_API_KEY
  --processor offline|openai    cleaning, modes, ask, digest, todos [ZUBD_PROCESSOR] (offline)
  --chat-url URL                base URL of an OpenAI-compatible API [ZUBD_CHAT_URL]
  --chat-model NAME             [ZUBD_CHAT_MODEL] (gpt-4o-mini)
  --chat-api-key-file F         file holding its key; or ZUBD_CHAT_API_KEY
  --public-url URL              this service's origin as browsers reach it [ZUBD_PUBLIC_URL]
  --google-client-id ID         enables Google sign-in [ZUBD_GOOGLE_CLIENT_ID]
  --google-client-secret-file F file holding the client secret; or ZUBD_GOOGLE_CLIENT_SECRET
  --google-auth-url URL         [ZUBD_GOOGLE_AUTH_URL]
  --google-token-url URL        [ZUBD_GOOGLE_TOKEN_URL]
  --google-userinfo-url URL     [ZUBD_GOOGLE_USERINFO_URL]
  --login-attempts N            failed sign-ins allowed per address and per e-mail in a window
                                [ZUBD_LOGIN_ATTEMPTS] (10)
  --login-window SECONDS        [ZUBD_LOGIN_WINDOW] (900)
  --signup-attempts N           sign-ups per address in a window [ZUBD_SIGNUP_ATTEMPTS] (10)
  --signup-window SECONDS       [ZUBD_SIGNUP_WINDOW] (3600)
  --help                        this text
)";
}

} // namespace zubd
