#include "core/net/server_clock.h"

#include <QDebug>
#include <QLocale>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <utility>

namespace tavlin {

namespace {

// How far two clocks may stand apart and still be taken to agree: a day, as the days read
// around each clock are.
constexpr qint64 kAgreeSecs = 24 * 3600;
// How far the machine that writes may run ahead of the one whose Date comes: a row is written
// before the server's now, give or take that.
constexpr qint64 kOtherMachineSecs = 60;

bool within(const QDateTime &a, const QDateTime &b, qint64 secs)
{
    return a.isValid() && b.isValid() && std::abs(a.secsTo(b)) <= secs;
}

QDateTime inUtc(QDateTime fields)
{
    if (fields.isValid())
        fields.setTimeSpec(Qt::UTC);
    return fields;
}

} // namespace

QDateTime httpDate(QByteArrayView value)
{
    const QString text = QString::fromLatin1(value).simplified();
    const QLocale c = QLocale::c();
    if (QDateTime fixdate = c.toDateTime(text, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"));
        fixdate.isValid())
        return inUtc(fixdate);
    // asctime, its day padded with a blank that simplified() took out.
    if (QDateTime asctime = c.toDateTime(text, QStringLiteral("ddd MMM d HH:mm:ss yyyy"));
        asctime.isValid())
        return inUtc(asctime);
    // RFC 850: a two-digit year, of this century or the last one's end; the weekday is left
    // unchecked, Qt would check it against the year 19yy.
    const qsizetype comma = text.indexOf(u',');
    if (comma < 0)
        return {};
    QDateTime rfc850 = c.toDateTime(text.mid(comma + 1).trimmed(),
                                    QStringLiteral("dd-MMM-yy HH:mm:ss 'GMT'"));
    if (rfc850.isValid() && rfc850.date().year() < 1970)
        rfc850 = rfc850.addYears(100);
    return inUtc(rfc850);
}

void ServerClock::noteDate(QByteArrayView date, const QDateTime &pcAt)
{
    ++m_replies;
    const QDateTime server = httpDate(date);
    if (!server.isValid()) {
        if (!std::exchange(m_unreadLogged, true))
            qWarning().noquote() << "the server's reply has no readable Date header:"
                                 << QString::fromLatin1(date.first(std::min<qsizetype>(date.size(), 64)));
        return;
    }
    m_date = ClockReading{server, pcAt, m_replies};
    if (trustedDate())
        trust();
}

void ServerClock::trust()
{
    m_trusted = m_date;
}

bool ServerClock::keepAgreed(Kept &kept, std::vector<QDateTime> times, const QDateTime &pcAt)
{
    std::optional<ClockReading> &slot = kept.reading;
    std::erase_if(times, [](const QDateTime &t) { return !t.isValid(); });
    std::sort(times.begin(), times.end(), std::greater<>());
    const std::optional<ClockReading> date =
        m_date && m_date->reply == m_replies ? m_date : std::nullopt;
    for (std::size_t i = 0; i < times.size(); ++i) {
        const QDateTime &t = times[i];
        if (slot && t <= slot->server)
            break;
        // The next row below it, within a day; else the clocks read before.
        const bool sameClock = slot && within(slot->server, t, kAgreeSecs);
        const bool agreed = (i + 1 < times.size() && within(times[i + 1], t, kAgreeSecs)) || sameClock ||
                            (date && within(date->server, t, kAgreeSecs));
        if (agreed) {
            // Read twice: its clock went on from the one kept no faster than this PC's did.
            const bool borne = sameClock && slot->server.secsTo(t) <= slot->pcAt.secsTo(pcAt) + kOtherMachineSecs;
            kept = {ClockReading{t, pcAt, m_replies}, borne, std::nullopt};
            return true;
        }
    }
    // A time kept after the server's now, that none of this reply's rows bears out, was agreed
    // on by clocks that ran ahead: this reply's Date and a row written by then that agree with
    // each other take over. The Date alone, or a row alone, never moves it.
    if (!slot)
        return false;
    // Only a row another clock of this reply agrees with: the row stamped ahead, still listed,
    // is the same clock read again.
    const QDateTime bearsOut = slot->server.addSecs(-kOtherMachineSecs);
    std::vector<QDateTime> bearing;
    for (std::size_t i = 0; i < times.size(); ++i) {
        const bool agreed = (i + 1 < times.size() && within(times[i + 1], times[i], kAgreeSecs)) ||
                            (i > 0 && within(times[i - 1], times[i], kAgreeSecs)) ||
                            (date && within(date->server, times[i], kAgreeSecs));
        if (times[i] >= bearsOut && agreed)
            bearing.push_back(times[i]);
    }
    if (!bearing.empty()) {
        // A row of its own clock listed again (not one stamped a day ahead) reads it twice.
        if (std::any_of(bearing.begin(), bearing.end(), [&](const QDateTime &t) { return t <= slot->server; })) {
            kept.borne = true;
            kept.back.reset();
        }
        return false;
    }
    if (!date || slot->server <= date->server.addSecs(kOtherMachineSecs))
        return false;
    for (const QDateTime &t : times)
        if (t <= date->server.addSecs(kOtherMachineSecs) && within(date->server, t, kAgreeSecs)) {
            // A time two replies bore out gives way only to a second reply that agrees: one
            // reply's pair, both wrong, would have a look read the wrong days.
            if (kept.borne && !(kept.back && within(*kept.back, t, kAgreeSecs))) {
                // Held until a second reply agrees.
                kept.back = t;
                return false;
            }
            kept = {ClockReading{t, pcAt, m_replies}, false, std::nullopt};
            return true;
        }
    return false;
}

void ServerClock::noteWritten(std::vector<QDateTime> newest, std::vector<QDateTime> registered,
                              const QDateTime &pcAt)
{
    keepAgreed(m_registered, std::move(registered), pcAt);
    if (keepAgreed(m_written, std::move(newest), pcAt) && trustedDate())
        trust();
}

std::optional<ClockReading> ServerClock::trustedDate() const
{
    if (!m_date)
        return std::nullopt;
    if (within(m_date->server, m_date->pcAt, kAgreeSecs) ||
        (m_written.reading && within(m_date->server, m_written.reading->server, kAgreeSecs)))
        return m_date;
    return std::nullopt;
}

std::optional<QDateTime> ServerClock::at(const QDateTime &pcNow) const
{
    if (!m_date)
        return std::nullopt;
    return pcNow.addMSecs(m_date->pcAt.msecsTo(m_date->server));
}

} // namespace tavlin
