/*
 * Builds callbacks that turn the bytes of a command reply into one call for data, refusal or no
 * reply. The host overloads fill in default handlers and pass through ReplyRoad to the receiver
 * overload, which parses and switches on the kind; the ReplyAlerts and onAny overloads parse for
 * themselves. Parsing waits until the callback runs, so a reply for a receiver that is gone isn't
 * read. Handlers hold the host by reference and must test hostLife before using it.
 */
#include "core/reply_road.h"

#include "core/log_mask.h"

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
    // hasReceiver() tells whether a receiver was named, not whether it still lives. A named one
    // already destroyed gives null here, and the callback then stays silent instead of falling
    // back to the host.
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
    // An empty text skips the notice but still runs the follow-up, which is how writeReplyTo
    // reports a lost write in its own words. The follow-up also runs when the host is gone.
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
                // Without doc the reply owns its document and ends with this call, so a handler
                // must copy what it keeps from data(). With doc, a bare pointer, the document must
                // outlive the callback.
                const CommandReply reply = doc ? readCommandReply(bytes, *doc) : readCommandReply(bytes);
                switch (reply.kind()) {
                case CommandReply::Kind::noReply:
                    // Bytes that are present but unreadable, an empty body included, leave a
                    // reason in the log; a reply that never came has none worth logging.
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
    return {receiver, [&host, hostLife, alerts = std::move(alerts), onData = std::move(onData)](ReplyBytes bytes) {
                const CommandReply reply = readCommandReply(bytes);
                // Stays empty when the screen gave no text for the case, and the alert below is
                // then skipped.
                QString shown;
                if (reply.isNoReply()) {
                    qInfo().noquote() << QString::fromLatin1(alerts.handler) + QStringLiteral(": 통신 상태가 원할하지 않습니다");
                    if (bytes)
                        logUnreadableReply(reply.error());
                    shown = alerts.noReply;
                } else if (reply.isRefused()) {
                    qInfo().noquote() << QString::fromLatin1(alerts.handler) + QStringLiteral(": ") + maskForLog(reply.message());
                    shown = alerts.refused ? alerts.refused(reply.message()) : reply.message();
                } else {
                    onData(reply);
                    return;
                }
                if (hostLife && !shown.isEmpty())
                    host.alert(shown);
            }};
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
