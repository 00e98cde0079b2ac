/*
 * Builds the service from its options (database, transcriber, text processor, services, router
 * with its handlers, HTTP engine) and runs requests from the intake on three fair queues:
 * requests, processing and accounts. Parts::submit picks a request's queue key: the client address
 * for the requests lane and for routes not for users, or "user:<id>" after a token look-up run
 * first on the requests lane. Workers call Parts::respond, which prepares the router and has the
 * HTTP engine produce the reply bytes. Server::run binds and serves until stop, then cancels
 * waiting jobs and waits for running ones until a deadline counted from the first stop. The
 * destructor shuts the lanes down before any member of Parts is destroyed.
 */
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

#include "server/src/app/filelimit.h"
#include "server/src/app/knownclients.h"
#include "server/src/intake/addresskey.h"
#include "server/src/intake/fairqueue.h"
#include "server/src/intake/httpengine.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <set>
#include <filesystem>
#include <iostream>
#include <thread>

namespace zubd {

namespace {

// An explicit thread count wins. Otherwise the count is twice the cores but at least 8, so 2 cores
// give 8 and 16 cores give 32. A hardware count of 0 is treated as 1.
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
    // A single static mutex keeps lines written by many workers from interleaving.
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    std::fwrite(line.data(), 1, line.size(), stderr);
}

// Builds a line such as "zubd: GET /api/notes 200 3.4 ms": elapsed milliseconds to one decimal,
// with "-" for an empty pattern.
std::string accessLine(const std::string &method, const std::string &pattern, int status,
                       std::chrono::steady_clock::time_point started)
{
    const auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    char figure[32];
    std::snprintf(figure, sizeof figure, "%.1f", ms);
    return "zubd: " + method + " " + (pattern.empty() ? "-" : pattern) + " " + std::to_string(status) + " " + figure
        + " ms\n";
}

// Set per worker thread in respond just before the engine runs, and read by the access logger to
// time the request.
thread_local std::chrono::steady_clock::time_point t_started;

// Descriptors kept free of connections: the database, the listener, decoders' files, logs.
constexpr long kSpareDescriptors = 128;

// A lane's workers and queue, shared so that no one key (user or address) holds more than
// about half of the workers or a quarter of the queue.
FairQueue::Shares laneShares(int threads, std::size_t capacity, int niceness = 0)
{
    FairQueue::Shares shares;
    shares.threads = threads;
    shares.capacity = capacity;
    // Example: 8 threads and a capacity of 1024 allow 4 running and 256 queued jobs per key. A
    // 1-thread lane still allows 1 running job and at least 2 queued.
    shares.perKeyRunning = std::max(1, threads / 2);
    shares.perKeyQueued = std::max<std::size_t>(2, capacity / 4);
    shares.niceness = niceness;
    return shares;
}

// The PostgreSQL pool size defaults to the smaller of connections and 8. For SQLite, missing
// parent directories are created first, and a failure is thrown for the constructor's caller to
// report.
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

// Members are destroyed in reverse order of declaration, so the intake and the lanes go before
// http, the handlers, the router, the services and the database they use.
struct Server::Parts
{
    Options options;
    SystemClock systemClock;
    // Points at systemClock unless the constructor is handed another clock.
    const Clock *clock = &systemClock;
    HttplibFetch fetch;
    std::unique_ptr<Database> db;
    std::unique_ptr<Transcriber> transcriber;
    std::unique_ptr<TextProcessor> processor;
    std::unique_ptr<Services> services;
    std::unique_ptr<Router> router;
    std::vector<std::shared_ptr<void>> handlers;
    HttpEngine http;
    std::vector<std::unique_ptr<FairQueue>> lanes;
    std::unique_ptr<Intake> intake;
    int threads = 8;
    // Kept as a raw tick count so that it fits in an atomic. The value 0 means no stop has
    // happened yet.
    std::atomic<std::int64_t> stopAt{0}; // steady-clock ticks of the first stop()
    bool workLeft = false;
    KnownClients knownClients;

