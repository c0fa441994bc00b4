#include <gtest/gtest.h>

#include "core/home/data_home.h"
#include "core/payment/payment_journal.h"
#include "qt_test_helpers.h"
#include "records/people/staff.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

namespace tavlin {
namespace {

// The journal on disk, read and written through DataHome as a sign-in does.
class PaymentJournalTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        HeldPayments::folder = m_dir.path();
        signInAs(7);
    }

    void signInAs(int idstaff)
    {
        Staff staff;
        staff.idstaff = idstaff;
        DataHome::signedInStaff = std::make_shared<Staff>(staff);
        DataHome::finishSignIn();
    }
    // The process ends: nothing in memory survives, the folder stays.
    void restartAs(int idstaff)
    {
        DataHome::reset();
        HeldPayments::folder = m_dir.path();
        signInAs(idstaff);
    }
    QString file(int idstaff = 7) const
    {
        return PaymentJournal::fileFor(m_dir.path(), DataHome::serverRoot(), idstaff);
    }
    QJsonObject onDisk(int idstaff = 7) const
    {
        QFile f(file(idstaff));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << file(idstaff).toStdString();
        return QJsonDocument::fromJson(f.readAll()).object();
    }

    // Held as the board's refund holds a card cancel: described first, then held.
    static bool holdRefundCancel(quint64 holder)
    {
        HeldDetail detail;
        detail.iddrcall = 515;
        detail.idpayment = 88;
        detail.step = QStringLiteral("gatewayCancel");
        HeldPayments::describe(holder, detail);
        return hold(holder, {903, QStringLiteral("30010903"), {}, 22000});
    }
    static bool hold(quint64 holder, DataHome::PendingCardPayment p)
    {
        DataHome::holdCardPayment(holder, std::move(p));
        return HeldPayments::lastWriteOk();
    }
    static DataHome::PendingCardPayment authorising()
    {
        return {0, {}, QStringLiteral("T20261215-0042"), 16500};
    }

    QTemporaryDir m_dir;
};

TEST_F(PaymentJournalTest, EveryHoldIsOnDiskUntilReleasedAndComesBackAfterARestart)
{
    ASSERT_TRUE(holdRefundCancel(DataHome::newPaymentHolder()));
    ASSERT_TRUE(hold(DataHome::newPaymentHolder(), authorising()));
    const quint64 settled = DataHome::newPaymentHolder();
    ASSERT_TRUE(hold(settled, {904, QStringLiteral("30010904"), {}, 5000}));
    DataHome::releaseCardPayment(settled);

    const QJsonArray open = onDisk().value(QStringLiteral("open")).toArray();
    ASSERT_EQ(open.size(), 2);
    const QJsonObject cancel = open[0].toObject();
    EXPECT_EQ(cancel.value(QStringLiteral("iddrcall")).toInt(), 515);
    EXPECT_EQ(cancel.value(QStringLiteral("idpayment")).toInt(), 88);
    EXPECT_EQ(cancel.value(QStringLiteral("idpaymentresult")).toInt(), 903);
    EXPECT_EQ(cancel.value(QStringLiteral("step")).toString(), QStringLiteral("gatewayCancel"));
    EXPECT_FALSE(cancel.value(QStringLiteral("since")).toString().isEmpty());
    EXPECT_EQ(open[1].toObject().value(QStringLiteral("orderNo")).toString(), QStringLiteral("T20261215-0042"));
    EXPECT_EQ(open[1].toObject().value(QStringLiteral("amount")).toInt(), 16500);

    restartAs(7);
    const auto &back = DataHome::pendingCardPayments.value();
    ASSERT_EQ(back.size(), 2u);
    std::vector<JournalEntry> entries;
    for (const auto &[holder, p] : back)
        entries.push_back({p, HeldPayments::detail(holder)});
    EXPECT_EQ(entries[0].payment.idpaymentresult, 903);
    EXPECT_EQ(entries[0].detail.iddrcall, 515);
    EXPECT_EQ(entries[0].detail.idpayment, 88);
    EXPECT_EQ(entries[0].detail.step, QStringLiteral("gatewayCancel"));
    EXPECT_TRUE(entries[0].detail.orphan) << "no screen works on it: the board offers its ways out";
    EXPECT_EQ(entries[1].payment.orderNo, QStringLiteral("T20261215-0042"));
    EXPECT_EQ(entries[1].payment.amount, 16500);
    const QString alert = HeldPayments::takeAlert();
    EXPECT_TRUE(alert.contains(QStringLiteral("30010903"))) << alert.toStdString();
    EXPECT_TRUE(alert.contains(QStringLiteral("T20261215-0042"))) << alert.toStdString();
    EXPECT_TRUE(HeldPayments::takeAlert().isEmpty()) << "told once";

    // One journal per member: another member of the same PC sees none of it.
    restartAs(8);
    EXPECT_FALSE(DataHome::hasPendingCardPayment());
    restartAs(7);
    EXPECT_EQ(DataHome::pendingCardPayments.value().size(), 2u);
}

