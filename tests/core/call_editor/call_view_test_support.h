#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "core/call_editor/call_view_server.h"
#include "core/named_timers.h"
#include "models/json_rules.h"
#include "models/model_dr_call.h"

// Readable QString values in failure messages.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace tavlin::call_editor::test {

// Named timers on a virtual clock: nothing fires until advance().
class VirtualTimers final : public NamedTimers
{
public:
    void start(const QString &name, int ms, std::function<void()> fire) override
    {
        m_timers[name] = Pending{m_now + ms, m_order++, std::move(fire)};
    }
    void stop(const QString &name) override { m_timers.erase(name); }
    void stopAll() override { m_timers.clear(); }
    bool isActive(const QString &name) const override { return m_timers.count(name) > 0; }

    // Fires every timer due within `ms`, in time order.
    void advance(int ms)
    {
        const qint64 until = m_now + ms;
        for (;;) {
            auto next = m_timers.end();
            for (auto it = m_timers.begin(); it != m_timers.end(); ++it) {
                if (it->second.due <= until
                    && (next == m_timers.end()
                        || std::tie(it->second.due, it->second.order)
                               < std::tie(next->second.due, next->second.order)))
                    next = it;
            }
            if (next == m_timers.end())
                break;
            m_now = next->second.due;
            auto fire = std::move(next->second.fire);
            m_timers.erase(next);
            fire();
        }
        m_now = until;
    }
    qint64 now() const { return m_now; }
    size_t pending() const { return m_timers.size(); }

private:
    struct Pending
    {
        qint64 due;
        quint64 order;
        std::function<void()> fire;
    };
    std::map<QString, Pending> m_timers;
    qint64 m_now = 0;
    quint64 m_order = 0;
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
