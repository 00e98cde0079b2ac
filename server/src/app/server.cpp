#include "server/src/app/server.h"

#include "server/src/auth/secrets.h"
#include "server/src/handlers/accounthandler.h"
#include "server/src/handlers/dictionaryhandler.h"
#include "server/src/handlers/enrichhandler.h"
#include "server/src/handlers/foldershandler.h"
#include "server/src/handlers/googlehandler.h"
#include "server/src/handlers/healthhandler.h"
#include "server/src/handlers/modeshandler.h"
#include "server/src/handlers/noteshandler.h"
#include "server/src/handlers/processinghandler.h"
#include "server/src/handlers/statshandler.h"
#include "server/src/handlers/todoshandler.h"
#include "server/src/net/httpfetch.h"
#include "server/src/processing/chatprocessor.h"
#include "server/src/processing/offlineprocessor.h"
#include "server/src/processing/openaitranscriber.h"
#include "server/src/processing/sphinxtranscriber.h"
#include "server/src/storage/postgresdatabase.h"
#include "server/src/storage/sqlitedatabase.h"

#include "server/src/intake/httpengine.h"
#include "server/src/intake/workqueue.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <set>
#include <filesystem>
#include <iostream>
#include <thread>

namespace zubd {

namespace {

int threadCount(const Options &o)
{
    if (o.threads > 0)
        return o.threads;
    // Workers only ever hold complete requests, so a few per core cover the time they wait
    // on the database.
    const int hw = static_cast<int>(std::max(1U, std::thread::hardware_concurrency()));
    return std::max(8, 2 * hw);
}

void logLine(const std::string &line)
{
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    std::fwrite(line.data(), 1, line.size(), stderr);
}

std::string accessLine(const std::string &method, const std::string &pattern, int status,
                       std::chrono::steady_clock::time_point started)
{
    const auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    char figure[32];
    std::snprintf(figure, sizeof figure, "%.1f", ms);
    return "zubd: " + method + " " + (pattern.empty() ? "-" : pattern) + " " + std::to_string(status) + " " + figure
        + " ms\n";
}

thread_local std::chrono::steady_clock::time_point t_started;

std::unique_ptr<Database> openDatabase(const Options &o, int connections)
{
    if (o.isPostgres())
        return std::make_unique<PostgresDatabase>(
            o.database,
            PostgresDatabase::Settings{o.dbPoolSize > 0 ? o.dbPoolSize : std::min(connections, 8),
                                       o.dbConnectTimeoutSeconds, o.dbStatementTimeoutMs, o.dbKeepaliveIdleSeconds});
    const std::filesystem::path path(o.database);
    if (path.has_parent_path()) {
        std::error_code ec;
        std::filesystem::create_directories(path.parent_path(), ec);
        if (ec)
            throw std::runtime_error("cannot create " + path.parent_path().string() + ": " + ec.message());
    }
    return std::make_unique<SqliteDatabase>(
        o.database, connections, o.sqliteFullSync ? SqliteDatabase::Sync::Full : SqliteDatabase::Sync::Normal);
}

} // namespace

struct Server::Parts
{
    Options options;
    SystemClock systemClock;
    const Clock *clock = &systemClock;
    HttplibFetch fetch;
    std::unique_ptr<Database> db;
    std::unique_ptr<Transcriber> transcriber;
    std::unique_ptr<TextProcessor> processor;
    std::unique_ptr<Services> services;
    std::unique_ptr<Router> router;
    std::vector<std::shared_ptr<void>> handlers;
    HttpEngine http;
    std::vector<std::unique_ptr<WorkQueue>> lanes;
    std::unique_ptr<Intake> intake;
    int threads = 8;
};

Server::Server(Options options)
    : Server(std::move(options), nullptr)
{ }

Server::Server(Options options, const Clock &clock)
    : Server(std::move(options), &clock)
{ }

Server::Server(Options options, const Clock *clock)
    : m_parts(std::make_unique<Parts>())
{
    auto &p = *m_parts;
    p.options = std::move(options);
    if (clock)
        p.clock = clock;
    if (!initSecrets())
        throw std::runtime_error("libsodium could not be initialised");
    p.threads = threadCount(p.options);
    // Requests spend most of their time outside the database; more connections than this
    // only add lock contention.
    p.db = openDatabase(p.options, std::min(p.threads, 16));

    if (p.options.transcriber == "openai")
        p.transcriber = std::make_unique<OpenAiTranscriber>(TranscriptionSettings{p.options.transcriptionUrl,
                                                                                  p.options.transcriptionApiKey,
                                                                                  p.options.transcriptionModel},
                                                            p.fetch);
    else
        p.transcriber = std::make_unique<SphinxTranscriber>(p.options.sphinxModelDir, p.options.maxAudioSeconds);
    if (p.options.processor == "openai")
        p.processor = std::make_unique<ChatProcessor>(
            ChatSettings{p.options.chatUrl, p.options.chatApiKey, p.options.chatModel}, p.fetch);
    else
        p.processor = std::make_unique<OfflineProcessor>();

    p.services = std::make_unique<Services>(p.options, *p.db, *p.clock, *p.transcriber, *p.processor);
    if (p.options.googleConfigured())
        p.services->google = std::make_unique<GoogleSignInFlow>(
            GoogleSignInFlow::Settings{p.options.googleClientId, p.options.googleClientSecret, p.options.googleAuthUrl,
                                       p.options.googleTokenUrl, p.options.googleUserinfoUrl,
                                       p.options.publicUrl + "/api/auth/google/callback"},
            p.fetch, *p.clock, *p.db);

    p.router = std::make_unique<Router>(p.services->users,
                                        Router::BodyLimits{p.options.jsonLimit, p.options.uploadLimit, 4096},
                                        p.options.trustedProxies);
    auto add = [&](auto handler) {
        handler->registerRoutes(*p.router);
        p.handlers.push_back(std::move(handler));
    };
    add(std::make_shared<AccountHandler>(*p.services));
    add(std::make_shared<GoogleHandler>(*p.services));
    add(std::make_shared<StatsHandler>(*p.services));
    add(std::make_shared<HealthHandler>(*p.services));
    add(std::make_shared<NotesHandler>(*p.services));
    auto enrich = std::make_shared<EnrichHandler>(*p.services);
    add(enrich);
    add(std::make_shared<FoldersHandler>(*p.services));
    add(std::make_shared<ModesHandler>(*p.services));
    add(std::make_shared<TodosHandler>(*p.services));
    add(std::make_shared<DictionaryHandler>(*p.services));
    add(std::make_shared<ProcessingHandler>(*p.services));
    p.router->install(p.http);

    const auto &o = p.options;
    p.http.set_payload_max_length(std::max(o.uploadLimit, o.jsonLimit));
    p.http.set_keep_alive_max_count(1000);
    p.http.set_keep_alive_timeout(o.idleTimeoutSeconds);
    if (o.accessLog)
        p.http.set_logger([](const httplib::Request &req, const httplib::Response &res) {
            logLine(accessLine(req.method, Router::currentPattern(), res.status, t_started));
        });

    p.lanes.resize(Router::LaneCount);
    p.lanes[Router::Requests] = std::make_unique<WorkQueue>("requests", p.threads, 1024);
    p.lanes[Router::Processing] = std::make_unique<WorkQueue>("processing", o.processingThreads,
                                                              static_cast<std::size_t>(o.processingQueue), 3);
    p.lanes[Router::Accounts]
        = std::make_unique<WorkQueue>("accounts", o.accountThreads, static_cast<std::size_t>(o.accountQueue));

    p.services->enrichLater
        = [enrich = enrich.get(), &lanes = p.lanes](const std::string &userId, const std::string &noteId) {
              const bool queued = lanes[Router::Processing]->trySubmit([enrich, userId, noteId] {
                  try {
                      Call call;
                      call.userId = userId;
                      call.params = {noteId};
                      enrich->enrich(call);
                  } catch (const std::exception &e) {
                      std::cerr << "zubd: enrichment of a note failed: " << e.what() << '\n';
                  }
              });
              if (!queued)
                  std::cerr << "zubd: enrichment of a note skipped: the processing queue is full\n";
          };

    IntakeLimits limits;
    limits.headTimeout = std::chrono::seconds(o.headerTimeoutSeconds);
    limits.idleTimeout = std::chrono::seconds(o.idleTimeoutSeconds);
    limits.maxConnections = o.maxConnections;
    limits.maxConnectionsPerAddress = o.maxConnectionsPerAddress;
    limits.uncappedAddresses = std::set<std::string>(o.trustedProxies.begin(), o.trustedProxies.end());
    // Room for a few uploads at the largest size at once; more wait for a 503.
    limits.bodyBudget = std::max<std::size_t>(64U * 1024U * 1024U, 4 * o.uploadLimit);
    const bool accessLog = o.accessLog;
    p.intake = std::make_unique<Intake>(
        limits,
        [&router = *p.router](const RequestHead &head) {
            return router.admission(head);
        },
        [&http = p.http](const std::string &request, const Peer &peer, bool closeAfter) {
            t_started = std::chrono::steady_clock::now();
            Router::currentPattern().clear();
            return http.respond(request, peer, closeAfter);
        },
        [&lanes = p.lanes](int lane, std::function<void()> job) {
            return lanes[static_cast<std::size_t>(lane)]->trySubmit(std::move(job));
        },
        [&lanes = p.lanes](int lane) {
            return lanes[static_cast<std::size_t>(lane)]->hasRoom();
        },
        [accessLog](const RequestHead *head, int status) {
            if (accessLog)
                logLine(accessLine(head ? head->method : "-", "", status, std::chrono::steady_clock::now()));
        });
}

Server::~Server() = default;

bool Server::run(const std::function<void(int port)> &onListening)
{
    auto &p = *m_parts;
    const int port = p.intake->bind(p.options.host, p.options.port);
    if (port < 0)
        return false;
    onListening(port);
    p.intake->run();
    for (auto &lane : p.lanes)
        lane->shutdown();
    return true;
}

void Server::stop()
{
    m_parts->intake->stop();
}

} // namespace zubd
