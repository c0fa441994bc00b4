#pragma once

#include <QByteArray>
#include <QString>

namespace tavlin {

// Who must have signed an installer (from the configuration).
struct InstallerPublisher final
{
    QString name;     // Windows: the signer's name in the file's code signature
    QString certFile; // elsewhere: PEM certificate the detached signature is checked against
};

// Windows checks the signature the installer carries; elsewhere the installer comes with a
// detached one, served beside it with this suffix.
#ifdef _WIN32
inline constexpr bool kInstallerSignatureIsDetached = false;
#else
inline constexpr bool kInstallerSignatureIsDetached = true;
#endif
inline constexpr auto kDetachedSignatureSuffix = ".sig";

// "" when the file at `path` is signed by `publisher`, else why not. `signature` is the
// detached signature (ignored where the file carries its own).
QString verifyInstallerSignature(const QString &path, const QByteArray &signature,
                                 const InstallerPublisher &publisher);

// Asks the system to open the file (Windows: the shell's "open", which runs an installer).
// "" when it was handed over, else the error.
QString launchExternalApp(const QString &path);

} // namespace tavlin
