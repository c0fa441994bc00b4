#pragma once

#include <QSettings>
#include <QString>

namespace tavlin {

// One per-user string value of the registry, the place the bridge library reads the hand-over
// token from. Windows: a key under HKEY_CURRENT_USER (REG_SZ values). Elsewhere there is no
// registry, so an INI file in the app's configuration folder holds the same key path and
// value names. A plain value: workers get their own copy and each write opens the store
// afresh, so any thread may write.
class UserRegistry final
{
public:
    // The key the token lives under and its value name.
    static inline const QString kTokenKey = QStringLiteral("software\\tulmox");
    static inline const QString kTokenValue = QStringLiteral("usrkey");

    // The user's registry (Windows) or the INI file standing in for it.
    static UserRegistry platform();
    // An INI file standing in for HKEY_CURRENT_USER (tests).
    static UserRegistry iniFile(const QString &path);

    // Creates the key when missing and sets the string value; false when it could not be
    // written.
    bool writeString(const QString &key, const QString &name, const QString &value) const;
    // The value, or a null text when it is not there.
    QString readString(const QString &key, const QString &name) const;

private:
    UserRegistry(QString location, QSettings::Format format)
        : m_location(std::move(location))
        , m_format(format)
    {
    }
    QString valuePath(const QString &key, const QString &name) const;

    QString m_location;
    QSettings::Format m_format;
};

} // namespace tavlin
