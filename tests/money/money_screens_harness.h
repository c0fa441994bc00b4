#pragma once

// The money screens side by side over the demo office, and a restart of the process.

#include "money_harness.h"

#include "core/payment/call_money.h"
#include "core/customers/customer_payment_controller.h"
#include "core/home/data_home.h"
#include "core/desk/desk_journals.h"
#include "core/desk/held_payments.h"
#include "core/desk/journal_lock.h"
#include "core/desk/registration_journal.h"
#include "core/screen_base/wall_clock.h"
#include "records/people/staff.h"
#include "recording_host.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <mutex>
#include <optional>

namespace tavlin::money {

// Held payments across screens and across a restart: the board's and the customer call
// history's chains (two CallMoney over the demo office), the journal on disk, and the
// operator's ways out of every hold.
class MoneyScreensHarness : public MoneyHarness
{
protected:
    using RecordingHost = testing::RecordingHost;

    void SetUp() override
    {
        MoneyHarness::SetUp();
        openScreens();
    }
    void TearDown() override
    {
        closeScreens();
        MoneyHarness::TearDown();
    }
    void closeScreens()
    {
        m_customer.reset();
        m_customerHostOwned.reset();
        m_history.reset();
        m_board.reset();
        m_boardHostOwned.reset();
        m_historyHostOwned.reset();
    }

    void openScreens()
    {
        m_boardHostOwned = std::make_unique<RecordingHost>();
        m_historyHostOwned = std::make_unique<RecordingHost>();
        for (auto *host : {&boardHost(), &historyHost()}) {
            host->forwardTo = &m_screen->host().commands();
            host->signedIn = m_screen->host().rights();
            // On the app's clock, as the journal and the office beside it are.
            host->clock = wallNow();
        }
        m_board = std::make_unique<CallMoney>(boardHost(), gatewayOf(), drCallLookup(boardHost()));
        m_history = std::make_unique<CallMoney>(historyHost(), gatewayOf(), drCallLookup(historyHost()));
    }

    // Every screen and everything in memory ends; the same member signs in again with the
    // same data folder.
    void restart()
    {
        settleRequests();
        closeScreens();
        const QString folder = HeldPayments::folder;
        DataHome::reset();
        HeldPayments::folder = folder;
        signInAgain();
    }

    // A case of a table on a journal and a run of its own: nothing the desk kept for the member
    // (the holds, the registrations left unknown beside them, copies kept aside) is left over
    // from the case before; only the lock this process holds stays.
    void startAfresh()
    {
        cleanUp();
        const QFileInfo journal(journalPath());
        const QString lock = lockFileOf(journal.absoluteFilePath());
        for (const QFileInfo &kept :
             journal.dir().entryInfoList({journal.completeBaseName() + u'*'}, QDir::Files | QDir::Hidden))
            if (kept.absoluteFilePath() != lock) {
                ASSERT_TRUE(QFile::remove(kept.absoluteFilePath())) << kept.absoluteFilePath().toStdString();
            }
        restart();
    }

