/*
 * Builds the configuration, permission set and asset table on a POSIX thread with an 8 MiB stack,
 * then joins that thread and hands the result back by move. Exceptions thrown in the builder are
 * caught there and carried back as text in the shared Job, because an exception cannot cross the
 * thread boundary.
 */
#include "shell/config/startupfoundation.h"

#include "shell/config/grantedcommands.h"
#include "ui/router/packagedassets.h"

#include <QThread>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <pthread.h>
#include <string>

namespace {

constexpr std::size_t kStackSize = 8 * 1024 * 1024;

// Job lives on the caller's stack, and the join makes the builder's writes visible before it is
// read.
struct Job
{
    std::optional<ShellFoundation> result;
    std::string failure;
};

void *build(void *opaque)
{
    auto *job = static_cast<Job *>(opaque);
    try {
        ShellFoundation foundation{builtInShellConfig(), grantedCommands(), packagedAssetTable()};
        job->result.emplace(std::move(foundation));
    } catch (const std::exception &e) {
        job->failure = e.what();
    } catch (...) {
        job->failure = "unknown error";
    }
    return nullptr;
}

} // namespace

ShellFoundation buildStartupFoundation()
{
    // Qt takes the first thread that touches it for the main thread; make sure that is
    // this one, not the builder below.
    (void)QThread::currentThread();

    Job job;
    pthread_attr_t attributes;
    pthread_t thread;
    if (pthread_attr_init(&attributes) != 0 || pthread_attr_setstacksize(&attributes, kStackSize) != 0
        || pthread_create(&thread, &attributes, &build, &job) != 0) {
        qFatal("unable to create thread with 8MiB stack");
    }
    pthread_attr_destroy(&attributes);
    pthread_join(thread, nullptr);

    if (!job.result) {
        std::fprintf(stderr, "zub: building the generated configuration failed: %s\n", job.failure.c_str());
        std::fflush(stderr);
        // std::exit runs static destructors but does not unwind this frame.
        std::exit(101);
    }
    return std::move(*job.result);
}
