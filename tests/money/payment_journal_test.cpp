#include <gtest/gtest.h>

#include "core/home/data_home.h"
#include "core/desk/desk_journals.h"
#include "core/desk/held_payments.h"
#include "core/desk/registration_journal.h"
#include "core/desk/unknown_registrations.h"
#include "left_registration.h"
#include "qt_test_helpers.h"
#include "records/people/staff.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <map>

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
    QString registrationsFile(int idstaff = 7) const { return RegistrationJournal::fileFor(file(idstaff)); }
    QJsonObject registrationsOnDisk() const
    {
        QFile f(registrationsFile());
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << registrationsFile().toStdString();
        return QJsonDocument::fromJson(f.readAll()).object();
    }
    static void rewrite(const QString &path, const QJsonObject &content)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QJsonDocument(content).toJson());
    }
    // What the releases before the registrations were journaled write of the member's
    // payment journal after reading it: every key they know, and no other.
    void rewrittenByAnOlderBuild() const
    {
        const QJsonObject read = onDisk();
        QJsonObject written{{QStringLiteral("journal"), 1}, {QStringLiteral("open"), read.value(QStringLiteral("open"))}};
        for (const QString &key : {QStringLiteral("byHand"), QStringLiteral("takenIn")})
            if (read.contains(key))
                written.insert(key, read.value(key));
        ASSERT_NO_FATAL_FAILURE(rewrite(file(), written));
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
    const QString alert = DeskJournals::takeAlert();
    EXPECT_TRUE(alert.contains(QStringLiteral("30010903"))) << alert.toStdString();
    EXPECT_TRUE(alert.contains(QStringLiteral("T20261215-0042"))) << alert.toStdString();
    EXPECT_TRUE(DeskJournals::takeAlert().isEmpty()) << "told once";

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
    const QString alert = DeskJournals::takeAlert();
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

// The registrations left unknown are journaled in a file of their own beside the holds' and
// come back after a restart as an earlier run's, kept by no screen; the phone is never on disk
// in the clear. A line that does not read is named in the sign-in's alert, the others come
// back; a file that does not read is kept aside whole, named, and the holds go on.
TEST_F(PaymentJournalTest, RegistrationsLeftUnknownComeBackAfterARestartAndBadOnesAreNamed)
{
    AppConfig config = DataHome::config();
    config.fieldKey = QByteArray("0123456789abcdef0123456789abcdef");
    DataHome::setConfig(config);
    UnknownRegistration left = testing::leftRegistration(11, 7);
    left.keptBy = 42;
    left.before.read = true;
    left.before.ids = {501, 502};
    left.before.days = {{QDate(2026, 12, 14), QDate(2026, 12, 16)}};
    UnknownRegistrations::keep(left);
    ASSERT_TRUE(UnknownRegistrations::lastWriteOk());
    ASSERT_TRUE(holdRefundCancel(DataHome::newPaymentHolder()));
    const QByteArray onDiskText = QJsonDocument(registrationsOnDisk()).toJson();
    EXPECT_FALSE(onDiskText.contains("01055551001")) << "the phone is encrypted";

    // A line another build or a bad disk left among them.
    QJsonObject root = registrationsOnDisk();
    QJsonArray registrations = root.value(QStringLiteral("entries")).toArray();
    ASSERT_EQ(registrations.size(), 1);
    registrations.append(QJsonObject{{QStringLiteral("call"), QStringLiteral("?")}});
    registrations.append(7);
    root.insert(QStringLiteral("entries"), registrations);
    DataHome::reset();
    ASSERT_NO_FATAL_FAILURE(rewrite(registrationsFile(), root));
    DataHome::setConfig(config);
    HeldPayments::folder = m_dir.path();
    signInAs(7);
    EXPECT_EQ(UnknownRegistrations::allNames(), QStringList{QStringLiteral("010-5555-1001 강남역 → 서울역")});
    const std::vector<quint64> back = UnknownRegistrations::leftOver();
    ASSERT_EQ(back.size(), 1u) << "kept by no screen";
    const UnknownRegistration *again = UnknownRegistrations::find(back[0]);
    EXPECT_TRUE(again->earlierRun);
    EXPECT_EQ(again->before.ids, (std::set<int>{501, 502}));
    EXPECT_EQ(again->before.days.size(), 1u);
    EXPECT_EQ(again->sent.payment->fee, 18000);
    const QString alert = DeskJournals::takeAlert();
    EXPECT_TRUE(alert.contains(QStringLiteral("읽을 수 없는 것이 있습니다"))) << alert.toStdString();

    // Not their file at all: kept aside whole and named; the holds are not touched.
    const QByteArray garbled = "{\"registrations\": 1, \"entries\": \"garbled\"}";
    DataHome::reset();
    {
        QFile f(registrationsFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(garbled);
    }
    HeldPayments::folder = m_dir.path();
    signInAs(7);
    const QString named = DeskJournals::takeAlert();
    EXPECT_TRUE(named.contains(QStringLiteral("다른 이름으로 보관"))) << named.toStdString();
    EXPECT_FALSE(UnknownRegistrations::any());
    EXPECT_EQ(DataHome::pendingCardPayments.value().size(), 1u) << "the holds' journal reads on";
    const QStringList aside = QDir(m_dir.path()).entryList({QFileInfo(registrationsFile()).fileName() + ".unreadable-*"});
    ASSERT_EQ(aside.size(), 1) << named.toStdString();
    EXPECT_TRUE(named.contains(aside[0])) << "the alert says where";
    QFile kept(QDir(m_dir.path()).filePath(aside[0]));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), garbled) << "kept whole, never dropped";
    UnknownRegistrations::keep(testing::leftRegistration(11, 7));
    EXPECT_TRUE(UnknownRegistrations::lastWriteOk()) << "a fresh file goes on from there";

    // Before a sign-in no journal is open: nothing failed to be written.
    DataHome::reset();
    UnknownRegistrations::keep(testing::leftRegistration(11, 7));
    EXPECT_TRUE(UnknownRegistrations::lastWriteOk());
}

