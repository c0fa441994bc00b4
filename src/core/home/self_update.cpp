/*
 * Turns the local and server version texts into numbers that can be compared, words the version
 * line, and makes the folder an installer is downloaded to. Text that is no plain number yields no
 * value rather than 0.
 */
#include "core/home/self_update.h"

#include <QDir>
#include <QTemporaryDir>

namespace tavlin {

std::optional<int> parseBuildNumber(const QString &text)
{
    const QString digits = text.trimmed();
    if (digits.isEmpty())
        return std::nullopt;
    // toInt alone would also accept a sign, such as "+12".
    for (const QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    bool ok = false;
    // Digits can still overflow an int: "3000000000" gives nothing.
    const int number = digits.toInt(&ok);
    return ok ? std::optional<int>(number) : std::nullopt;
}

VersionComparison compareVersions(const std::optional<QString> &local,
                                  const std::optional<QString> &server)
{
    const auto l = local ? parseBuildNumber(*local) : std::nullopt;
    const auto s = server ? parseBuildNumber(*server) : std::nullopt;
    // The default result has readable false, so differ() is false as well.
    if (!l || !s)
        return {};
    return {true, *l, *s};
}

QString versionLineText(int verLocal, int verServer)
{
    if (verLocal == verServer)
        return QStringLiteral("버전 %1을 사용 중입니다.").arg(verLocal);
    return QStringLiteral("버전 %1을 설치하여 사용하세요. (현재 버전 %2 사용중)")
        .arg(verServer)
        .arg(verLocal);
}

std::optional<QString> localBuildNumber()
{
#ifdef TAVLIN_BUILD_NUMBER
    return QStringLiteral(TAVLIN_BUILD_NUMBER);
#else
    return std::nullopt;
#endif
}

QString makePrivateDownloadFolder()
{
    // QTemporaryDir makes the folder with owner-only permissions and an unguessable name.
    QTemporaryDir dir(QDir::temp().filePath(QStringLiteral("tavlin-update-XXXXXX")));
    if (!dir.isValid())
        return {};
    // Otherwise the folder would be deleted when dir goes out of scope on return.
    dir.setAutoRemove(false);
    return dir.path();
}

} // namespace tavlin
