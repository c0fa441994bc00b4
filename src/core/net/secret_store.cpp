/*
 * Reads, writes and deletes secrets in the operating system's keychain through QtKeychain, one
 * heap-allocated job per call. A job is set up, connected and started, then frees itself after
 * finishing, so the calls return before the result is known. Library errors are turned into
 * SecretStore's wording by jobError() before they reach the caller.
 */
#include "core/net/secret_store.h"

#include <qt6keychain/keychain.h>


namespace tavlin {

namespace {

// Entries are filed under this service name together with their key; with another name, what is
// already stored would no longer be found.
const QString kService = QStringLiteral("Tavlin");

// Without a keychain service the library has no backend, or (libsecret without a session
// bus) fails, most often with no detail of its own.
QString jobError(const QKeychain::Job &job)
{
    switch (job.error()) {
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
        return SecretStore::noKeychainError();
    case QKeychain::OtherError:
        // The cause is appended only when it says something: "Unknown error" gives the plain text
        // without parentheses.
        return SecretStore::noKeychainError(job.errorString());
    default:
        return job.errorString();
    }
}

} // namespace

void KeychainSecretStore::read(const QString &key, std::function<void(Expected<QString>)> done)
{
    auto *job = new QKeychain::ReadPasswordJob(kService);
    job->setAutoDelete(true);
    // No fallback to plain-text storage: without a keychain the job fails instead.
    job->setInsecureFallback(false);
    job->setKey(key);
    // Connected before start(), so the end cannot be missed. There is no receiver object: `done`
    // must itself keep valid whatever it uses.
    QObject::connect(job, &QKeychain::Job::finished,
                     [done = std::move(done)](QKeychain::Job *finished) {
                         const auto *read = static_cast<QKeychain::ReadPasswordJob *>(finished);
                         // A missing entry is a success with "", so it looks the same as a stored
                         // empty text.
                         if (read->error() == QKeychain::NoError)
                             done(read->textData());
                         else if (read->error() == QKeychain::EntryNotFound)
                             done(QString());
                         else
                             done(Expected<QString>::failure(jobError(*read).toStdString()));
                     });
    job->start();
}

void KeychainSecretStore::write(const QString &key, const QString &value,
                                std::function<void(QString error)> done)
{
    auto *job = new QKeychain::WritePasswordJob(kService);
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(key);
    job->setTextData(value);
    QObject::connect(
        job, &QKeychain::Job::finished, [done = std::move(done)](QKeychain::Job *finished) {
            done(finished->error() == QKeychain::NoError ? QString() : jobError(*finished));
        });
    job->start();
}

// Nothing listens for the end, so the caller does not learn how the deletion went.
void KeychainSecretStore::remove(const QString &key)
{
    auto *job = new QKeychain::DeletePasswordJob(kService);
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(key);
    job->start();
}

} // namespace tavlin