// A build of the app from before the registrations left unknown were journaled, run on the
// same member's folder, reads the payment journal with every hold and writes it back as it
// knows it (its layout: the holds, the by-hand record and the copies taken in; no
// registrations). This build's next sign-in still brings back and names every registration
// left unknown.
TEST_F(PaymentJournalTest, AnOlderBuildRewritingThePaymentJournalLosesNoRegistrationLeftUnknown)
{
    // The phone is journaled only under a field key.
    AppConfig config = DataHome::config();
    config.fieldKey = QByteArray("0123456789abcdef0123456789abcdef");
    DataHome::setConfig(config);
    ASSERT_TRUE(holdRefundCancel(DataHome::newPaymentHolder()));
    UnknownRegistrations::keep(testing::leftRegistration(11, 7));
    ASSERT_TRUE(UnknownRegistrations::lastWriteOk());

    DataHome::reset();
    ASSERT_NO_FATAL_FAILURE(rewrittenByAnOlderBuild());
    HeldPayments::folder = m_dir.path();
    signInAs(7);
    EXPECT_EQ(DataHome::pendingCardPayments.value().size(), 1u);
    EXPECT_EQ(UnknownRegistrations::names(UnknownRegistrations::leftOver()),
              QStringList{QStringLiteral("010-5555-1001 강남역 → 서울역")})
        << "restored, and named by the sign-in's question";
}

