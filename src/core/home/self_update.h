#pragma once

#include <QString>

#include <optional>

namespace tavlin {

// A build number as the version text or the app's version information writes it: decimal
// digits only once the surrounding white space is removed; nothing otherwise.
std::optional<int> parseBuildNumber(const QString &text);

// What the version check makes of the two texts (none: missing).
struct VersionComparison final
{
    bool readable = false; // both present and whole decimal numbers
    int verLocal = 0;      // meaningful only when readable
    int verServer = 0;
    bool differ() const { return readable && verLocal != verServer; }
};
VersionComparison compareVersions(const std::optional<QString> &local,
                                  const std::optional<QString> &server);

// The home screen's version line and whether it reads as "in use" (else red).
QString versionLineText(int verLocal, int verServer);

// The running app's build number, as text (set by the build).
std::optional<QString> localBuildNumber();

// A new folder only this user can enter, in the temporary location, that outlives the
// process (the installer runs from it after the app ended). Empty when none can be made.
QString makePrivateDownloadFolder();

} // namespace tavlin
