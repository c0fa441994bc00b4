#include "core/reply_road.h"

#include <QDebug>

namespace tavlin {

void logUnreadableReply(const std::string &why)
{
    qWarning().noquote() << "cannot read a reply:" << QString::fromStdString(why);
}

ReplyCallback replyTo(ScreenHost &host, const QString &noReplyText,
                      Callback<const CommandReply &> onData)
{
    return replyTo(host, noReplyText, std::move(onData), {});
}

ReplyCallback replyTo(ScreenHost &host, const QString &noReplyText,
                      Callback<const CommandReply &> onData, Callback<const CommandReply &> onRefused)
{
    QObject *receiver = onData.hasReceiver() ? onData.receiver() : host.life();
    // A receiver that outlives the host (the payment state) still gets its data; the
    // notice and the alert need the host.
    const QPointer<QObject> hostLife = host.life();
    if (!onRefused)
        onRefused = [&host, hostLife](const CommandReply &reply) {
            if (hostLife)
                host.alert(reply.message());
        };
    return replyTo(receiver, std::move(onData), std::move(onRefused), [&host, hostLife, noReplyText] {
        if (hostLife)
            host.notice(noReplyText);
    });
}

ReplyCallback replyTo(QObject *receiver, Callback<const CommandReply &> onData,
                      Callback<const CommandReply &> onRefused, Callback<> onNoReply)
{
    return {receiver, [onData = std::move(onData), onRefused = std::move(onRefused),
                       onNoReply = std::move(onNoReply)](ReplyBytes bytes) {
                const CommandReply reply = readCommandReply(bytes);
                switch (reply.kind()) {
                case CommandReply::Kind::noReply:
                    if (bytes)
                        logUnreadableReply(reply.error());
                    onNoReply();
                    break;
                case CommandReply::Kind::refused:
                    onRefused(reply);
                    break;
                case CommandReply::Kind::data:
                    onData(reply);
                    break;
                }
            }};
}

} // namespace tavlin