// The build before this one wrote the registrations left unknown into the payment journal. They
// move to their own file once: never lost (an older build's rewrite of the payment journal
// after the move drops nothing), never doubled, and never back once ended, though the payment
// journal still carries them (its rewrite without them failed).
TEST_F(PaymentJournalTest, RegistrationsThePaymentJournalCarriesMoveOutOnceNeverLostNorDoubled)
{
    AppConfig config = DataHome::config();
    config.fieldKey = QByteArray("0123456789abcdef0123456789abcdef");
    DataHome::setConfig(config);
    // As the build before wrote one.
    const QJsonObject carried{
        {QStringLiteral("since"), QStringLiteral("2026-12-16T21:40:00")},
        {QStringLiteral("call"),
         QJsonObject{{QStringLiteral("iddrcall"), 0},
                     {QStringLiteral("idbranch"), 11},
                     {QStringLiteral("idstaff"), 7},
                     {QStringLiteral("callType"), 0},
                     {QStringLiteral("cid"), DataHome::encode(QStringLiteral("01055551001"))},
                     {QStringLiteral("start"), QStringLiteral("강남역")},
                     {QStringLiteral("dest"), QStringLiteral("서울역")},
                     {QStringLiteral("payType"), 1},
                     {QStringLiteral("fee"), 18000},
                     {QStringLiteral("idpayment"), 0},
                     {QStringLiteral("idpaymentresult"), 0}}},
        {QStringLiteral("clocks"), QJsonObject{{QStringLiteral("pc"), QStringLiteral("2026-12-16")}}},
        {QStringLiteral("before"),
         QJsonObject{{QStringLiteral("read"), true}, {QStringLiteral("ids"), QJsonArray{501, 502}}}}};
    ASSERT_TRUE(holdRefundCancel(DataHome::newPaymentHolder()));
    QJsonObject journal = onDisk();
    journal.insert(QStringLiteral("registrations"), QJsonArray{carried});
    DataHome::reset();
    ASSERT_NO_FATAL_FAILURE(rewrite(file(), journal));
    const auto restart = [&] {
        DataHome::reset();
        DataHome::setConfig(config);
        HeldPayments::folder = m_dir.path();
        signInAs(7);
        EXPECT_EQ(DataHome::pendingCardPayments.value().size(), 1u) << "the hold stays";
    };
    const QStringList one{QStringLiteral("010-5555-1001 강남역 → 서울역")};

    restart();
    EXPECT_EQ(UnknownRegistrations::allNames(), one);
    EXPECT_FALSE(onDisk().contains(QStringLiteral("registrations"))) << "moved out of the payment journal";
    restart();
    EXPECT_EQ(UnknownRegistrations::allNames(), one) << "not doubled";

    ASSERT_NO_FATAL_FAILURE(rewrittenByAnOlderBuild());
    restart();
    EXPECT_EQ(UnknownRegistrations::allNames(), one) << "an older build's write lost it";

    // The payment journal's write without them never made it to disk.
    ASSERT_NO_FATAL_FAILURE(rewrite(file(), journal));
    restart();
    EXPECT_EQ(UnknownRegistrations::allNames(), one) << "taken out twice";
    const std::vector<quint64> left = UnknownRegistrations::leftOver();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(UnknownRegistrations::find(left[0])->before.ids, (std::set<int>{501, 502}));
    UnknownRegistrations::end(left[0]);
    ASSERT_TRUE(UnknownRegistrations::lastWriteOk());
    ASSERT_NO_FATAL_FAILURE(rewrite(file(), journal));
    restart();
    EXPECT_TRUE(UnknownRegistrations::allNames().isEmpty()) << "an ended one came back";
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
    ASSERT_EQ(DataHome::pendingCardPayments.value().size(), 2u) << DeskJournals::takeAlert().toStdString();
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


// An older desk still running in an earlier folder, writing its journal there, taken in by
// this member's journal at each sign-in (the copy could not be removed, or its desk wrote it
// again).
class JournalCopyTest : public PaymentJournalTest
{
protected:
    using Outcome = PaymentJournal::TakenIn::Outcome;

    // The older desk's journal, rewritten whole at each change as every desk writes it.
    void olderDeskHolds(const std::vector<JournalEntry> &held) { ASSERT_TRUE(PaymentJournal(m_copy).write(held)); }
    // A sign-in of this member: its journal read, the copy taken in; the holds it then has.
    std::vector<JournalEntry> signIn(Outcome expected, std::vector<JournalEntry> *named = nullptr)
    {
        PaymentJournal journal(m_mine);
        std::vector<JournalEntry> open = journal.load().open;
        PaymentJournal::TakenIn taken = journal.takeIn(m_copy, open);
        EXPECT_EQ(taken.outcome, expected);
        if (named)
            *named = std::move(taken.named);
        return open;
    }
    // This member's desk works on its holds: its journal written with `open`.
    void holdsHere(const std::vector<JournalEntry> &open)
    {
        PaymentJournal journal(m_mine);
        journal.load();
        ASSERT_TRUE(journal.write(open));
    }
    // A payment as the older desk holds it, first held at `since` on 2026-12-15.
    static JournalEntry payment(int idpaymentresult, const char *orderNo, const char *step, QTime since,
                                const char *authno = "")
    {
        JournalEntry e;
        e.payment = {idpaymentresult, QString::fromLatin1(authno), QString::fromLatin1(orderNo), 22000};
        e.detail = HeldDetail::of(515, 88, QString::fromLatin1(step));
        e.detail.since = QDateTime(QDate(2026, 12, 15), since);
        return e;
    }
    static JournalEntry with(JournalEntry e, const char *step, const char *authno)
    {
        e.detail.step = QString::fromLatin1(step);
        e.payment.authno = QString::fromLatin1(authno);
        return e;
    }
    // "id-or-order step approval" per hold, in order.
    static std::string holds(const std::vector<JournalEntry> &open)
    {
        QStringList all;
        for (const auto &e : open)
            all << ((e.payment.idpaymentresult ? QString::number(e.payment.idpaymentresult) : e.payment.orderNo)
                    + u' ' + e.detail.step + u' ' + e.payment.authno)
                       .trimmed();
        return all.join(u',').toStdString();
    }
    static std::string sortedHolds(const std::vector<JournalEntry> &open)
    {
        QStringList all = QString::fromStdString(holds(open)).split(u',', Qt::SkipEmptyParts);
        all.sort();
        return all.join(u',').toStdString();
    }
    // A journal file changed as another build would have written it.
    static void rewrite(const QString &path, const std::function<void(QJsonObject &root)> &change)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QJsonObject root = QJsonDocument::fromJson(f.readAll()).object();
        f.close();
        change(root);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QJsonDocument(root).toJson());
    }
    // This member's journal as a build that marked no payments left it: its copies marked by
    // their fingerprints alone, or by their entries' texts too, and taken in at `at`.
    void asLeftByAnEarlierBuild(bool entryMarks, const QString &at)
    {
        rewrite(m_mine, [&](QJsonObject &root) {
            QJsonArray marks;
            for (const QJsonValue &v : root[QStringLiteral("takenIn")].toArray()) {
                QJsonObject mark = v.toObject();
                mark.remove(QStringLiteral("payments"));
                if (!entryMarks)
                    mark.remove(QStringLiteral("entries"));
                mark[QStringLiteral("at")] = at;
                marks.append(mark);
            }
            root[QStringLiteral("takenIn")] = marks;
            root.remove(QStringLiteral("settled"));
        });
    }
    // The older desk's journal in the first layout a release wrote: its entries name no
    // payment replaced and no refund.
    void olderDeskHoldsInTheFirstLayout(const std::vector<JournalEntry> &held)
    {
        ASSERT_NO_FATAL_FAILURE(olderDeskHolds(held));
        rewrite(m_copy, [](QJsonObject &root) {
            QJsonArray open;
            for (const QJsonValue &v : root[QStringLiteral("open")].toArray()) {
                QJsonObject e = v.toObject();
                e.remove(QStringLiteral("replaces"));
                e.remove(QStringLiteral("refund"));
                open.append(e);
            }
            root[QStringLiteral("open")] = open;
        });
    }

    const QString m_copy = m_dir.filePath(QStringLiteral("earlier/journal.json"));
    const QString m_mine = m_dir.filePath(QStringLiteral("mine.json"));
};

