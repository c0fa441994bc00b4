#pragma once

#include "core/screen_base/command_reply.h"
#include "core/screen_base/screen_host.h"

#include <functional>
#include <optional>
#include <string>
#include <type_traits>

namespace tavlin {

// The one reading of a command reply, for every controller:
//  - no reply (nothing, "", not JSON, no integer "result") -> host.notice(noReplyText);
//  - "result" below 0 -> host.alert with the server's "message";
//  - otherwise onData gets the reply.
// The callback ends with onData's receiver, or with the host when it names none.
//
//     m_host.commands().getStaffList(idbranch, replyTo(m_host, kNoReplyText,
//         [this](const CommandReply &reply) { ... }));
ReplyCallback replyTo(ScreenHost &host, const QString &noReplyText,
                      Callback<const CommandReply &> onData);

// Failures shown as alerts in the screen's own words, each logged under the handler's name:
// `noReply` for no reply, `refused` of the server's message for a refusal (the message itself
// when not given). An empty text is only logged.
struct ReplyAlerts final
{
    const char *handler = "reply";
    QString noReply = {};
    std::function<QString(const QString &message)> refused = {};
};

// Every road of a reply spelled out, for a caller whose own road goes on after no reply or a
// refusal (a loop that retries, a job that ends, a payment step):
//  - no reply -> the alert of `alerts`, or the host's notice with noReplyText (none when it
//    is empty), then onNoReply;
//  - a refusal -> onRefused, or else the alert of `alerts`, or else the host's alert with the
//    server's message;
//  - otherwise onData.
// Without a host nothing is shown: a part whose failures carry texts of its own (the payment
// view's memo, a cancellation's record) handles each road itself. The callback ends with
// `receiver`, else with onData's receiver, else with the host. `doc` (when given) is the parse
// buffer the reply is read into, kept by a caller that reads large replies often.
//
//     replyTo(ReplyRoad{.receiver = this,
//                       .onData = [this](const CommandReply &reply) { ... },
//                       .onRefused = [this](const CommandReply &reply) { ... },
//                       .onNoReply = [this] { ... }})
struct ReplyRoad final
{
    ScreenHost *host = nullptr;
    QObject *receiver = nullptr;
    QString noReplyText = {};
    std::optional<ReplyAlerts> alerts = {};
    Callback<const CommandReply &> onData = {};
    Callback<const CommandReply &> onRefused = {};
    Callback<> onNoReply = {};
    json::JsonDocument *doc = nullptr;
};
ReplyCallback replyTo(ReplyRoad road);

// The same with a record reader over "data" (Expected<T> read(json::Element)): a record the
// reader refuses is logged and shown as no reply.
//
//     replyTo(m_host, kNoReplyText, &readStaffList, [this](QList<Staff2> rows) { ... })
template <class Read>
ReplyCallback replyTo(ScreenHost &host, const QString &noReplyText, Read read,
                      Callback<typename std::invoke_result_t<Read, json::Element>::value_type> use);

// Logs why a reply was taken as none.
void logUnreadableReply(const std::string &why);

template <class Read>
ReplyCallback replyTo(ScreenHost &host, const QString &noReplyText, Read read,
                      Callback<typename std::invoke_result_t<Read, json::Element>::value_type> use)
{
    QObject *receiver = use.hasReceiver() ? use.receiver() : host.life();
    const QPointer<QObject> hostLife = host.life();
    return replyTo(host, noReplyText,
                   {receiver, [&host, hostLife, noReplyText, read = std::move(read),
                               use = std::move(use)](const CommandReply &reply) {
                        auto record = read(reply.data());
                        if (!record) {
                            logUnreadableReply(record.error());
                            if (hostLife)
                                host.notice(noReplyText);
                            return;
                        }
                        use(std::move(record).value());
                    }});
}

} // namespace tavlin
