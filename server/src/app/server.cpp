#include "app/server.h"

#include "auth/secrets.h"
#include "handlers/accounthandler.h"
#include "handlers/dictionaryhandler.h"
#include "handlers/enrichhandler.h"
#include "handlers/foldershandler.h"
#include "handlers/googlehandler.h"
#include "handlers/modeshandler.h"
#include "handlers/noteshandler.h"
#include "handlers/processinghandler.h"
#include "handlers/statshandler.h"
#include "handlers/todoshandler.h"
#include "net/httpfetch.h"
#include "processing/chatprocessor.h"
#include "processing/offlineprocessor.h"
#include "processing/openaitranscriber.h"
#include "processing/sphinxtranscriber.h"
#include "storage/postgresdatabase.h"
#include "storage/sqlitedatabase.h"

#include <httplib.h>

#include <algorithm>
#include <filesystem>
#include <thread>

namespace zubd {

namespace {

int threadCount(const Options &o)
{
    if (o.threads > 0)
        return o.threads;
    // A kept-alive connection holds its thread between requests, so the pool is sized for
    // connections rather than for cores.
    const int hw = static_cast<int>(std::max(1U, std::thread::hardware_concurrency()));
    return std::max(32, 4 * hw);
}

std::unique_ptr<Database> openDatabase(const Options &o, int connections)
{
    if (o.isPostgres())
        return std::make_unique<PostgresDatabase>(o.database, connections);
    const std::filesystem::path path(o.database);
    if (path.has_parent_path()) {
        std::error_code ec;
        std::filesystem::create_directories(path.parent_path(), ec);
        if (ec)
            throw std::runtime_error("cannot create " + path.parent_path().string() + ": " + ec.message());
    }
    return std::make_unique<SqliteDatabase>(o.database, connections,
                                            o.sqliteFullSync ? SqliteDatabase::Sync::Full
                                                             : SqliteDatabase::Sync::Normal);
}

} // namespace

struct Server::Parts {
    Options options;
    SystemClock clock;
    HttplibFetch fetch;
    std::unique_ptr<Database> db;
    std::unique_ptr<Transcriber> transcriber;
    std::unique_ptr<TextProcessor> processor;
    std::unique_ptr<Services> services;
    std::unique_ptr<Router> router;
    std::vector<std::shared_ptr<void>> handlers;
    httplib::Server http;
    int threads = 8;
};

Server::Server(Options options) : m_parts(std::make_unique<Parts>())
{
    auto &p = *m_parts;
    p.options = std::move(options);
    if (!initSecrets())
        throw std::runtime_error("libsodium could not be initialised");
    p.threads = threadCount(p.options);
    // Requests spend most of their time outside the database; more connections than this
    // only add lock contention.
    p.db = openDatabase(p.options, std::min(p.threads, 16));

    if (p.options.transcriber == "openai")
        p.transcriber = std::make_unique<OpenAiTranscriber>(
            TranscriptionSettings{p.options.transcriptionUrl, p.options.transcriptionApiKey,
                                  p.options.transcriptionModel},
            p.fetch);
    else
        p.transcriber = std::make_unique<SphinxTranscriber>(p.options.sphinxModelDir);
    if (p.options.processor == "openai")
        p.processor = std::make_unique<ChatProcessor>(
            ChatSettings{p.options.chatUrl, p.options.chatApiKey, p.options.chatModel}, p.fetch);
    else
        p.processor = std::make_unique<OfflineProcessor>();

    p.services = std::make_unique<Services>(p.options, *p.db, p.clock, *p.transcriber, *p.processor);
    if (p.options.googleConfigured())
        p.services->google = std::make_unique<GoogleSignIn>(
            GoogleSignIn::Settings{p.options.googleClientId, p.options.googleClientSecret, p.options.googleAuthUrl,
                                   p.options.googleTokenUrl, p.options.googleUserinfoUrl,
                                   p.options.publicUrl + "/api/auth/google/callback"},
            p.fetch, p.clock);

    p.router = std::make_unique<Router>(p.services->users);
    auto add = [&](auto handler) {
        handler->registerRoutes(*p.router);
        p.handlers.push_back(std::move(handler));
    };
    add(std::make_shared<AccountHandler>(*p.services));
    add(std::make_shared<GoogleHandler>(*p.services));
    add(std::make_shared<StatsHandler>(*p.services));
    add(std::make_shared<NotesHandler>(*p.services));
    add(std::make_shared<EnrichHandler>(*p.services));
    add(std::make_shared<FoldersHandler>(*p.services));
    add(std::make_shared<ModesHandler>(*p.services));
    add(std::make_shared<TodosHandler>(*p.services));
    add(std::make_shared<DictionaryHandler>(*p.services));
    add(std::make_shared<ProcessingHandler>(*p.services));
    p.router->install(p.http);

    const int threads = p.threads;
    p.http.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
    p.http.set_payload_max_length(p.options.uploadLimit);
    // Replies go out in more than one write; without this, delayed ACKs stall each one.
    p.http.set_tcp_nodelay(true);
    p.http.set_keep_alive_max_count(1000);
    p.http.set_keep_alive_timeout(5);
    p.http.set_read_timeout(10, 0);
    p.http.set_write_timeout(30, 0);
}

Server::~Server() = default;

bool Server::run(const std::function<void(int port)> &onListening)
{
    auto &p = *m_parts;
    int port = p.options.port;
    if (port == 0) {
        port = p.http.bind_to_any_port(p.options.host);
        if (port < 0)
            return false;
    } else if (!p.http.bind_to_port(p.options.host, port)) {
        return false;
    }
    onListening(port);
    return p.http.listen_after_bind();
}

void Server::stop()
{
    m_parts->http.stop();
}

} // namespace zubd
