#pragma once

#include "core/net/command_rights.h"
#include "core/screen_base/screen_host.h"
#include "core/net/server_commands.h"
#include "records/json_rules.h"

#include <QLocale>
#include <QString>
#include <QStringList>

#include <concepts>
#include <optional>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace tavlin::testing {

// The server commands of a controller under test: every request is kept (command, body,
// overlay) and waits until the test answers it. With a host, a request that shows the
// overlay holds the host's progress until it is answered, as the screen does.
//
//     RecordingHost host;                    // host.server is its RecordingServer
//     controller.load();
//     EXPECT_EQ(host.server.last("STAFFLIST").body, R"({"data":{"idbranch":3}})");
//     host.server.answer("STAFFLIST", R"({"result":0,"data":[]})");
class RecordingServer final : public ServerCommands
{
public:
    struct Sent
    {
        QString command;
        QString body; // the JSON sent, {"data": ...}
        bool showProgress = false;
        bool answered = false;
        ReplyCallback reply;
        Callback<QvrResult> gatewayDone; // a gateway request: command is its path
    };

    explicit RecordingServer(ScreenHost *host = nullptr) : m_host(host) {}

    std::vector<Sent> sent;

    QStringList commands() const
    {
        QStringList list;
        for (const Sent &s : sent)
            list << s.command;
        return list;
    }
    int count(const QString &command) const { return int(commands().count(command)); }
    // The latest request of that command (a test failure when there is none).
    Sent &last(const QString &command)
    {
        for (auto it = sent.rbegin(); it != sent.rend(); ++it)
            if (it->command == command)
                return *it;
        ADD_FAILURE() << "no " << command.toStdString() << " was sent";
        static Sent none;
        none = Sent{};
        return none;
    }
    // Answers the latest request of that command with these bytes, or with no reply.
    void answer(const QString &command, ReplyBytes bytes) { answer(last(command), std::move(bytes)); }
    void answer(const QString &command, const char *json)
    {
        answer(last(command), ReplyBytes(QByteArray(json)));
    }
    // Answers with a reply object (only a JsonOut: bytes take the overloads above).
    template <std::same_as<json::JsonOut> Reply> void answer(const QString &command, const Reply &reply)
    {
        answer(last(command), reply);
    }
    template <std::same_as<json::JsonOut> Reply> void answer(Sent &s, const Reply &reply)
    {
        answer(s, ReplyBytes(QByteArray::fromStdString(json::dump(reply))));
    }
    // The "data" object of the latest request of that command.
    json::JsonOut data(const QString &command)
    {
        return json::JsonOut::parse(last(command).body.toStdString()).value("data", json::JsonOut());
    }
    void answer(Sent &s, ReplyBytes bytes)
    {
        if (s.answered)
            ADD_FAILURE() << s.command.toStdString() << " answered twice";
        s.answered = true;
        // Let go of, as the link lets go of it once answered; answering may send more and move `s`.
        const ReplyCallback callback = std::exchange(s.reply, {});
        const bool held = s.showProgress;
        if (held && m_host)
            m_host->releaseProgress();
        // A reply carries the server's Date, as the transport notes it.
        if (bytes && m_host) {
            const std::optional<QDateTime> server = m_host->serverNow();
            m_host->serverClock().noteDate(
                server ? QLocale::c()
                             .toString(server->toUTC(), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"))
                             .toLatin1()
                       : QByteArray(),
                m_host->now());
        }
        callback(std::move(bytes));
    }

    // The card-payment gateway: kept like a command, under its path, and answered by
    // answerGateway.
    void requestToQvrServer(const QString &path, const json::JsonOut &body,
                            Callback<QvrResult> callback) override
    {
        if (m_host)
            m_host->holdProgress();
        Sent s{path, QString::fromStdString(json::dump(body)), true, false, {}, std::move(callback)};
        sent.push_back(std::move(s));
    }
    void answerGateway(const QString &path, QvrResult result)
    {
        Sent &s = last(path);
        if (s.answered)
            ADD_FAILURE() << path.toStdString() << " answered twice";
        s.answered = true;
        const Callback<QvrResult> done = s.gatewayDone;
        if (m_host)
            m_host->releaseProgress();
        done(std::move(result));
    }

protected:
    void requestToServer(bool showProgress, const QString &command, const json::JsonOut &body,
                         ReplyCallback callback) override
    {
        if (showProgress && m_host)
            m_host->holdProgress();
        sent.push_back({command, QString::fromStdString(json::dump(body)), showProgress, false,
                        std::move(callback), {}});
    }
    // The host's member, as a screen acts for its own.
    const SignedIn &sender() const override
    {
        if (m_host)
            return m_host->signedInState();
        return ServerCommands::sender();
    }
    std::optional<StaffRights> senderRights() const override
    {
        return m_host ? m_host->rights() : ServerCommands::senderRights();
    }

private:
    ScreenHost *m_host = nullptr;
};

} // namespace tavlin::testing