    bool submit(Ticket ticket);
    void runOn(FairQueue &lane, const std::string &key, std::shared_ptr<Ticket> ticket, bool preferred = false);
    void respond(Ticket &ticket);
};

Server::Server(Options options)
    : Server(std::move(options), nullptr)
{ }

Server::Server(Options options, const Clock &clock)
    : Server(std::move(options), &clock)
{ }

// Setup order matters: the database before the services that use it, the services before the
// router and handlers, the router before the intake whose callbacks reach it.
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

    // Any transcriber value other than "openai" selects Sphinx. Likewise, any processor value
    // other than "openai" selects the offline processor.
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
    // Each handler registers its routes, then is kept alive in handlers. The shared_ptr<void>
    // holds it whatever its type.
    auto add = [&](auto handler) {
        handler->registerRoutes(*p.router);
        p.handlers.push_back(std::move(handler));
    };
    add(std::make_shared<AccountHandler>(*p.services));
    add(std::make_shared<GoogleHandler>(*p.services));
    add(std::make_shared<StatsHandler>(*p.services));
    add(std::make_shared<HealthHandler>(*p.services));
    add(std::make_shared<NotesHandler>(*p.services));
    // Kept under its own name because enrichLater below calls it directly.
    auto enrich = std::make_shared<EnrichHandler>(*p.services);
    add(enrich);
    add(std::make_shared<FoldersHandler>(*p.services));
    add(std::make_shared<ModesHandler>(*p.services));
    add(std::make_shared<TodosHandler>(*p.services));
    add(std::make_shared<DictionaryHandler>(*p.services));
    add(std::make_shared<ProcessingHandler>(*p.services));
    p.router->install(p.http);

    const auto &o = p.options;
    // The engine's payload cap is the larger of the two body limits. The per-kind limits are
    // passed to the router above.
    p.http.set_payload_max_length(std::max(o.uploadLimit, o.jsonLimit));
    p.http.set_keep_alive_max_count(1000);
    p.http.set_keep_alive_timeout(o.idleTimeoutSeconds);
    if (o.accessLog)
        p.http.set_logger([](const httplib::Request &req, const httplib::Response &res) {
            logLine(accessLine(req.method, Router::currentPattern(), res.status, t_started));
        });

    // Lanes are indexed by the Router's lane constants. The processing lane gets niceness 3 and
    // its own thread and queue sizes from the options.
    p.lanes.resize(Router::LaneCount);
    p.lanes[Router::Requests] = std::make_unique<FairQueue>("requests", laneShares(p.threads, 1024));
    p.lanes[Router::Processing] = std::make_unique<FairQueue>(
        "processing", laneShares(o.processingThreads, static_cast<std::size_t>(o.processingQueue), 3));
    p.lanes[Router::Accounts] = std::make_unique<FairQueue>(
        "accounts", laneShares(o.accountThreads, static_cast<std::size_t>(o.accountQueue)));

    p.services->enrichLater
        = [enrich = enrich.get(), &lanes = p.lanes](const std::string &userId, const std::string &noteId) {
              FairQueue::Job job;
              job.run = [enrich, userId, noteId] {
                  try {
                      Call call;
                      call.userId = userId;
                      call.params = {noteId};
                      enrich->enrich(call);
                  } catch (const std::exception &e) {
                      std::cerr << "zubd: enrichment of a note failed: " << e.what() << '\n';
                  }
              };
              const bool queued = lanes[Router::Processing]->submit(userId, std::move(job)) == FairQueue::Admit::Queued;
              if (!queued)
                  std::cerr << "zubd: enrichment of a note skipped: the processing queue is full\n";
          };

    // A long transcription lets the jobs of other users waiting behind it run between its pieces.
    p.services->betweenPieces = [] {
        FairQueue::lendCurrentThread();
    };

