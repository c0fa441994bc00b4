#pragma once

#include "core/screen_base/command_reply.h"
#include "core/screen_base/screen_host.h"

#include <functional>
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
// The same where a refusal is not an alert (a settings load shows its defaults instead):
// onRefused gets the refused reply.
ReplyCallback replyTo(ScreenHost &host, const QString &noReplyText,
                      Callback<const CommandReply &> onData, Callback<const CommandReply &> onRefused);

// Every road of a reply spelled out, for a caller whose own road goes on after no reply or a
// refusal (a loop that retries, a job that ends): no reply -> the notice with noReplyText
// (none when it is empty), then onNoReply; a refusal -> onRefused, or the alert with the
// server's message when there is none; otherwise onData. `doc` (when given) is the parse
// buffer the reply is read into, kept by a caller that reads large replies often.
struct ReplyRoad final
{
    QString noReplyText;
    Callback<const CommandReply &> onData;
    Callback<const CommandReply &> onRefused = {};
    Callback<> onNoReply = {};
    json::JsonDocument *doc = nullptr;
};
ReplyCallback replyTo(ScreenHost &host, ReplyRoad road);

// Every answer spelled out, no notice and no alert: for the parts whose no-reply and refusal
// carry texts of their own (the payment view's memo, a cancellation's record). The callback
// ends with `receiver`; the host roads above are this one with the host's notice and alert.
ReplyCallback replyTo(QObject *receiver, Callback<const CommandReply &> onData,
                      Callback<const CommandReply &> onRefused, Callback<> onNoReply,
                      json::JsonDocument *doc = nullptr);
// The same where the failures are alerts in the screen's own words: `noReply` for no reply,
// `refused` of the server's message for a refusal (the message itself when not given). An
// empty text is only logged, under the handler's name.
struct ReplyAlerts
{
    const char *handler = "reply";
    QString noReply;
    std::function<QString(const QString &message)> refused;
};
ReplyCallback replyTo(ScreenHost &host, ReplyAlerts alerts, Callback<const CommandReply &> onData);

// Every answer, read, to one handler that tells no reply, a refusal and data apart itself (its
// steps differ from case to case). The callback ends with `receiver`.
ReplyCallback replyTo(QObject *receiver, Callback<const CommandReply &> onAny);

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
