#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "core/call_editor/call_view_server.h"
#include "core/named_timers.h"
#include "core/screen_host.h"
#include "models/json_rules.h"
#include "models/model_dr_call.h"
#include "recording_server.h"
#include "virtual_timers.h"

// Readable QString values in failure messages.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace tavlin::call_editor::test {

using VirtualTimers = tavlin::testing::VirtualHostTimers;

// The editor's host in its tests: what it puts before the operator goes to the sinks the
// test sets (an alert with a follow-up to onAwaitedAlert), its timers are the test's
// virtual ones, and the signed-in member holds every right unless `signedIn` says otherwise.
class EditorHost final : public ScreenHost
{
public:
    explicit EditorHost(HostTimers &timers) : m_timers(timers) {}

    std::function<void(const QString &)> onAlert = [](const QString &) {};
    std::function<void(const QString &, std::function<void()>)> onAwaitedAlert =
        [](const QString &, std::function<void()>) {};
    std::function<void(const QString &, std::function<void(bool)>)> onQuestion =
        [](const QString &, std::function<void(bool)>) {};
    std::function<void(const QString &)> onNotice = [](const QString &) {};
    std::optional<StaffRights> signedIn = StaffRights{true, true, true, true};

    ServerCommands &commands() override { return m_commands; }
    void notice(const QString &text) override { onNotice(text); }
    void alert(const QString &text, Callback<> then = {}) override
    {
        if (!then) {
            onAlert(text);
            return;
        }
        onAwaitedAlert(text, [then = std::move(then).boundTo(&m_life)] { then(); });
    }
    void askYesNo(const QString &text, Callback<> yes, Callback<> no = {}) override
    {
        onQuestion(text, [yes = std::move(yes).boundTo(&m_life), no = std::move(no).boundTo(&m_life)](bool y) {
            y ? yes() : no();
        });
    }
    void holdProgress() override {}
    void releaseProgress() override {}
    HostTimers &timers() override { return m_timers; }
    QDateTime now() const override { return QDateTime(QDate(2026, 1, 2), QTime(9, 0)); }
    std::optional<StaffRights> rights() const override { return signedIn; }
    QObject *life() override { return &m_life; }

private:
    HostTimers &m_timers;
    tavlin::testing::RecordingServer m_commands;
    QObject m_life;
};

// Keeps every request and its callback; the test answers them when it likes.
class RecordingServer final : public CallViewServer
{
public:
    struct Sent
    {
        QString command; // the server command, "ADDRESS" for a position lookup, or the gateway path
        QString args;    // for DRCALLREG / DRCALLMOD and the gateway: the JSON body
        bool showProgress = false;
        bool answered = false;
        qint64 at = 0;
        Reply reply;
        std::function<void(Address)> addressDone;
        Callback<QvrResult> gatewayDone;
    };

    explicit RecordingServer(const VirtualTimers *clock = nullptr) : m_clock(clock) {}

    std::vector<Sent> sent;

    int count(const QString &command) const
    {
        int n = 0;
        for (const auto &s : sent)
            n += s.command == command;
        return n;
    }
    QStringList commands() const
    {
        QStringList list;
        for (const auto &s : sent)
            list << s.command;
        return list;
    }
    // The latest request of that command.
    Sent &last(const QString &command)
    {
        for (auto it = sent.rbegin(); it != sent.rend(); ++it) {
            if (it->command == command)
                return *it;
        }
        static Sent none;
        ADD_FAILURE() << "no " << command.toStdString() << " was sent";
        none = Sent{};
        none.reply = [](ReplyBytes) {};
        return none;
    }
    // Answers the latest request of that command with a reply object, or with no reply.
    void answer(const QString &command, std::optional<json::JsonOut> reply)
    {
        answer(last(command), std::move(reply));
    }
    // Answers the latest gateway request of that path.
    void answerGateway(const QString &path, QvrResult result)
    {
        Sent &s = last(path);
        s.answered = true;
        const Callback<QvrResult> done = s.gatewayDone;
        done(std::move(result));
    }
    static void answer(Sent &s, std::optional<json::JsonOut> reply)
    {
        s.answered = true;
        // A copy: answering may send more requests and move `s`.
        const Reply callback = s.reply;
        if (reply)
            callback(QByteArray::fromStdString(json::dump(*reply)));
        else
            callback(std::nullopt);
    }

    void getFeeCalcData(bool showProgress, int idbranch, Reply reply) override
    {
        record("FEECALDAT", QString::number(idbranch), showProgress, std::move(reply));
    }
    void getCustomerInfo(int idbranch, const QString &cid, Reply reply) override
    {
        record("CUSTGET", QStringLiteral("%1 %2").arg(idbranch).arg(cid), false, std::move(reply));
    }
    void getCallByPhoneCustomerList(int idbranch, Reply reply) override
    {
        record("CALLBYPHONELIST", QString::number(idbranch), false, std::move(reply));
    }
    void getCallHistoryList(int idcustomer, Reply reply) override
    {
        record("CALLHIST", QString::number(idcustomer), true, std::move(reply));
    }
    void getDrCallInfo(int iddrcall, Reply reply) override
    {
        record("DRCALLGET", QString::number(iddrcall), true, std::move(reply));
    }
    void updateCustomerPrivateMemo(int idcustomer, const QString &privateNote, Reply reply) override
    {
        record("PRVMEMOSET", QStringLiteral("%1 %2").arg(idcustomer).arg(privateNote), true, std::move(reply));
    }
    void getAddressByPosition(AddressType type, double latitude, double longitude,
                              std::function<void(Address)> done) override
    {
        Sent s{QStringLiteral("ADDRESS"),
               QStringLiteral("%1 %2 %3").arg(int(type)).arg(latitude, 0, 'f', 4).arg(longitude, 0, 'f', 4),
               false, false, m_clock ? m_clock->now() : 0, {}, std::move(done), {}};
        sent.push_back(std::move(s));
    }

    void registerDrCall(const DrCall &call, Reply reply) override
    {
        record("DRCALLREG", QString::fromStdString(json::dump(*call.toJson())), true, std::move(reply));
    }
    void modifyDrCall(const DrCall &call, Reply reply) override
    {
        record("DRCALLMOD", QString::fromStdString(json::dump(*call.toJson())), true, std::move(reply));
    }
    void getPaymentResult(int idpaymentresult, Reply reply) override
    {
        record("QVRPAYMGET", QString::number(idpaymentresult), true, std::move(reply));
    }
    void getCallList(int idbranch, const QString &day, Reply reply) override
    {
        record("CALLLISTGET", QString::number(idbranch) + u' ' + day, true, std::move(reply));
    }
    PaymentCancelLink cancelLink() override
    {
        return {[this](const QString &path, const json::JsonOut &body, Callback<QvrResult> done) {
                    Sent s{path, QString::fromStdString(json::dump(body)), true, false,
                           m_clock ? m_clock->now() : 0, {}, {}, std::move(done)};
                    sent.push_back(std::move(s));
                },
                [this](int idpaymentresult, ReplyCallback done) {
                    record("QVRPAYMCNCL", QString::number(idpaymentresult), true, std::move(done));
                }};
    }

private:
    void record(const char *command, QString args, bool showProgress, Reply reply)
    {
        sent.push_back(Sent{QString::fromLatin1(command), std::move(args), showProgress, false,
                            m_clock ? m_clock->now() : 0, std::move(reply), {}, {}});
    }
    const VirtualTimers *m_clock;
};

} // namespace tavlin::call_editor::test
