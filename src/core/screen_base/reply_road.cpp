/*
 * Builds the callback that reads a command's answer and sends it down one of three roads: no
 * reply, refused or data. The short form packs its arguments into a ReplyRoad; the long form first
 * settles the receiver and the handlers for failures, then captures them in one reader that runs
 * when the answer arrives. Because that can be long after the call, the host is used for messages
 * only after a check that its life object still exists.
 */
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
    return replyTo(
        ReplyRoad{.host = &host, .noReplyText = noReplyText, .onData = std::move(onData)});
}

ReplyCallback replyTo(ReplyRoad road)
{
    ScreenHost *const host = road.host;
    QObject *receiver = road.receiver;
    // The receiver decides whose end cancels the callback: the one named in the road, else the one
    // onData carries, else the host's life object.
    if (!receiver)
        receiver = road.onData.hasReceiver() ? road.onData.receiver()
                   : host                    ? host->life()
                                             : nullptr;
    // A receiver that outlives the host (the payment state) still gets its data; the
    // notice and the alert need the host.
    const QPointer<QObject> hostLife = host ? host->life() : nullptr;
    // An empty text opens no alert, which lets a caller have a failure logged without showing it.
    const auto show = [host, hostLife](const QString &text) {
        if (hostLife && !text.isEmpty())
            host->alert(text);
    };

    // The first match wins: the caller's own onRefused, then the texts in alerts, then a plain
    // host alert with the server's message.
    Callback<const CommandReply &> onRefused = std::move(road.onRefused);
    if (!onRefused && road.alerts)
        onRefused = [show, handler = QString::fromLatin1(road.alerts->handler),
                     refused = road.alerts->refused](const CommandReply &reply) {
            qInfo().noquote() << handler + QStringLiteral(": ") + maskForLog(reply.message());
            show(refused ? refused(reply.message()) : reply.message());
        };
    else if (!onRefused && host)
        onRefused = [host, hostLife](const CommandReply &reply) {
            if (hostLife)
                host->alert(reply.message());
        };

    // The alerts texts outrank noReplyText here, so a road that sets both shows an alert and no
    // notice.
    std::function<void()> tell;
    if (road.alerts)
        tell = [show, handler = QString::fromLatin1(road.alerts->handler),
                text = road.alerts->noReply] {
            qInfo().noquote() << handler + QStringLiteral(": 통신 상태가 원할하지 않습니다");
            show(text);
        };
    else if (host && !road.noReplyText.isEmpty())
        tell = [host, hostLife, text = road.noReplyText] {
            if (hostLife)
                host->notice(text);
        };
    // The operator is told first and the caller's own step follows, so a retry started there comes
    // after the message.
    Callback<> onNoReply = [tell = std::move(tell), then = std::move(road.onNoReply)] {
        if (tell)
            tell();
        then();
    };

    // doc is captured as a raw pointer, so the caller's buffer must outlive the pending request.
    auto read = [onData = std::move(road.onData), onRefused = std::move(onRefused),
                 onNoReply = std::move(onNoReply), doc = road.doc](ReplyBytes bytes) {
        // Taken before bytes is moved from. It separates an answer that never came, which is not
        // logged here, from one that came but could not be read.
        const bool came = bytes.has_value();
        const CommandReply reply = doc ? readCommandReply(std::move(bytes), *doc) : readCommandReply(std::move(bytes));
        switch (reply.kind()) {
        case CommandReply::Kind::noReply:
            if (came)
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
    };
    // Neither a receiver nor a host: bound to whoever sends it.
    if (!receiver && !host)
        return ReplyCallback(std::move(read));
    return {receiver, std::move(read)};
}

} // namespace tavlin
