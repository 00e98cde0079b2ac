/*
 * Starts zubd as a child process for the tests and stops it again. The constructor builds the
 * argument list and environment, forks, and points the child's standard output at a pipe. It then
 * reads that pipe until zubd prints its listening line and takes the port from it; running() is
 * true only once a port was read. startupOutput keeps what was read, plus the reason when start-up
 * failed. terminate and kill9 reap the child and reset the pid and port, so a later stop or the
 * destructor does nothing more.
 */
#include "tests/server/zubdprocess.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <stdexcept>
#include <string_view>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace zubdtest {

long residentKiB(pid_t pid)
{
    // Linux /proc: a line such as "VmRSS:    12345 kB" gives 12345, as atol skips the spaces after
    // the six-character label and stops at " kB". A missing file or a vanished process gives 0.
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return 0;
}

namespace {

// Start-up includes loading the speech model, which a sanitizer build makes slow.
constexpr auto kStartTimeout = std::chrono::seconds(120);
constexpr auto kStopTimeout = std::chrono::seconds(60);
// zubd prints this, then the port, then a space; the constructor takes the digits in between.
constexpr std::string_view kListening = "listening on http://127.0.0.1:";

// Copies this process's environment except every ZUBD_ variable and every name that `env` sets,
// then appends `env`. Each name thus appears once, and the test's values win.
std::vector<std::string> childEnvironment(const std::map<std::string, std::string> &env)
{
    std::vector<std::string> entries;
    for (char **e = environ; *e; ++e) {
        const std::string entry(*e);
        const auto name = entry.substr(0, entry.find('='));
        if (name.rfind("ZUBD_", 0) != 0 && !env.count(name))
            entries.push_back(entry);
    }
    for (const auto &[k, v] : env)
        entries.push_back(k + "=" + v);
    return entries;
}

// The pointers point into `strings`, which must outlive them and must not be resized. The trailing
// null ends the array, as execve needs.
std::vector<char *> pointers(std::vector<std::string> &strings)
{
    std::vector<char *> out;
    for (auto &s : strings)
        out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

bool hasFlag(const std::vector<std::string> &args, std::string_view flag)
{
    return std::find(args.begin(), args.end(), flag) != args.end();
}

} // namespace

void addCheapPasswordHashing(std::vector<std::string> &args)
{
    // Adds both flags only when neither is present, so a test that sets one cost keeps zubd's
    // default for the other.
    if (!hasFlag(args, "--password-hash-memory") && !hasFlag(args, "--password-hash-passes"))
        args.insert(args.end(), {"--password-hash-memory", "8K", "--password-hash-passes", "1"});
}

std::string zubdBinary()
{
    const char *overridden = std::getenv("ZUBD_BINARY");
    return overridden && *overridden ? overridden : ZUBD_BUILT_BINARY;
}

ZubdProcess::ZubdProcess(std::vector<std::string> args, std::map<std::string, std::string> env,
                         const std::string &stderrFile)
{
    // Tests sign up many users from one address; the few that test the sign-up limit set it.
    if (!hasFlag(args, "--signup-attempts"))
        args.insert(args.end(), {"--signup-attempts", "1000000"});
    addCheapPasswordHashing(args);
    // Port 0 lets the kernel choose a free port; zubd then reports it on its standard output.
    args.insert(args.begin(), {zubdBinary(), "--listen", "127.0.0.1:0"});
    auto envStrings = childEnvironment(env);
    // Everything the child needs is made before fork(): a test program may have other threads,
    // and allocating between fork() and exec could wait on a lock one of them held.
    const auto argv = pointers(args);
    const auto envp = pointers(envStrings);

    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    m_pid = fork();
    // In the child: if exec fails, it exits with status 127.
    if (m_pid == 0) {
        dup2(fds[1], STDOUT_FILENO);
        if (!stderrFile.empty()) {
            // If the file cannot be opened, standard error stays shared with the test program.
            const int err = open(stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            if (err >= 0)
                dup2(err, STDERR_FILENO);
        }
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    // The parent closes its write end so that read returns 0 once the child's output closes, for
    // instance when it exits.
    close(fds[1]);
    m_stdout = fds[0];
    // m_stdout is set before this return, so the destructor still closes it after a failed fork.
    if (m_pid < 0) {
        m_output = "fork failed";
        return;
    }
    const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{m_stdout, POLLIN, 0};
        // Each wait lasts at most 200 ms, so the exit check and the deadline are reached even
        // while zubd prints nothing.
        if (poll(&p, 1, 200) > 0) {
            char buf[512];
            const auto n = read(m_stdout, buf, sizeof buf);
            // End of file or a read error means the child closed its output; the loop ends with
            // the "did not report" message.
            if (n <= 0)
                break;
            m_output.append(buf, static_cast<std::size_t>(n));
            const auto at = m_output.find(kListening);
            if (at != std::string::npos) {
                const auto start = at + kListening.size();
                const auto end = m_output.find(' ', start);
                if (end != std::string::npos) {
                    m_port = std::atoi(m_output.substr(start, end - start).c_str());
                    return;
                }
            }
        }
        int status = 0;
        // Reaping an early exit here sets m_pid to -1, so terminate never signals a reused pid.
        if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
            m_output += "\nzubd exited during start-up";
            return;
        }
    }
    // After a timeout the child may still be running; m_pid stays set, so the destructor stops it.
    m_output += "\nzubd did not report a listening address";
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
    // Reaps the child so that no zombie is left.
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
    const auto deadline = std::chrono::steady_clock::now() + kStopTimeout;
    // Polls every 10 ms. A zubd still alive at kStopTimeout is sent SIGKILL and reaped.
    while (waitpid(m_pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(m_pid, SIGKILL);
            waitpid(m_pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    m_pid = -1;
    m_port = 0;
    // For example, exit(0) gives 0 and death by SIGKILL (signal 9) gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace zubdtest
