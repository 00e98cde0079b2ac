#include "zubdprocess.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <random>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace zubdtest {

ZubdProcess::ZubdProcess(std::vector<std::string> args, std::map<std::string, std::string> env,
                         const std::string &stderrFile)
{
    // Tests sign up many users from one address; the few that test the sign-up limit set it.
    if (std::find(args.begin(), args.end(), "--signup-attempts") == args.end())
        args.insert(args.end(), {"--signup-attempts", "1000000"});
    args.insert(args.begin(), {ZUBD_BINARY, "--listen", "127.0.0.1:0"});
    std::vector<std::string> envStrings;
    for (char **e = environ; *e; ++e) {
        const std::string entry(*e);
        const auto name = entry.substr(0, entry.find('='));
        if (!env.count(name))
            envStrings.push_back(entry);
    }
    for (const auto &[k, v] : env)
        envStrings.push_back(k + "=" + v);

    int fds[2];
    if (pipe(fds) != 0)
        throw std::runtime_error("pipe failed");
    m_pid = fork();
    if (m_pid == 0) {
        dup2(fds[1], STDOUT_FILENO);
        if (!stderrFile.empty()) {
            const int err = open(stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            if (err >= 0)
                dup2(err, STDERR_FILENO);
        }
        close(fds[0]);
        close(fds[1]);
        std::vector<char *> argv;
        for (auto &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<char *> envp;
        for (auto &e : envStrings)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    close(fds[1]);
    m_stdout = fds[0];
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{m_stdout, POLLIN, 0};
        if (poll(&p, 1, 200) > 0) {
            char buf[512];
            const auto n = read(m_stdout, buf, sizeof buf);
            if (n <= 0)
                break;
            m_output.append(buf, static_cast<std::size_t>(n));
            const auto at = m_output.find("listening on http://127.0.0.1:");
            if (at != std::string::npos) {
                const auto start = at + std::strlen("listening on http://127.0.0.1:");
                const auto end = m_output.find(' ', start);
                if (end != std::string::npos) {
                    m_port = std::atoi(m_output.substr(start, end - start).c_str());
                    return;
                }
            }
        }
        int status = 0;
        if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
            break;
        }
    }
}

ZubdProcess::~ZubdProcess()
{
    if (m_pid > 0)
        terminate();
    if (m_stdout >= 0)
        close(m_stdout);
}

void ZubdProcess::kill9()
{
    if (m_pid <= 0)
        return;
    ::kill(m_pid, SIGKILL);
    int status = 0;
    waitpid(m_pid, &status, 0);
    m_pid = -1;
    m_port = 0;
}

int ZubdProcess::terminate()
{
    if (m_pid <= 0)
        return -1;
    ::kill(m_pid, SIGTERM);
    int status = 0;
    waitpid(m_pid, &status, 0);
    m_pid = -1;
    m_port = 0;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

namespace {

// Defined before its remover so that it is destroyed after it.
std::string g_tempDir;

// The temporary folder goes when the test program ends.
struct RemoveTempDir
{
    ~RemoveTempDir()
    {
        if (!g_tempDir.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(g_tempDir, ec);
        }
    }
} removeTempDir;

} // namespace

std::string tempDir()
{
    static const std::string dir = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "zubd-test-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        g_tempDir = pattern;
        return pattern;
    }();
    return dir;
}

bool usingPostgres()
{
    const char *db = std::getenv("ZUBD_TEST_DATABASE");
    return db && *db;
}

std::string testDatabase()
{
    if (usingPostgres())
        return std::getenv("ZUBD_TEST_DATABASE");
    static std::atomic<int> counter{0};
    return tempDir() + "/db" + std::to_string(++counter) + ".sqlite3";
}

std::string uniqueEmail()
{
    static std::mt19937_64 rng{std::random_device{}()};
    static std::atomic<int> counter{0};
    return "user" + std::to_string(rng() % 1000000000) + "x" + std::to_string(++counter) + "@example.org";
}

namespace {

Response toResponse(const httplib::Result &r)
{
    Response out;
    if (!r)
        return out;
    out.status = r->status;
    out.raw = r->body;
    out.body = nlohmann::json::parse(r->body, nullptr, false);
    out.location = r->get_header_value("Location");
    return out;
}

httplib::Client client(int port)
{
    httplib::Client c("127.0.0.1", port);
    c.set_read_timeout(120, 0);
    c.set_tcp_nodelay(true);
    c.set_write_timeout(60, 0);
    return c;
}

} // namespace

Api::Api(int port, std::string token)
    : m_port(port)
    , m_token(std::move(token))
{ }

httplib::Headers Api::headers() const
{
    httplib::Headers h;
    if (!m_token.empty())
        h.emplace("Authorization", "Bearer " + m_token);
    return h;
}

Response Api::get(const std::string &path) const
{
    auto c = client(m_port);
    return toResponse(c.Get(path, headers()));
}

Response Api::post(const std::string &path, const nlohmann::json &body) const
{
    return postRaw(path, body.dump(), "application/json");
}

Response Api::postRaw(const std::string &path, const std::string &body, const std::string &contentType) const
{
    auto c = client(m_port);
    return toResponse(c.Post(path, headers(), body, contentType));
}

Response Api::postEmpty(const std::string &path) const
{
    auto c = client(m_port);
    return toResponse(c.Post(path, headers(), std::string(), std::string()));
}

Response Api::patch(const std::string &path, const nlohmann::json &body) const
{
    return patchRaw(path, body.dump());
}

Response Api::patchRaw(const std::string &path, const std::string &body) const
{
    auto c = client(m_port);
    return toResponse(c.Patch(path, headers(), body, "application/json"));
}

Response Api::del(const std::string &path) const
{
    auto c = client(m_port);
    return toResponse(c.Delete(path, headers()));
}

Response Api::upload(const std::string &path, const std::string &content, const std::string &filename,
                     const std::string &type) const
{
    auto c = client(m_port);
    httplib::MultipartFormDataItems items{{"audio", content, filename, type}};
    return toResponse(c.Post(path, headers(), items));
}

Api signUpAndIn(int port, const std::string &name)
{
    const auto email = uniqueEmail();
    Api anonymous(port);
    const auto signup
        = anonymous.post("/api/auth/signup", {{"name", name}, {"email", email}, {"password", "correct horse"}});
    if (signup.status < 200 || signup.status > 299)
        throw std::runtime_error("sign-up failed: " + signup.raw);
    const auto token = anonymous.post("/api/auth/token", {{"email", email}, {"password", "correct horse"}});
    if (token.status != 200 || !token.body.contains("token"))
        throw std::runtime_error("sign-in failed: " + token.raw);
    return Api(port, token.body["token"].get<std::string>());
}

} // namespace zubdtest
