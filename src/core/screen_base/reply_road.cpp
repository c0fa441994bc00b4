#include "core/screen_base/reply_road.h"

#include "core/net/log_mask.h"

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
    Callback<const CommandReply &> onRefused = std::move(road.onRefused);
    if (!onRefused)
        onRefused = [&host, hostLife](const CommandReply &reply) {
            if (hostLife)
                host.alert(reply.message());
        };
    Callback<> onNoReply = [&host, hostLife, text = road.noReplyText, then = std::move(road.onNoReply)] {
        if (hostLife && !text.isEmpty())
            host.notice(text);
        if (then)
            then();
    };
    return replyTo(receiver, std::move(road.onData), std::move(onRefused), std::move(onNoReply), road.doc);
}

ReplyCallback replyTo(QObject *receiver, Callback<const CommandReply &> onData,
                      Callback<const CommandReply &> onRefused, Callback<> onNoReply, json::JsonDocument *doc)
{
    return {receiver, [onData = std::move(onData), onRefused = std::move(onRefused),
                       onNoReply = std::move(onNoReply), doc](ReplyBytes bytes) {
                const CommandReply reply = doc ? readCommandReply(bytes, *doc) : readCommandReply(bytes);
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

ReplyCallback replyTo(ScreenHost &host, ReplyAlerts alerts, Callback<const CommandReply &> onData)
{
    QObject *receiver = onData.hasReceiver() ? onData.receiver() : host.life();
    const QPointer<QObject> hostLife = host.life();
    const QString handler = QString::fromLatin1(alerts.handler);
    const auto show = [&host, hostLife](const QString &text) {
        if (hostLife && !text.isEmpty())
            host.alert(text);
    };
    return replyTo(
        receiver, std::move(onData),
        [show, handler, refused = std::move(alerts.refused)](const CommandReply &reply) {
            qInfo().noquote() << handler + QStringLiteral(": ") + maskForLog(reply.message());
            show(refused ? refused(reply.message()) : reply.message());
        },
        [show, handler, noReply = std::move(alerts.noReply)] {
            qInfo().noquote() << handler + QStringLiteral(": 통신 상태가 원할하지 않습니다");
            show(noReply);
        });
}

ReplyCallback replyTo(QObject *receiver, Callback<const CommandReply &> onAny)
{
    return {receiver, [onAny = std::move(onAny)](ReplyBytes bytes) {
                const CommandReply reply = readCommandReply(bytes);
                if (reply.isNoReply() && bytes)
                    logUnreadableReply(reply.error());
                onAny(reply);
            }};
}

} // namespace tavlin
