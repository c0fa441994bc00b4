/*
 * Keeps secrets in a map the caller owns, which has to outlive the store. Reads and writes settle
 * their result at once but hand it to `done` from a later turn of the event loop, so nothing
 * arrives until events are processed.
 */
#pragma once

#include "core/net/secret_store.h"

#include <QCoreApplication>

#include <map>

namespace tavlin::testing {

// A keychain in memory; `available` false behaves like a machine without a keychain service,
// whose errors carry the cause `why` as the keychain library's do.
class MemorySecretStore final : public SecretStore
{
public:
    explicit MemorySecretStore(std::map<QString, QString> *entries, bool available = true, QString why = {})
        : m_entries(entries), m_available(available), m_why(std::move(why)) {}

    void read(const QString &key, std::function<void(Expected<QString>)> done) override
    {
        if (!m_available)
            return later([done, error = unavailable()] { done(Expected<QString>::failure(error.toStdString())); });
        // A key that isn't there is no failure: it reads as an empty string.
        const QString value = m_entries->count(key) ? m_entries->at(key) : QString();
        later([done, value] { done(value); });
    }
    void write(const QString &key, const QString &value, std::function<void(QString)> done) override
    {
        if (m_available)
            (*m_entries)[key] = value;
        const QString error = m_available ? QString() : unavailable();
        later([done, error] { done(error); });
    }
    void remove(const QString &key) override { m_entries->erase(key); }

private:
    // Queued on the application object, so one must exist; the queued calls hold copies and don't
    // need the store any more.
    static void later(std::function<void()> f) { QMetaObject::invokeMethod(qApp, std::move(f), Qt::QueuedConnection); }
    QString unavailable() const { return noKeychainError(m_why); }
    std::map<QString, QString> *m_entries;
    bool m_available;
    QString m_why;
};

} // namespace tavlin::testing