    IntakeLimits limits;
    limits.headTimeout = std::chrono::seconds(o.headerTimeoutSeconds);
    limits.idleTimeout = std::chrono::seconds(o.idleTimeoutSeconds);
    limits.maxConnections = o.maxConnections;
    // Example: a limit of 1024 files and 4096 configured connections give 1024 - 128 = 896
    // connections. A limit below 144 files still allows 16 connections.
    const long files = raiseOpenFileLimit();
    if (files > 0 && o.maxConnections > files - kSpareDescriptors) {
        limits.maxConnections = static_cast<int>(std::max(16L, files - kSpareDescriptors));
        std::cerr << "zubd: at most " << limits.maxConnections << " connections: the process may open only " << files
                  << " files\n";
    }
    limits.maxConnectionsPerAddress = o.maxConnectionsPerAddress;
    // Trusted proxies are exempt from the per-address connection cap, since many clients arrive
    // through their one address.
    limits.uncappedAddresses = std::set<std::string>(o.trustedProxies.begin(), o.trustedProxies.end());
    // Room for a few uploads at the largest size at once; one address gets a quarter of it,
    // or one whole upload.
    limits.bodyBudget = std::max<std::size_t>(64U * 1024U * 1024U, 4 * o.uploadLimit);
    // Example: a 100 MiB upload limit gives a 400 MiB budget with 100 MiB per address. An 8 MiB
    // limit gives the 64 MiB floor with 16 MiB per address.
    limits.bodyBudgetPerAddress = std::max(limits.bodyBudget / 4, o.uploadLimit);
    limits.shutdownTimeout = std::chrono::seconds(o.shutdownTimeoutSeconds);
    const bool accessLog = o.accessLog;
    // The intake asks the router to admit each head, hands admitted tickets to submit, asks a lane
    // whether it has room, and logs the replies it gives itself. Those replies are timed from now,
    // so they show about 0 ms.
    p.intake = std::make_unique<Intake>(
        limits,
        [&router = *p.router](const RequestHead &head) {
            return router.admission(head);
        },
        [&p](Ticket ticket) {
            return p.submit(std::move(ticket));
        },
        [&lanes = p.lanes](int lane) {
            return lanes[static_cast<std::size_t>(lane)]->hasRoom();
        },
        [accessLog](const RequestHead *head, int status) {
            if (accessLog)
                logLine(accessLine(head ? head->method : "-", "", status, std::chrono::steady_clock::now()));
        });
}

// Clears the thread's route pattern so that the logger never reports a previous request's route.
void Server::Parts::respond(Ticket &ticket)
{
    t_started = std::chrono::steady_clock::now();
    Router::currentPattern().clear();
    router->prepare(ticket.head, ticket.request);
    auto out = http.respond(ticket.request, ticket.peer, ticket.closeAfter);
    // A client that signs in (or up) is known from now on: see KnownClients.
    if (ticket.lane == Router::Accounts && ticket.head.method == "POST" && out.bytes.rfind("HTTP/1.1 2", 0) == 0)
        knownClients.add(addressKey(router->clientAddress(ticket.peer.address, ticket.head.header("x-forwarded-for"))));
    ticket.answer(std::move(out.bytes), out.close);
}

// Wraps the ticket in a job and maps each admission result to a reply. Only a Queued job answers
// later from a worker, and every other result answers at once and closes the connection.
void Server::Parts::runOn(FairQueue &lane, const std::string &key, std::shared_ptr<Ticket> ticket, bool preferred)
{
    FairQueue::Job job;
    // Large replies come from the quick lane; jobs of the other lanes are held by their shares.
    const bool gated = &lane == lanes[Router::Requests].get();
    job.run = [this, ticket, gated] {
        if (gated && ticket->mayStart && !ticket->mayStart()) {
            ticket->defer(std::move(ticket->request));
            return;
        }
        respond(*ticket);
    };
    // Used when a job is cancelled before it starts, for example by cancelWaiting during shutdown.
    job.cancel = [this, ticket] {
        if (options.accessLog)
            logLine(accessLine(ticket->head.method, "", 503, std::chrono::steady_clock::now()));
        ticket->answer(plainReply(503, "The server is shutting down; try again shortly.", 5), true);
    };
    switch (lane.submit(key, std::move(job), preferred)) {
    case FairQueue::Admit::Queued:
        return;
    case FairQueue::Admit::OverShare:
        // This user or address already has its share waiting; others are not held up by it.
        if (options.accessLog)
            logLine(accessLine(ticket->head.method, "", 429, std::chrono::steady_clock::now()));
        ticket->answer(plainReply(429, "Too many requests at once; try again shortly.", 2), true);
        return;
    case FairQueue::Admit::Full:
    case FairQueue::Admit::Stopping:
        if (options.accessLog)
            logLine(accessLine(ticket->head.method, "", 503, std::chrono::steady_clock::now()));
        ticket->answer(plainReply(503, "The server is busy; try again shortly.", 5), true);
        return;
    }
}