// Taken in again, a copy brings only the holds it did not hold before, never one settled here
// since.
TEST_F(JournalCopyTest, ACopyThatGrowsAfterItWasTakenInBringsOnlyItsNewEntries)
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

    olderDeskHolds({entry("A", 1000), entry("B", 2000)});
    QFile first(m_copy);
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    const QString firstMark = QString::fromLatin1(QCryptographicHash::hash(first.readAll(), QCryptographicHash::Sha256).toHex());
    std::vector<JournalEntry> open = signIn(Outcome::merged);
    EXPECT_EQ(orderNos(open).toStdString(), "A,B");
    // A build that marks only whole copies still finds this one marked.
    QFile marked(m_mine);
    ASSERT_TRUE(marked.open(QIODevice::ReadOnly));
    EXPECT_EQ(QJsonDocument::fromJson(marked.readAll()).object()[QStringLiteral("takenIn")][0][QStringLiteral("sha256")].toString(),
              firstMark);

    // A is settled here; the older desk writes on, still holding it, and takes a new one.
    PaymentJournal settling(m_mine);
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

// The older desk writes on the payments it holds (an approval number filled in, a later step,
// a payment id once registered): a payment settled here stays settled, one held here stays
// one hold, the newer of the two with all that either knows.
TEST_F(JournalCopyTest, ACopyIsTakenInByPaymentWhateverItsDeskWroteOnItSince)
{
    const JournalEntry cancel = payment(201, "", "gatewayCancel", QTime(9, 0));
    const JournalEntry authorising = payment(0, "T-202", "hold", QTime(9, 10)); // by its order number
    olderDeskHolds({cancel, authorising});
    std::vector<JournalEntry> open = signIn(Outcome::merged);
    ASSERT_EQ(holds(open), "201 gatewayCancel,T-202 hold");

    // 201 is settled here, with no record by hand.
    holdsHere({open[1]});
    JournalEntry registered = with(authorising, "callGatewayCancel", "30010202");
    registered.payment.idpaymentresult = 202;
    const JournalEntry fresh = payment(203, "", "hold", QTime(10, 0));
    olderDeskHolds({with(cancel, "gatewayCancel", "30010201"), registered, fresh});
    open = signIn(Outcome::merged);
    EXPECT_EQ(holds(open), "202 callGatewayCancel 30010202,203 hold") << "201 stays settled; 202 is the copy's";
    EXPECT_EQ(open[0].payment.orderNo, QStringLiteral("T-202"));

    // Here 202 moves on and 203 is worked on; there 203 gets its approval number.
    holdsHere({with(open[0], "callCancel", "30010202"), with(open[1], "gatewayCancel", "")});
    olderDeskHolds({registered, with(fresh, "hold", "30010203"), payment(204, "", "hold", QTime(11, 0))});
    open = signIn(Outcome::merged);
    EXPECT_EQ(holds(open), "202 callCancel 30010202,203 gatewayCancel 30010203,204 hold")
        << "each at its later step, 203 with the copy's approval";
}

