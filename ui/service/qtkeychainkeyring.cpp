/*
 * Implements Keyring over QtKeychain. Each read, write or remove starts one self-deleting job
 * under the service name given at construction. The job's finished signal is turned into a
 * Keyring::Reply and handed to the caller's callback. Calls return at once, and the reply arrives
 * later from the job.
 */
#include "ui/service/keyring.h"

#include <qt6keychain/keychain.h>
#include <type_traits>

namespace {

Keyring::Reply replyOf(const QKeychain::Job &job)
{
    Keyring::Reply reply;
    switch (job.error()) {
    case QKeychain::NoError:
        reply.status = Keyring::Status::Ok;
        break;
    case QKeychain::EntryNotFound:
        reply.status = Keyring::Status::NotFound;
        break;
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
        reply.status = Keyring::Status::Unavailable;
        break;
    // Every other QtKeychain error counts as Refused. The error text is kept only for statuses
    // other than Ok.
    default:
        reply.status = Keyring::Status::Refused;
        break;
    }
    if (reply.status != Keyring::Status::Ok)
        reply.error = job.errorString();
    return reply;
}

template<typename J>
void run(J *job, const QString &key, Keyring::Done done)
{
    job->setAutoDelete(true);
    job->setKey(key);
    // The job itself is the connection's context, so the lambda cannot run after the job is gone.
    // done is moved in because the job outlives this call.
    QObject::connect(job, &QKeychain::Job::finished, job, [job, done = std::move(done)] {
        Keyring::Reply reply = replyOf(*job);
        if constexpr (std::is_same_v<J, QKeychain::ReadPasswordJob>) {
            if (reply.status == Keyring::Status::Ok)
                reply.text = job->textData();
        }
        if (done)
            done(reply);
    });
    job->start();
}

} // namespace

QtKeychainKeyring::QtKeychainKeyring(QString service)
    : m_service(std::move(service))
{ }

void QtKeychainKeyring::read(const QString &key, Done done)
{
    run(new QKeychain::ReadPasswordJob(m_service), key, std::move(done));
}

void QtKeychainKeyring::write(const QString &key, const QString &value, Done done)
{
    auto *job = new QKeychain::WritePasswordJob(m_service);
    job->setTextData(value);
    run(job, key, std::move(done));
}

void QtKeychainKeyring::remove(const QString &key, Done done)
{
    run(new QKeychain::DeletePasswordJob(m_service), key, std::move(done));
}