// Returns true when the ticket has been queued or answered. It returns false only when the
// requests lane refused the look-up as full or stopping, in which case nothing here has answered
// it.
bool Server::Parts::submit(Ticket ticket)
{
    auto &lane = *lanes[static_cast<std::size_t>(ticket.lane)];
    auto &requests = *lanes[Router::Requests];
    // The address key is computed before the ticket is moved into the shared pointer, from the
    // peer address and any forwarded header.
    const auto address = addressKey(router->clientAddress(ticket.peer.address, ticket.head.header("x-forwarded-for")));
    auto shared = std::make_shared<Ticket>(std::move(ticket));
    if (&lane == &requests || !router->forUsers(shared->head)) {
        // Sign-ins from addresses that have succeeded before are queued ahead of the rest.
        const bool preferred = shared->lane == Router::Accounts && knownClients.contains(address);
        runOn(lane, address, std::move(shared), preferred);
        return true;
    }
    // A signed-in route on a shared lane is counted under its user, whom only a look-up of
    // the token names; that look-up is quick work, done on the requests lane first.
    FairQueue::Job lookUp;
    // lane is captured by reference. The lanes outlive every job because the destructor shuts them
    // down before Parts is destroyed.
    lookUp.run = [this, &lane, shared] {
        const auto user = router->userFor(shared->head);
        if (!user) {
            respond(*shared); // answered 401 at once
            return;
        }
        // A second submission, now keyed by user, so the look-up holds a requests worker only
        // briefly.
        runOn(lane, "user:" + *user, shared);
    };
    lookUp.cancel = [shared] {
        shared->answer(plainReply(503, "The server is shutting down; try again shortly.", 5), true);
    };
    // The look-up is keyed by address, so one address sending many tokens is held to its share of
    // the requests lane.
    const auto admitted = requests.submit(address, std::move(lookUp));
    if (admitted == FairQueue::Admit::OverShare) {
        shared->answer(plainReply(429, "Too many requests at once; try again shortly.", 2), true);
        return true;
    }
    return admitted == FairQueue::Admit::Queued;
}

Server::~Server()
{
    // Workers answer through the intake's mailbox; they end before anything they use.
    for (auto &lane : m_parts->lanes)
        lane->shutdown();
}

bool Server::run(const std::function<void(int port)> &onListening)
{
    auto &p = *m_parts;
    // A negative port means binding failed, and onListening is not called.
    const int port = p.intake->bind(p.options.host, p.options.port);
    if (port < 0)
        return false;
    onListening(port);
    p.intake->run();
    // Whatever still waits is cancelled (answered 503 if its client is still there); what
    // runs gets the rest of the shutdown time.
    for (auto &lane : p.lanes)
        lane->cancelWaiting();
    // Turns the stored tick count back into a time point. It is meaningful only when stopAt is not
    // 0.
    const auto stopAt = std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(p.stopAt.load()));
    // Example: a stop at time T with a 10 s timeout waits until T + 9.5 s. If the intake ended
    // without a stop, the deadline is counted from now.
    const auto deadline = (p.stopAt.load() != 0 ? stopAt : std::chrono::steady_clock::now())
        + std::chrono::seconds(p.options.shutdownTimeoutSeconds) - std::chrono::milliseconds(500);
    // Every lane is waited on against the same deadline, even after an earlier lane has timed out.
    for (auto &lane : p.lanes)
        if (!lane->waitIdle(deadline))
            p.workLeft = true;
    return true;
}

void Server::stop()
{
    auto &p = *m_parts;
    std::int64_t none = 0;
    // Only the first call records its time, so repeated stops from the signal thread never move
    // the shutdown deadline.
    p.stopAt.compare_exchange_strong(none, std::chrono::steady_clock::now().time_since_epoch().count());
    p.intake->stop();
    // Jobs not yet started are answered 503 now rather than run.
    for (auto &lane : p.lanes)
        lane->cancelWaiting();
}

bool Server::workLeftRunning() const
{
    return m_parts->workLeft;
}

} // namespace zubd