// A payment settled here that the other desk holds again at a later step of its chain (a 취소
// of the call it paid): an open hold of its own, not the one settled here come back. Held, and
// named for its look; one at the step it was settled at stays settled. So too where the
// payment came here from that desk's copy, never dropped unnamed as one the copy once brought.
TEST_F(JournalCopyTest, APaymentSettledHereThatTheOtherDeskHeldFurtherOnIsHeldAndNamed)
{
    for (const bool takenIn : {false, true}) {
        SCOPED_TRACE(takenIn ? "taken in from the copy first" : "held here first");
        QFile::remove(m_mine);
        QFile::remove(m_copy);
        const JournalEntry charge = payment(510, "", "payCard", QTime(9, 0), "30010510");
        const JournalEntry cancel = payment(511, "", "gatewayCancel", QTime(9, 0));
        if (takenIn) {
            olderDeskHolds({charge, cancel});
            ASSERT_EQ(holds(signIn(Outcome::merged)), "510 payCard 30010510,511 gatewayCancel");
        } else {
            holdsHere({charge, cancel});
        }
        holdsHere({});
        olderDeskHolds({with(charge, "callGatewayCancel", "30010510"), with(cancel, "gatewayCancel", "30010511")});
        std::vector<JournalEntry> named;
        const std::vector<JournalEntry> open = signIn(Outcome::merged, &named);
        EXPECT_EQ(holds(open), "510 callGatewayCancel 30010510") << "511 stays settled";
        EXPECT_EQ(holds(named), "510 callGatewayCancel 30010510");
    }
}

// A copy an earlier build took in without marking its payments, written on by its desk since:
// after the upgrade no hold settled here since comes back, nor one held here twice; a hold
// nothing here marks may have come with that take-in and been settled then, or be one its
// desk took after: held, and named for its look-up.
TEST_F(JournalCopyTest, ACopyTakenInBeforeItsPaymentsWereMarkedLosesNoHoldAndNamesWhatItCannotPlace)
{
    for (const bool entryMarks : {false, true}) {
        SCOPED_TRACE(entryMarks ? "marking entries by their text" : "marking whole copies only");
        QFile::remove(m_mine);
        const JournalEntry byHand = payment(301, "", "gatewayCancel", QTime(9, 0));
        const JournalEntry stillHeld = payment(302, "", "gatewayCancel", QTime(9, 10));
        const JournalEntry settledThen = payment(303, "", "hold", QTime(9, 20));
        olderDeskHolds({byHand, stillHeld, settledThen});
        std::vector<JournalEntry> open = signIn(Outcome::merged);
        ASSERT_EQ(open.size(), 3u);
        // That build settles 301 by hand and 303 its own way.
        PaymentJournal settling(m_mine);
        settling.load();
        ASSERT_TRUE(settling.noteByHand(open[0], QStringLiteral("결제사에서 취소됨"), {open[1], open[2]}));
        holdsHere({open[1]});
        ASSERT_NO_FATAL_FAILURE(asLeftByAnEarlierBuild(entryMarks, QStringLiteral("2026-12-15T10:00:00")));

        // The upgrade; the older desk wrote on every payment, and took 304.
        olderDeskHolds({with(byHand, "gatewayCancel", "30010301"), with(stillHeld, "record", "30010302"),
                        with(settledThen, "hold", "30010303"), payment(304, "", "hold", QTime(11, 0))});
        std::vector<JournalEntry> named;
        open = signIn(Outcome::merged, &named);
        EXPECT_EQ(holds(open), "302 record 30010302,303 hold 30010303,304 hold");
        EXPECT_EQ(holds(named), "303 hold 30010303,304 hold") << "held: only their look tells";

        // 302 is settled here after the upgrade; the older desk writes on it again.
        ASSERT_EQ(open.size(), 3u);
        holdsHere({open[1], open[2]});
        olderDeskHolds({with(stillHeld, "callCancel", "30010302"), with(settledThen, "hold", "30010303"),
                        payment(304, "", "hold", QTime(11, 0)), payment(305, "", "hold", QTime(12, 0))});
        open = signIn(Outcome::merged, &named);
        EXPECT_EQ(holds(open), "303 hold 30010303,304 hold,305 hold");
        EXPECT_TRUE(named.empty()) << "told before: " << holds(named);
    }
}

