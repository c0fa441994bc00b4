/*
 * Decides whether a call's cancel or refund chain may start, by reading its web payment fresh from
 * the server. The reply is sorted by state: some states let the chain go on at once, some need the
 * link withdrawn by a second request first, and the rest end in an alert. The chain starts only
 * through go, so a path that calls stop leaves it unstarted.
 */
#include "core/payment/call_web_payment.h"

#include "core/screen_base/command_reply.h"
#include "core/screen_base/reply_road.h"
#include "core/payment/web_payment.h"

#include <QDebug>

namespace tavlin {

void settleCallWebPayment(ScreenHost &host, const CallWebPayment &call, const QString &action, Callback<int> go)
{
    // Without a web payment nothing is asked of the server, and go is called right here rather
    // than from a reply.
    if (call.idpaymweb == 0) {
        go(call.idpaymentresult);
        return;
    }
    // Both replies are tied to this one object: go's own receiver when it has one, else the host's
    // life. The handlers use host by reference, so it must still exist when they run.
    QObject *receiver = go.hasReceiver() ? go.receiver() : host.life();
    // why is glued to the closing bracket, so each text starts with its Korean particle. It goes
    // in together with action in one arg call, so a "%1" inside a server message is left as it is.
    const auto stop = [&host, call, action](const QString &why) {
        host.alert(QStringLiteral("문자로 보낸 결제(웹결제 번호 %1)%2\n%3하지 않았습니다.").arg(call.idpaymweb).arg(why, action));
    };
    host.commands().getWebPaymentInfo(
        call.idpaymweb, replyTo(receiver, [&host, call, go, stop, receiver](const CommandReply &read) {
            qInfo().noquote() << "onGetWebPaymentInfoReceived, result:" << read.result();
            if (!read.hasData()) {
                stop(QStringLiteral("의 상태를 확인할 수 없습니다.(%1)")
                         .arg(read.isRefused() ? read.message() : QStringLiteral("통신상태")));
                return;
            }
            const auto info = readWebPaymentInfo(read);
            if (!info) {
                stop(QStringLiteral("의 상태를 확인할 수 없습니다.(응답 오류)"));
                return;
            }
            switch (info->state) {
            case 0:
                go(call.idpaymentresult);
                return;
            case 1:
            case 2:
                // Withdrawn before the call goes: the customer can no longer pay for it.
                host.commands().cancelWebPayment(
                    call.idpaymweb, call.idpayment, replyTo(receiver, [call, go, stop](const CommandReply &r) {
                        qInfo().noquote() << "cancelWebPayment, result:" << r.result();
                        if (r.hasData())
                            go(call.idpaymentresult);
                        else
                            stop(QStringLiteral("를 취소하지 못했습니다.(%1)")
                                     .arg(r.isRefused() ? r.message() : QStringLiteral("통신상태")));
                    }));
                return;
            case 3:
                stop(QStringLiteral("는 고객이 결제앱에서 결제 중입니다.\n결제상태조회로 결과를 확인한 뒤 다시 하세요."));
                return;
            // Only a paid link leaves the switch; the checks below are about its payment.
            case 4:
                break;
            default:
                stop(QStringLiteral("의 상태(%1)를 알 수 없습니다.").arg(info->state));
                return;
            }
            // The record is wrapped twice, and both levels must hold something before the double
            // dereference below.
            if (!info->record || !*info->record) {
                stop(QStringLiteral("의 결제정보를 확인할 수 없습니다."));
                return;
            }
            const PaymentResult &paid = **info->record;
            if (paid.state != 1) {
                go(call.idpaymentresult); // refunded already
                return;
            }
            // A call that holds no payment yet takes the link's: 0 against 812 goes on with 812,
            // while 700 against 812 stops.
            if (call.idpaymentresult != 0 && call.idpaymentresult != paid.idpaymentresult) {
                stop(QStringLiteral("로 받은 결제(관리번호 %1)가 호출의 결제와 다릅니다.\n"
                                    "[고객 카드/페이 결제 관리]에서 그 결제를 먼저 취소하세요.")
                         .arg(paid.idpaymentresult));
                return;
            }
            go(paid.idpaymentresult);
        }));
}

} // namespace tavlin
