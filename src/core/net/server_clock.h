#pragma once

#include <QByteArrayView>
#include <QDateTime>

#include <optional>
#include <vector>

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
// than the one the office writes with (a proxy, a front server set wrong), and one row may
// be stamped by a clock that ran fast: no reading is taken alone. The Date is trusted only
// while another clock agrees with it, and a time the server wrote is kept only once another
// agrees with it.
class ServerClock final
{
public:
    // A reply's Date header, the reply having come at `pcAt` by this PC's clock; every reply
    // is counted. A missing or unreadable one changes nothing else (logged once).
    void noteDate(QByteArrayView date, const QDateTime &pcAt);
    // The times the server wrote in the last reply counted: each row's newest, and each row's
    // registration time. Of each kind, the newest that another agrees with within a day
    // (another row's below it, the time kept, or the reply's Date) is kept while it is the
    // newest of the run: one row stamped ahead never moves it. A time kept that stands after a
    // later reply's Date, none of that reply's rows bearing it out (a row at it that another
    // clock of that reply agrees with), gives way to that Date's rows: the newest written by
    // then and within a day of it (a pair that ran ahead does not stay for the run, though its
    // row is listed again; a Date alone never moves it). A time a later reply bore out gives
    // way only once two replies agree on the earlier one.
    void noteWritten(std::vector<QDateTime> newest, std::vector<QDateTime> registered, const QDateTime &pcAt);
    // The server's time when this PC's clock reads `pcNow`, by the last Date; nothing until a
    // reply told it. Trusted or not: see trustedDate().
    std::optional<QDateTime> at(const QDateTime &pcNow) const;
    std::optional<ClockReading> lastDate() const { return m_date; }
    // The last Date while another clock agrees with it within a day: this PC's when it came,
    // or the time the server wrote that is kept.
    std::optional<ClockReading> trustedDate() const;
    // The last Date that was trusted by then (a reading trusted once stays a fact of its
    // reply's moment, whatever this PC's clock does later).
    std::optional<ClockReading> lastTrustedDate() const { return m_trusted; }
    std::optional<ClockReading> newestWritten() const { return m_written.reading; }
    // The newest registration time kept: the clock a new call's regdate is written with, which
    // an update (a driver's, a payment's) may not share.
    std::optional<ClockReading> newestRegistered() const { return m_registered.reading; }
    // Replies counted so far: a reading of a later reply came after this moment.
    quint64 replies() const { return m_replies; }

private:
    // A time the server wrote, kept: whether a later reply bore it out (its clock read twice),
    // and the earlier time one reply would take it back to, waiting for a second to agree.
    struct Kept
    {
        std::optional<ClockReading> reading;
        bool borne = false;
        std::optional<QDateTime> back;
    };

    std::optional<ClockReading> m_date;
    // The last Date is trusted from now on.
    void trust();
    // Keeps in `kept` the newest of `times` another agrees with; true when it moved.
    bool keepAgreed(Kept &kept, std::vector<QDateTime> times, const QDateTime &pcAt);

    Kept m_written;
    Kept m_registered;
    std::optional<ClockReading> m_trusted;
    quint64 m_replies = 0;
    bool m_unreadLogged = false;
};

} // namespace tavlin