// Two desks of one member, the other writing on its journal in an earlier folder, taken in
// at each sign-in here, their clocks as they may be. Whatever either PC's date says, no hold
// the other desk holds is lost, no hold settled here comes back (one its desk holds further on
// in its chain is a hold of its own, named), no step goes back in its chain, and each hold keeps
// the newest amount and approval number either side wrote.
TEST_F(JournalCopyTest, CopiesAreMergedByWhatThePaymentsCarryWhateverEitherClockSays)
{
    enum class First { thisBuild, wholeCopyMarks, entryMarks };
    const struct
    {
        const char *what;
        int days; // the other desk's clock against this one's
    } clocks[] = {{"clocks equal", 0}, {"the other desk's clock 3 days behind", -3}, {"3 days ahead", 3}};
    const struct
    {
        const char *what;
        First first;
    } firsts[] = {{"first taken in by this build", First::thisBuild},
                  {"first taken in by a build marking whole copies, from a copy in the first layout", First::wholeCopyMarks},
                  {"first taken in by a build marking entries, from a copy in the first layout", First::entryMarks}};
    // One side moves the steps on, the other fills in what its look read (the approval number).
    const auto movedOn = [](JournalEntry e) {
        static const std::map<QString, QString> next{{QStringLiteral("gatewayCancel"), QStringLiteral("record")},
                                                     {QStringLiteral("payCard"), QStringLiteral("callCancel")},
                                                     {QStringLiteral("refund"), QStringLiteral("settle")}};
        e.detail.step = next.at(e.detail.step);
        e.payment.amount = 22000;
        return e;
    };
    const auto approved = [](JournalEntry e) {
        e.payment.authno = QStringLiteral("3001%1").arg(e.payment.idpaymentresult, 4, 10, QLatin1Char('0'));
        return e;
    };
    const auto of = [](const std::vector<JournalEntry> &open, int id) {
        const auto it = std::find_if(open.begin(), open.end(),
                                     [id](const JournalEntry &e) { return e.payment.idpaymentresult == id; });
        EXPECT_NE(it, open.end()) << id;
        return it == open.end() ? JournalEntry() : *it;
    };
    const std::string newest = "401 record 30010401,402 callCancel 30010402,403 settle 30010403,405 hold 30010405";

    for (const auto &c : clocks)
        for (const auto &f : firsts)
            for (const bool settledBefore : {true, false})
                for (const bool movedHere : {true, false}) {
                    SCOPED_TRACE(std::string(c.what) + ", " + f.what + (settledBefore ? ", settled here before" : ", settled here after")
                                 + (movedHere ? ", steps moved on here" : ", steps moved on there"));
                    QFile::remove(m_mine);
                    QFile::remove(m_copy);
                    // What the other desk holds, dated by its clock.
                    const auto there = [&c](int id, const char *step, QTime at, const char *authno = "") {
                        JournalEntry e = payment(id, "", step, at, authno);
                        e.detail.since = e.detail.since.addDays(c.days);
                        e.detail.refund = e.detail.step == QLatin1String("refund");
                        return e;
                    };
                    const auto thereWrites = [&](const std::vector<JournalEntry> &held) {
                        if (f.first == First::thisBuild)
                            olderDeskHolds(held);
                        else
                            olderDeskHoldsInTheFirstLayout(held);
                    };
                    JournalEntry refund = there(403, "refund", QTime(9, 0));
                    refund.payment.amount = 0; // held by its id alone
                    const std::vector<JournalEntry> first{there(401, "gatewayCancel", QTime(9, 0)),
                                                          there(402, "payCard", QTime(9, 0)), refund,
                                                          there(404, "gatewayCancel", QTime(9, 0))};
                    ASSERT_NO_FATAL_FAILURE(thereWrites(first));
                    std::vector<JournalEntry> open = signIn(Outcome::merged);
                    ASSERT_EQ(open.size(), 4u);
                    if (f.first != First::thisBuild) {
                        ASSERT_NO_FATAL_FAILURE(
                            asLeftByAnEarlierBuild(f.first == First::entryMarks, QStringLiteral("2026-12-15T10:00:00")));
                    }

                    // Both desks work on. This one holds 406 itself; settled before, it and 404 go.
                    std::vector<JournalEntry> here;
                    for (const int id : {401, 402, 403})
                        here.push_back(movedHere ? movedOn(of(open, id)) : approved(of(open, id)));
                    const JournalEntry own = payment(406, "", "gatewayCancel", QTime(11, 0), "30010406");
                    here.push_back(own);
                    if (!settledBefore)
                        here.push_back(of(open, 404));
                    ASSERT_NO_FATAL_FAILURE(holdsHere(here));
                    if (settledBefore) {
                        here.pop_back();
                        ASSERT_NO_FATAL_FAILURE(holdsHere(here));
                    }
                    // The other desk writes on 404, came to hold 406 too, and takes 405.
                    std::vector<JournalEntry> theirs;
                    for (std::size_t i = 0; i < 3; ++i)
                        theirs.push_back(movedHere ? approved(first[i]) : movedOn(first[i]));
                    theirs.push_back(there(404, "record", QTime(9, 0), "30010404"));
                    theirs.push_back(there(406, "gatewayCancel", QTime(11, 0), "30010406"));
                    theirs.push_back(there(405, "hold", QTime(11, 0), "30010405"));
                    ASSERT_NO_FATAL_FAILURE(thereWrites(theirs));

                    std::vector<JournalEntry> named;
                    open = signIn(Outcome::merged, &named);
                    // 404, taken in and settled here at its gateway cancel, its desk holding it at
                    // the record since: a hold of its own, held and named, whichever build took
                    // the copy in first (one that marked no payments, this one marks what it held
                    // when it first read that build's journal).
                    EXPECT_EQ(sortedHolds(open),
                              settledBefore ? "401 record 30010401,402 callCancel 30010402,403 settle 30010403,"
                                              "404 record 30010404,405 hold 30010405"
                                            : "401 record 30010401,402 callCancel 30010402,403 settle 30010403,"
                                              "404 record 30010404,405 hold 30010405,406 gatewayCancel 30010406");
                    EXPECT_EQ(of(open, 403).payment.amount, 22000);
                    EXPECT_TRUE(of(open, 403).detail.refund);
                    // A copy only a build that marked no payments took in: 405 may have come then.
                    QStringList namedHolds;
                    if (settledBefore)
                        namedHolds << QStringLiteral("404 record 30010404");
                    if (f.first != First::thisBuild)
                        namedHolds << QStringLiteral("405 hold 30010405");
                    EXPECT_EQ(holds(named), namedHolds.join(u',').toStdString());

                    // Settled after (404 by its own look): 404 and 406 go here. The other desk
                    // holds on and takes 407.
                    std::erase_if(open, [](const JournalEntry &e) {
                        return e.payment.idpaymentresult == 404 || e.payment.idpaymentresult == 406;
                    });
                    ASSERT_NO_FATAL_FAILURE(holdsHere(open));
                    theirs.push_back(there(407, "hold", QTime(12, 0)));
                    ASSERT_NO_FATAL_FAILURE(thereWrites(theirs));
                    open = signIn(Outcome::merged, &named);
                    EXPECT_EQ(sortedHolds(open), newest + ",407 hold");
                    EXPECT_TRUE(named.empty()) << holds(named);
                }
}

} // namespace
} // namespace tavlin
