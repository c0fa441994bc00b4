/*
 * Reads a payment record or a call back from the server, and reduces a call to the state and
 * payment figures a money decision needs. A lookup made by drCallLookup goes through readDrCall,
 * which parses the reply into a DrCall, and moneyStateOf then cuts that down for the caller's
 * callback. The two reads end differently on an unreadable reply: the payment fetch alerts the
 * operator and drops the callback, while the call read answers with nullopt. The host is held by
 * reference across the wait for a reply, so it has to outlive the request.
 */
#include "core/payment/call_money_state.h"

#include "core/home/data_home.h"
#include "core/net/outcome_requests.h"
#include "core/screen_base/command_reply.h"
#include "core/screen_base/reply_road.h"

namespace tavlin {

bool CallMoneyState::payable() const
{
    return DrCall::isPayableState(state);
}

QString notPayableText(int state)
{
    // The two parts join without a space, so a state named "취소" would read "취소되었습니다".
    return QString::fromStdString(DrCall::stateToString(state)) + QStringLiteral("되었습니다");
}

QString paymentFetchFailedText()
{
    return QStringLiteral("통신 상태로 인하여 결제정보를 가져올 수 없습니다.");
}

void fetchPaymentRecord(ScreenHost &host, int idpaymentresult, const char *handler, Callback<PaymentResult> use)
{
    // A callback that brings no receiver of its own is tied to the host's life instead.
    QObject *receiver = use.hasReceiver() ? use.receiver() : host.life();
    host.commands().getPaymentResult(
        idpaymentresult,
        replyTo(ReplyRoad{
            .host = &host,
            .alerts = ReplyAlerts{handler, paymentFetchFailedText(), {}},
            .onData = {receiver, [&host, use = std::move(use)](const CommandReply &reply) {
                           auto fresh = PaymentResult::fromJson(reply.data());
                           // use doesn't run on this path, so a caller must not wait for it to
                           // learn of a failure.
                           if (!fresh) {
                               logUnreadableReply(fresh.error());
                               host.alert(paymentFetchFailedText());
                               return;
                           }
                           use(std::move(fresh).value());
                       }}}));
}

// Refused, unanswered and unreadable replies all reach done as nullopt, so the caller can't tell
// them apart; only the unreadable one is logged here.
void readDrCall(ScreenHost &host, int iddrcall, Callback<std::optional<DrCall>> done, FieldDecoder decoder)
{
    QObject *receiver = done.hasReceiver() ? done.receiver() : host.life();
    host.commands().getDrCallInfo(
        iddrcall,
        awaitingOutcome(replyTo(ReplyRoad{.host = &host,
                                          .receiver = receiver,
                                          .onData =
                                              [decoder, done](const CommandReply &reply) {
                                                  // With no decoder given, DataHome's is fetched when
                                                  // the reply arrives, not when the request is sent.
                                                  auto call = DrCall::fromJson(
                                                      reply.data(), decoder ? decoder : DataHome::fieldDecoder());
                                                  if (!call) {
                                                      logUnreadableReply(call.error());
                                                      done(std::nullopt);
                                                      return;
                                                  }
                                                  done(std::move(call).value());
                                              },
                                          .onRefused = [done](const CommandReply &) { done(std::nullopt); },
                                          .onNoReply = [done] { done(std::nullopt); }})));
}

CallMoneyState moneyStateOf(const DrCall &call)
{
    CallMoneyState now;
    now.state = call.state;
    // A call without a payment leaves the payment fields at the defaults of CallMoneyState.
    if (call.payment) {
        now.idpaymentresult = call.payment->idpaymentresult;
        now.paymentState = call.payment->state;
        now.paidCard = int(call.payment->paidCard);
        now.paidVat = int(call.payment->paidVat);
        now.card = int(call.payment->card);
    }
    return now;
}

CallMoneyLookup drCallLookup(ScreenHost &host, FieldDecoder decoder)
{
    return [&host, decoder](int iddrcall, Callback<std::optional<CallMoneyState>> done) {
        QObject *receiver = done.hasReceiver() ? done.receiver() : host.life();
        readDrCall(host, iddrcall,
                   {receiver, [done](std::optional<DrCall> call) {
                        // A failed read stays nullopt instead of becoming a default state, which
                        // would look like a call without a payment.
                        done(call ? std::optional<CallMoneyState>(moneyStateOf(*call)) : std::nullopt);
                    }},
                   decoder);
    };
}

} // namespace tavlin
