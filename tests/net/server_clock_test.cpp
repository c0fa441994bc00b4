#include "core/net/server_clock.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace tavlin {
namespace {

// The three forms a Date header may take all name the same moment; anything else names none.
TEST(ServerClock, DateHeadersReadInTheirThreeFormsOnly)
{
    const QDateTime moment(QDate(2026, 12, 15), QTime(1, 2, 3), Qt::UTC);
    const struct
    {
        const char *header;
        bool reads;
    } cases[] = {
        {"Tue, 15 Dec 2026 01:02:03 GMT", true},
        {"Tuesday, 15-Dec-26 01:02:03 GMT", true}, // RFC 850
        {"Tue Dec 15 01:02:03 2026", true},        // asctime
        {"Sat Dec  5 01:02:03 2026", true},        // asctime pads a one-digit day
        {"Wed, 15 Dec 2026 01:02:03 GMT", false},  // the wrong weekday
        {"Tue, 15 Dec 2026 25:02:03 GMT", false},
        {"Tue, 15 Dec 2026 01:02:03 +0900", false},
        {"2026-12-15T01:02:03Z", false},
        {"", false},
        {"화, 15 12월 2026 01:02:03 GMT", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.header);
        const QDateTime read = httpDate(c.header);
        EXPECT_EQ(read.isValid(), c.reads);
        if (c.reads) {
            const bool fifth = QByteArrayView(c.header).contains("Dec  5");
            EXPECT_EQ(read, fifth ? moment.addDays(-10) : moment);
        }
    }
}

// The server's time runs on from this PC's clock by the gap its last readable Date showed; a
// missing or garbled Date leaves what an earlier one told.
TEST(ServerClock, RunsFromTheLastReadableDate)
{
    ServerClock clock;
    const QDateTime pc(QDate(2026, 12, 15), QTime(10, 0));
    EXPECT_EQ(clock.at(pc), std::nullopt) << "no reply told it yet";
    clock.noteDate("", pc);
    EXPECT_EQ(clock.at(pc), std::nullopt);

    // This PC three days behind, the reply's Date two seconds after this PC's reading.
    const QDateTime server = pc.addDays(3).addSecs(2);
    clock.noteDate(
        QLocale::c().toString(server.toUTC(), u"ddd, dd MMM yyyy HH:mm:ss 'GMT'").toLatin1(), pc);
    ASSERT_NE(clock.at(pc), std::nullopt);
    EXPECT_EQ(*clock.at(pc), server);
    EXPECT_EQ(*clock.at(pc.addSecs(60)), server.addSecs(60));
    EXPECT_EQ(clock.at(pc)->date(), QDate(2026, 12, 18));

    clock.noteDate("not a date", pc.addSecs(5));
    EXPECT_EQ(*clock.at(pc), server);
}

} // namespace
} // namespace tavlin
