/*
 * Keeps per-user strings in a QSettings store, either the native registry or an INI file. The
 * factories fix location and format; reading and writing then build the same path from key and
 * name. Both open their own QSettings, so no open store is kept between calls.
 */
#include "bridge_client/user_registry.h"

#include "core/home/user_folders.h"

#include <QDir>

namespace tavlin {

UserRegistry UserRegistry::platform()
{
#ifdef _WIN32
    return UserRegistry(QStringLiteral("HKEY_CURRENT_USER"), QSettings::NativeFormat);
#else
    return iniFile(QDir(UserFolders::configuration()).filePath(QStringLiteral("user_registry.ini")));
#endif
}

UserRegistry UserRegistry::iniFile(const QString &path)
{
    return UserRegistry(path, QSettings::IniFormat);
}

QString UserRegistry::valuePath(const QString &key, const QString &name) const
{
    // QSettings separates sub keys with "/" in both formats.
    QString path = key;
    // For example, "software\tulmox" with the name "usrkey" becomes "software/tulmox/usrkey".
    path.replace(u'\\', u'/');
    return path + u'/' + name;
}

bool UserRegistry::writeString(const QString &key, const QString &name, const QString &value) const
{
    QSettings store(m_location, m_format);
    store.setValue(valuePath(key, name), value);
    // setValue alone may leave the change in memory; sync forces it out, so the status checked
    // next covers this write.
    store.sync();
    return store.status() == QSettings::NoError && store.isWritable();
}

QString UserRegistry::readString(const QString &key, const QString &name) const
{
    QSettings store(m_location, m_format);
    const QVariant value = store.value(valuePath(key, name));
    return value.isValid() ? value.toString() : QString();
}

} // namespace tavlin
