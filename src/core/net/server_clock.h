#pragma once

#include <QByteArrayView>
#include <QDateTime>

#include <optional>

namespace tavlin {

// The moment an HTTP Date header names: the IMF-fixdate form ("Tue, 15 Dec 2026 01:00:00
// GMT") or one of the two obsolete forms a recipient must still take (RFC 850, asctime).
// Invalid when it reads as none of them.
QDateTime httpDate(QByteArrayView value);

// The app server's clock as seen from this PC: how far the Date of the server's last reply
// stood from this PC's clock when that reply came. A time the server wrote (a call's
// regdate) is compared with this, never with this PC's clock, which may be minutes or days
// off (a dead clock battery, a date set by hand).
class ServerClock final
{
public:
    // A reply's Date header, the reply having come at `pcAt` by this PC's clock. A missing or
    // unreadable one changes nothing (logged once).
    void noteDate(QByteArrayView date, const QDateTime &pcAt);
    // The server's time when this PC's clock reads `pcNow`; nothing until a reply told it.
    std::optional<QDateTime> at(const QDateTime &pcNow) const;

private:
    std::optional<qint64> m_aheadMs;
    bool m_unreadLogged = false;
};

} // namespace tavlin