TEST_F(PaymentJournalTest, NoCardDataIsWritten)
{
    ASSERT_TRUE(holdRefundCancel(DataHome::newPaymentHolder()));
    QFile f(file());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    for (const char *key : {"card", "cardNumber", "period", "expiry", "cardno"})
        EXPECT_FALSE(text.contains(QByteArray("\"") + key + "\"")) << key;
}

TEST_F(PaymentJournalTest, AnUnreadableJournalIsKeptAsideUnderAnotherNameWithAnAlert)
{
    DataHome::reset();
    const QByteArray broken = "{\"journal\":1,\"open\":[{\"idpaymentresult\":\"9";
    {
        QDir().mkpath(m_dir.path());
        QFile f(file());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(broken);
    }
    HeldPayments::folder = m_dir.path();
    signInAs(7);
    const QString alert = HeldPayments::takeAlert();
    EXPECT_TRUE(alert.contains(QStringLiteral("다른 이름으로 보관"))) << alert.toStdString();
    QStringList aside = QDir(m_dir.path()).entryList({QFileInfo(file()).fileName() + QStringLiteral(".unreadable-*")});
    ASSERT_EQ(aside.size(), 1);
    QFile kept(QDir(m_dir.path()).filePath(aside[0]));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), broken) << "kept whole, never dropped";
    EXPECT_TRUE(alert.contains(aside[0])) << "the alert says where";

    // A fresh journal goes on from there.
    EXPECT_TRUE(holdRefundCancel(DataHome::newPaymentHolder()));
    EXPECT_EQ(onDisk().value(QStringLiteral("open")).toArray().size(), 1);
}

