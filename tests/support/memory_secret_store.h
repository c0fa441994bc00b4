#pragma once

#include "core/net/secret_store.h"

#include <QCoreApplication>

#include <map>

namespace tavlin::testing {

// A keychain in memory; `available` false behaves like a machine without a keychain service.
class MemorySecretStore final : public SecretStore
{
public:
    explicit MemorySecretStore(std::map<QString, QString> *entries, bool available = true)
        : m_entries(entries), m_available(available) {}

    void read(const QString &key, std::function<void(Expected<QString>)> done) override
    {
        if (!m_available)
            return later([done] { done(Expected<QString>::failure(noKeychainError().toStdString())); });
        const QString value = m_entries->count(key) ? m_entries->at(key) : QString();
        later([done, value] { done(value); });
    }
    void write(const QString &key, const QString &value, std::function<void(QString)> done) override
    {
        if (m_available)
            (*m_entries)[key] = value;
        const QString error = m_available ? QString() : noKeychainError();
        later([done, error] { done(error); });
    }
    void remove(const QString &key) override { m_entries->erase(key); }

private:
    static void later(std::function<void()> f) { QMetaObject::invokeMethod(qApp, std::move(f), Qt::QueuedConnection); }
    std::map<QString, QString> *m_entries;
    bool m_available;
};

} // namespace tavlin::testing
