#pragma once

#include "core/command_reply.h"
#include "core/screen_host.h"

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