TEST_F(PaymentJournalTest, AJournalThatCannotBeWrittenRefusesTheHoldButKeepsItInMemory)
{
    // A folder inside a plain file can never be made, whoever runs the test.
    QFile plain(QDir(m_dir.path()).filePath(QStringLiteral("plain")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    DataHome::reset();
    HeldPayments::folder = plain.fileName() + QStringLiteral("/journal");
    signInAs(7);

    const quint64 holder = DataHome::newPaymentHolder();
    EXPECT_FALSE(holdRefundCancel(holder));
    EXPECT_TRUE(DataHome::hasPendingCardPayment()) << "money may have moved: the window still refuses to close";
    EXPECT_FALSE(HeldPayments::settleByHand(holder, QStringLiteral("확인")));
    EXPECT_TRUE(DataHome::hasPendingCardPayment()) << "a settlement that cannot be recorded is not made";
}

TEST_F(PaymentJournalTest, ASettlementByHandIsRecordedAndLeavesTheOpenEntries)
{
    const quint64 first = DataHome::newPaymentHolder();
    ASSERT_TRUE(holdRefundCancel(first));
    ASSERT_TRUE(hold(DataHome::newPaymentHolder(), authorising()));
    ASSERT_TRUE(HeldPayments::settleByHand(first, QStringLiteral("결제사에서 직접 확인")));

    EXPECT_EQ(DataHome::pendingCardPayments.value().size(), 1u);
    const QJsonObject root = onDisk();
    EXPECT_EQ(root.value(QStringLiteral("open")).toArray().size(), 1);
    const QJsonArray byHand = root.value(QStringLiteral("byHand")).toArray();
    ASSERT_EQ(byHand.size(), 1);
    EXPECT_EQ(byHand[0].toObject().value(QStringLiteral("idpaymentresult")).toInt(), 903);
    EXPECT_EQ(byHand[0].toObject().value(QStringLiteral("what")).toString(), QStringLiteral("결제사에서 직접 확인"));

    // The record of what was settled by hand outlives a restart and further writes.
    restartAs(7);
    DataHome::releaseCardPayment(DataHome::pendingCardPayments.value().begin()->first);
    EXPECT_EQ(onDisk().value(QStringLiteral("byHand")).toArray().size(), 1);
    EXPECT_TRUE(onDisk().value(QStringLiteral("open")).toArray().isEmpty());
}

// The console names a payment settled by hand as the operator saw it, less its approval
// and order numbers.
TEST_F(PaymentJournalTest, ASettlementByHandIsLoggedWithoutApprovalOrOrderNumbers)
{
    const quint64 refund = DataHome::newPaymentHolder();
    HeldDetail detail = HeldDetail::of(515, 88, held_step::gatewayCancel);
    detail.refund = true;
    HeldPayments::describe(refund, detail);
    ASSERT_TRUE(hold(refund, {903, QStringLiteral("30010903"), {}, 22000}));
    const quint64 unknown = DataHome::newPaymentHolder();
    ASSERT_TRUE(hold(unknown, {0, {}, QStringLiteral("2612151000000001234"), 16500}));

    testing::ConsoleCapture console;
    ASSERT_TRUE(HeldPayments::settleByHand(refund, QStringLiteral("결제사에서 직접 확인")));
    ASSERT_TRUE(HeldPayments::settleByHand(unknown, QStringLiteral("결제사에서 직접 확인")));
    EXPECT_EQ(console.lines().filter(QStringLiteral("settled by hand")),
              QStringList({QStringLiteral("held payment settled by hand: 호출 515 환불 미완료, 승인번호 ***, "
                                          "결제번호 903, 22,000원 - 결제사에서 직접 확인"),
                           QStringLiteral("held payment settled by hand: 주문번호 ***, 16,500원 - 결제사에서 직접 확인")}));
}

// A charge that replaces a call's payment names that payment in its entry; a journal written
// before entries could name one still reads, its holds replacing nothing.
TEST_F(PaymentJournalTest, AReplacedPaymentIsKeptBesideItsChargeAndAnOlderJournalStillReads)
{
    const quint64 charge = DataHome::newPaymentHolder();
    HeldDetail detail;
    detail.iddrcall = 515;
    detail.idpayment = 88;
    detail.step = held_step::payCard;
    detail.replaces = 902;
    HeldPayments::describe(charge, detail);
    ASSERT_TRUE(hold(charge, {903, QStringLiteral("30010903"), {}, 22000}));
    EXPECT_EQ(onDisk().value(QStringLiteral("open")).toArray()[0].toObject().value(QStringLiteral("replaces")).toInt(), 902);
    restartAs(7);
    ASSERT_EQ(DataHome::pendingCardPayments.value().size(), 1u);
    EXPECT_EQ(HeldPayments::detail(DataHome::pendingCardPayments.value().begin()->first).replaces, 902);

    DataHome::reset();
    const QByteArray older = R"({"journal":1,"open":[{"step":"gatewayCancel","orderNo":"","amount":22000,)"
                             R"("iddrcall":515,"idpayment":88,"idpaymentresult":903,"authno":"30010903",)"
                             R"("since":"2026-12-15T09:58:00"},)"
                             R"({"step":"refund","orderNo":"","amount":0,"iddrcall":516,"idpayment":0,)"
                             R"("idpaymentresult":904,"authno":"","since":"2026-12-15T09:59:00"}]})";
    {
        QFile f(file());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(older);
    }
    HeldPayments::folder = m_dir.path();
    signInAs(7);
    ASSERT_EQ(DataHome::pendingCardPayments.value().size(), 2u) << HeldPayments::takeAlert().toStdString();
    const quint64 back = DataHome::pendingCardPayments.value().begin()->first;
    EXPECT_EQ(DataHome::pendingCardPayments.value().begin()->second.idpaymentresult, 903);
    EXPECT_EQ(HeldPayments::detail(back).iddrcall, 515);
    EXPECT_EQ(HeldPayments::detail(back).replaces, 0);
    // Then only a refund's first step said it was one.
    EXPECT_EQ(HeldPayments::nameOf(back), QStringLiteral("호출 515, 승인번호 30010903, 결제번호 903, 22,000원"));
    EXPECT_EQ(HeldPayments::nameOf(std::next(DataHome::pendingCardPayments.value().begin())->first),
              QStringLiteral("호출 516 환불 미완료, 결제번호 904"));
    EXPECT_TRUE(QDir(m_dir.path()).entryList({QStringLiteral("*.unreadable-*")}).isEmpty()) << "read, not kept aside";
}


// An older desk still running writes on its journal after this member's took it in (the copy
// could not be removed, or its desk wrote it again): taken in again, it brings only the holds
// it did not hold before, never one settled here since.
TEST_F(PaymentJournalTest, ACopyThatGrowsAfterItWasTakenInBringsOnlyItsNewEntries)
{
    const auto entry = [](const char *orderNo, int amount) {
        JournalEntry e;
        e.payment = {0, {}, QString::fromLatin1(orderNo), amount};
        e.detail.since = QDateTime(QDate(2026, 12, 15), QTime(9, 0));
        return e;
    };
    const auto orderNos = [](const std::vector<JournalEntry> &open) {
        QStringList all;
        for (const auto &e : open)
            all << e.payment.orderNo;
        return all.join(u',');
    };
    const QString copy = m_dir.filePath(QStringLiteral("earlier/journal.json"));
    const QString mine = m_dir.filePath(QStringLiteral("mine.json"));
    // The older desk's journal, rewritten whole at each change as every desk writes it.
    const auto olderDeskHolds = [&](std::vector<JournalEntry> held) {
        ASSERT_TRUE(PaymentJournal(copy).write(held));
    };
    // A sign-in of this member: its journal read, the copy taken in.
    const auto signIn = [&](PaymentJournal::TakenIn::Outcome expected) {
        PaymentJournal journal(mine);
        std::vector<JournalEntry> open = journal.load().open;
        EXPECT_EQ(journal.takeIn(copy, open).outcome, expected);
        return open;
    };
    using Outcome = PaymentJournal::TakenIn::Outcome;

    olderDeskHolds({entry("A", 1000), entry("B", 2000)});
    QFile first(copy);
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    const QString firstMark = QString::fromLatin1(QCryptographicHash::hash(first.readAll(), QCryptographicHash::Sha256).toHex());
    std::vector<JournalEntry> open = signIn(Outcome::merged);
    EXPECT_EQ(orderNos(open).toStdString(), "A,B");
    // A build that marks only whole copies still finds this one marked.
    QFile marked(mine);
    ASSERT_TRUE(marked.open(QIODevice::ReadOnly));
    EXPECT_EQ(QJsonDocument::fromJson(marked.readAll()).object()[QStringLiteral("takenIn")][0][QStringLiteral("sha256")].toString(),
              firstMark);

    // A is settled here; the older desk writes on, still holding it, and takes a new one.
    PaymentJournal settling(mine);
    settling.load();
    ASSERT_TRUE(settling.noteByHand(open.front(), QStringLiteral("결제사에서 취소됨"), {open.back()}));
    olderDeskHolds({entry("A", 1000), entry("B", 2000), entry("C", 3000)});
    EXPECT_EQ(orderNos(signIn(Outcome::merged)).toStdString(), "B,C");

    // Then it settles B and C its own way and takes D: only D is news.
    olderDeskHolds({entry("A", 1000), entry("D", 4000)});
    EXPECT_EQ(orderNos(signIn(Outcome::merged)).toStdString(), "B,C,D");
    // Written again as it was, it is the copy taken in before.
    olderDeskHolds({entry("A", 1000), entry("D", 4000)});
    EXPECT_EQ(orderNos(signIn(Outcome::mergedBefore)).toStdString(), "B,C,D");
}

} // namespace
} // namespace tavlin
