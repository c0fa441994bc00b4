#pragma once

#include <QByteArrayView>
#include <QDateTime>

#include <optional>

namespace tavlin {

// The moment an HTTP Date header names: the IMF-fixdate form ("Tue, 15 Dec 2026 01:00:00
// GMT") or one of the two obsolete forms a recipient must still take (RFC 850, asctime).
// Invalid when it reads as none of them.
QDateTime httpDate(QByteArrayView value);

// One reading of a server clock: the time it told, this PC's clock when it came, and the
// reply it came with (replies counted from this run's start).
struct ClockReading final
{
    QDateTime server;
    QDateTime pcAt;
    quint64 reply = 0;
};

// The app server's clock as seen from this PC: how far the Date of the server's last reply
// stood from this PC's clock when that reply came. A time the server wrote (a call's
// regdate) is compared with this, never with this PC's clock, which may be minutes or days
// off (a dead clock battery, a date set by hand). The Date may be another machine's clock
// than the one the office writes with (a proxy, a front server set wrong), so the newest
// time the server wrote in a reply is kept beside it.
class ServerClock final
{
public:
    // A reply's Date header, the reply having come at `pcAt` by this PC's clock; every reply
    // is counted. A missing or unreadable one changes nothing else (logged once).
    void noteDate(QByteArrayView date, const QDateTime &pcAt);
    // A time the server wrote (a row's regdate or updatedate) in the last reply counted; the
    // newest of the run is kept.
    void noteWritten(const QDateTime &written, const QDateTime &pcAt);
    // The server's time when this PC's clock reads `pcNow`; nothing until a reply told it.
    std::optional<QDateTime> at(const QDateTime &pcNow) const;
    std::optional<ClockReading> lastDate() const { return m_date; }
    std::optional<ClockReading> newestWritten() const { return m_written; }
    // Replies counted so far: a reading of a later reply came after this moment.
    quint64 replies() const { return m_replies; }

private:
    std::optional<ClockReading> m_date;
    std::optional<ClockReading> m_written;
    quint64 m_replies = 0;
    bool m_unreadLogged = false;
};

} // namespace tavlin