    // The app crashes while its next request to `key` is out, that request acted on by the
    // server or gateway or not: what the journal held on disk as it left is what the next
    // start finds, whatever the ended process did in memory afterwards.
    void crashAt(const std::string &key, bool acted)
    {
        m_journalAtCrash.reset();
        m_server.crashAt(key, acted, [this] { snapshotAtCrash(); });
    }
    // The app ends here and now, with nothing out: what the journal holds on disk is what
    // the next start finds, and the questions it had open are never answered.
    void crashNow()
    {
        m_prompts.clear();
        snapshotAtCrash();
    }
    // The member's files as they are on disk now: the journal and the registrations' beside it.
    void snapshotAtCrash()
    {
        const auto read = [](const QString &path) {
            QFile f(path);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        const QByteArray journal = read(journalPath());
        const QByteArray registrations = read(RegistrationJournal::fileFor(journalPath()));
        std::lock_guard lock(m_crashMutex);
        m_journalAtCrash = journal;
        m_registrationsAtCrash = registrations;
    }
    // Whether the journal as the crash left it names this payment: held, or held beside the
    // payment that replaces it.
    bool journaledAtCrash(int idpaymentresult)
    {
        std::lock_guard lock(m_crashMutex);
        if (!m_journalAtCrash)
            return false;
        const QJsonArray open = QJsonDocument::fromJson(*m_journalAtCrash).object().value(QStringLiteral("open")).toArray();
        for (const auto &entry : open) {
            const QJsonObject e = entry.toObject();
            if (e.value(QStringLiteral("idpaymentresult")).toInt() == idpaymentresult
                || e.value(QStringLiteral("replaces")).toInt() == idpaymentresult)
                return true;
        }
        return false;
    }
    void restartAfterCrash()
    {
        // The journal is taken on the server's thread once the crash is marked: wait for it.
        ASSERT_TRUE(testing::waitFor([&] {
            std::lock_guard lock(m_crashMutex);
            return m_journalAtCrash.has_value();
        })) << "the crash point was never reached";
        settle(); // the ended process's requests all fail; its prompts are never answered
        closeScreens();
        m_panels.clear();
        for (auto &view : m_views)
            delete view.data();
        m_views.clear();
        const QString folder = HeldPayments::folder;
        const QString path = journalPath();
        DataHome::reset();
        HeldPayments::folder = folder;
        {
            std::lock_guard lock(m_crashMutex);
            for (const auto &[file, bytes] : {std::pair(path, m_journalAtCrash.value_or(QByteArray())),
                                              std::pair(RegistrationJournal::fileFor(path), m_registrationsAtCrash)}) {
                QFile::remove(file);
                if (!bytes.isEmpty()) {
                    QFile f(file);
                    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                    f.write(bytes);
                }
            }
        }
        m_server.reopen();
        m_server.clearRequests();
        signInAgain();
    }
    void signInAgain()
    {
        signIn();
        DataHome::finishSignIn();
        m_journalAlert = DeskJournals::takeAlert();
        openScreens();
    }
    // The operator takes up every held payment from a money screen and answers as the
    // gateway and the server show, until nothing is held.
    void operatorSettlesEveryHold()
    {
        CallMoney money(*m_operator, gatewayOf(), drCallLookup(*m_operator));
        for (int round = 0; round < 6 && !money.heldHolders().empty(); ++round) {
            m_shown << money.heldApprovals();
            money.resolve();
            settle();
        }
        EXPECT_TRUE(money.heldHolders().empty()) << money.heldApprovals().join(u'|').toStdString();
    }

    // The customer payment screen of the demo's regular customer, on this payment; its
    // gateway requests are counted in m_customerGatewayCalls.
    CustomerPaymentController &openCustomerScreen(int idpaymentresult)
    {
        m_customerHostOwned = std::make_unique<RecordingHost>();
        m_customerHostOwned->forwardTo = &m_screen->host().commands();
        m_customerHostOwned->signedIn = m_screen->host().rights();
        m_customerHostOwned->clock = wallNow();
        m_customerGatewayCalls = 0;
        m_customer = std::make_unique<CustomerPaymentController>(
            *m_customerHostOwned,
            [this](const QString &path, const json::JsonOut &body, Callback<QvrResult> done) {
                ++m_customerGatewayCalls;
                m_screen->host().commands().requestToQvrServer(path, body, std::move(done));
            },
            301, idpaymentresult);
        m_customer->load();
        settleRequests();
        EXPECT_TRUE(m_customer->selectedItem());
        return *m_customer;
    }

    void settleRequests() { EXPECT_TRUE(testing::waitFor([] { return DataHome::requestsInFlight() == 0; })); }
    static void answer(RecordingHost &host, bool yes)
    {
        ASSERT_FALSE(host.questions.empty());
        yes ? host.answerYes() : host.answerNo();
    }
    void yes(RecordingHost &host)
    {
        answer(host, true);
        settleRequests();
    }
    void no(RecordingHost &host)
    {
        answer(host, false);
        settleRequests();
    }
    const standin::DemoStore::Ledger::Registered *record(int idpaymentresult)
    {
        m_ledger = m_demo.ledger();
        for (const auto &r : m_ledger.registered)
            if (r.result.idpaymentresult == idpaymentresult)
                return &r;
        return nullptr;
    }
    std::optional<bool> approvalCancelled(const std::string &authno)
    {
        for (const auto &a : m_demo.ledger().approvals)
            if (a.authno == authno)
                return a.cancelled;
        return std::nullopt;
    }
    std::string authnoOf(int idpaymentresult)
    {
        const auto *r = record(idpaymentresult);
        return r ? r->result.authno : std::string();
    }
    static QString journalPath()
    {
        return PaymentJournal::fileFor(HeldPayments::folder, DataHome::serverRoot(), DataHome::signedInStaff->idstaff);
    }
    QJsonObject journal() const
    {
        QFile f(journalPath());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(f.readAll()).object();
    }
    // The refund of a done paid call, stopped with its card cancel held by `fault`.
    DrCall refundHeldAtTheGateway(standin::Fault fault)
    {
        const DrCall call = paidCall(true);
        m_server.planFaults("/card_cancel.php", {fault});
        m_board->refund(call.iddrcall, call.payment->idpaymentresult, {});
        yes(boardHost());
        EXPECT_TRUE(testing::waitFor([&] { return boardHost().questions.size() >= 2; }));
        settleRequests();
        EXPECT_TRUE(m_board->hasHeld());
        return call;
    }
    void expectReconciled()
    {
        // Every prompt of every screen counts as shown to the operator.
        for (auto *host : {m_boardHostOwned.get(), m_historyHostOwned.get(), m_customerHostOwned.get()}) {
            if (!host)
                continue;
            m_shown << host->alerts << host->notices << m_journalAlert;
            for (const auto &q : host->questions)
                m_shown << q.text;
        }
        for (const auto &p : reconcile(m_orderNos))
            ADD_FAILURE() << p << "\nshown: " << m_shown.join(QStringLiteral(" | ")).toStdString();
    }

    RecordingHost &boardHost() { return *m_boardHostOwned; }
    RecordingHost &historyHost() { return *m_historyHostOwned; }
    std::unique_ptr<RecordingHost> m_boardHostOwned;
    std::unique_ptr<RecordingHost> m_historyHostOwned;
    std::unique_ptr<CallMoney> m_board;
    std::unique_ptr<CallMoney> m_history;
    std::unique_ptr<RecordingHost> m_customerHostOwned;
    std::unique_ptr<CustomerPaymentController> m_customer;
    int m_customerGatewayCalls = 0;
    RecordingHost &customerHost() { return *m_customerHostOwned; }
    standin::DemoStore::Ledger m_ledger;
    QString m_journalAlert;
    std::mutex m_crashMutex;
    std::optional<QByteArray> m_journalAtCrash; // none: the crash point was not reached
    QByteArray m_registrationsAtCrash;
};

} // namespace tavlin::money
