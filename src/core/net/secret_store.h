#pragma once

#include "common/expected.h"

#include <QString>

#include <functional>

namespace tavlin {

// Where secrets the user asked us to remember are kept: the OS keychain in the app, a
// stand-in in tests. Every call answers exactly once, asynchronously.
class SecretStore
{
public:
    virtual ~SecretStore() = default;

    // The error of a machine with no keychain service at all (no desktop session on Linux,
    // for one): an ordinary state of such a machine, not a fault of this run.
    static QString noKeychainError() { return QStringLiteral("no keychain is available on this machine"); }
    // The same, with the keychain library's cause in parentheses when it names one: an empty
    // text, or Qt's generic "Unknown error", names none.
    static QString noKeychainError(const QString &cause)
    {
        const QString named = cause.trimmed();
        if (named.isEmpty() || named.compare(QStringLiteral("Unknown error"), Qt::CaseInsensitive) == 0)
            return noKeychainError();
        return noKeychainError() + QStringLiteral(" (") + named + u')';
    }

    // "" when nothing is stored; an error when the store cannot be used.
    virtual void read(const QString &key, std::function<void(Expected<QString>)> done) = 0;
    // The error text, or "" when stored.
    virtual void write(const QString &key, const QString &value,
                       std::function<void(QString error)> done) = 0;
    virtual void remove(const QString &key) = 0;
};

// The operating system's keychain (Windows Credential Manager, Secret Service, Keychain).
class KeychainSecretStore final : public SecretStore
{
public:
    void read(const QString &key, std::function<void(Expected<QString>)> done) override;
    void write(const QString &key, const QString &value,
               std::function<void(QString error)> done) override;
    void remove(const QString &key) override;
};

} // namespace tavlin
