#pragma once

#include <QByteArray>
#include <QString>

namespace tavlin::journal_file {

// The desk's journal files are written whole: `bytes` replace `path` in one step, synced to
// disk first; false (the old file as it was) when they could not. `what` names the file in
// the log.
bool write(const QString &path, const QByteArray &bytes, const char *what);

// A file that does not read is kept aside whole, never dropped: it may name what nobody else
// knows of. The name it now has, "" when it could not be moved.
QString keepAside(const QString &path, const QString &why, const char *what);

} // namespace tavlin::journal_file
