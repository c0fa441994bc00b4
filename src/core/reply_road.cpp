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
    return replyTo(host, ReplyRoad{noReplyText, std::move(onData), std::move(onRefused)});
}

ReplyCallback replyTo(ScreenHost &host, ReplyRoad road)
{
    QObject *receiver = road.onData.hasReceiver() ? road.onData.receiver() : host.life();
    // A receiver that outlives the host (the payment state) still gets its data; the
    // notice and the alert need the host.
    const QPointer<QObject> hostLife = host.life();
    return {receiver, [&host, hostLife, road = std::move(road)](ReplyBytes bytes) {
                const CommandReply reply =
                    road.doc ? readCommandReply(bytes, *road.doc) : readCommandReply(bytes);
                switch (reply.kind()) {
                case CommandReply::Kind::noReply:
                    if (bytes)
                        logUnreadableReply(reply.error());
                    if (hostLife && !road.noReplyText.isEmpty())
                        host.notice(road.noReplyText);
                    if (road.onNoReply)
                        road.onNoReply();
                    break;
                case CommandReply::Kind::refused:
                    if (road.onRefused)
                        road.onRefused(reply);
                    else if (hostLife)
                        host.alert(reply.message());
                    break;
                case CommandReply::Kind::data:
                    road.onData(reply);
                    break;
                }
            }};
}

} // namespace tavlin
