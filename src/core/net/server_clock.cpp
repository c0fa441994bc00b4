#include "core/net/server_clock.h"

#include <QDebug>
#include <QLocale>

#include <algorithm>
#include <utility>

namespace tavlin {

namespace {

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
}

void ServerClock::noteWritten(const QDateTime &written, const QDateTime &pcAt)
{
    if (written.isValid() && (!m_written || m_written->server < written))
        m_written = ClockReading{written, pcAt, m_replies};
}

std::optional<QDateTime> ServerClock::at(const QDateTime &pcNow) const
{
    if (!m_date)
        return std::nullopt;
    return pcNow.addMSecs(m_date->pcAt.msecsTo(m_date->server));
}

} // namespace tavlin
