/*
 * Decides whether a call may open the card payment overlay, and under which payment-method rule.
 * One decision closure serves two roads: it runs at once on the branch's cached fee data, or later
 * from the server's reply, after that data is parsed and cached. A call type without a rule leaves
 * only a log line.
 */
#include "core/payment/payment_panel_choice.h"

#include "core/screen_base/command_reply.h"
#include "core/screen_base/reply_road.h"
#include "core/screen_base/screen_host.h"
#include "core/screen_base/signed_in.h"
#include "records/call/fee_calc_data.h"

#include <QDebug>

namespace tavlin {

namespace {

const QString kFeeDataText = QStringLiteral("결제 자료를 로드할 수 없습니다.");

} // namespace

void decidePaymentOverlay(ScreenHost &host, QObject *receiver, int idbranch, int callType,
                          Callback<PaymentMethodConf> open)
{
    if (!host.requireRight(StaffRight::manCall))
        return;
    // Holds copies of the call type and `open`, because on the fetch road it runs after this
    // function has returned.
    const auto decide = [callType, open](const FeeCalcData &data) {
        const auto conf = data.getPaymentMethodConf(callType);
        if (!conf) {
            qInfo().noquote() << "no payment-method rule for call type" << callType;
            return;
        }
        // A rule of another company, say idpaymcomp 2, ends here without a message or log line.
        if (conf->idpaymcomp == 1)
            open(*conf);
    };
    if (const FeeCalcData *cached = host.signedInState().feeCalcData(idbranch)) {
        decide(*cached);
        return;
    }
    host.commands().getFeeCalcData(
        false, idbranch,
        replyTo(ReplyRoad{.host = &host,
                          .alerts = ReplyAlerts{"onGetFeeCalcDataReceived", kFeeDataText,
                                                [](const QString &message) {
                                                    return kFeeDataText + u' ' + message;
                                                }},
                          .onData = {receiver, [&host, decide](const CommandReply &reply) {
                                         // `host` is captured by reference, so it must outlive the
                                         // wait for this reply.
                                         auto data = FeeCalcData::fromJson(reply.data());
                                         if (!data) {
                                             logUnreadableReply(data.error());
                                             host.alert(kFeeDataText);
                                             return;
                                         }
                                         qInfo().noquote()
                                             << "================= feeCalcData: idbranch"
                                             << data->idbranch;
                                         // Filed under the branch id the reply names; the lookup
                                         // above hits next time only if that equals the requested
                                         // one.
                                         host.signedInState().putFeeCalcData(data->idbranch, *data);
                                         decide(*data);
                                     }}}));
}

} // namespace tavlin
