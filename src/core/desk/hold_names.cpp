/*
 * Turns payments and holds into the text an operator reads, and finds who holds a payment.
 * namePayment and nameHold answer at once when there is nothing to read, otherwise they request
 * the payment record and answer from its reply handlers. nameHold may also store what it read in
 * DataHome::pendingCardPayments, the shared map heldPaymentHolder searches, so naming a hold can
 * change it.
 */
#include "core/desk/hold_names.h"

#include "core/desk/held_payments.h"
#include "core/screen_base/command_reply.h"
#include "core/screen_base/reply_road.h"
#include "core/screen_base/screen_host.h"

namespace tavlin {

QString approvalOf(const PaymentResult &p)
{
    // authno2 wins only when appPay is set and it is not empty; an app payment without one falls
    // back to authno, which may be empty too.
    return QString::fromStdString(p.appPay && !p.authno2.empty() ? p.authno2 : p.authno);
}

DataHome::PendingCardPayment heldOf(const PaymentResult &p)
{
    return {p.idpaymentresult, approvalOf(p), {}, int(p.amount)};
}

// "승인번호 X (결제번호: N)": how a held payment is named to the operator.
QString paymentName(const PaymentResult &p)
{
    const QString approval = approvalOf(p);
    if (approval.isEmpty())
        return QStringLiteral("결제번호: %1").arg(p.idpaymentresult);
    return QStringLiteral("승인번호 %1 (결제번호: %2)").arg(approval).arg(p.idpaymentresult);
}

std::optional<quint64> heldPaymentHolder(int iddrcall, int idpaymentresult, quint64 except)
{
    for (const auto &[holder, held] : DataHome::pendingCardPayments.value()) {
        // A zero id matches nothing, otherwise all holds without a call would count as the same
        // one. With (0, 7, 3), holder 3 is skipped and the first other holder of payment 7 is
        // returned.
        if (holder != except && ((iddrcall != 0 && HeldPayments::detail(holder).iddrcall == iddrcall)
                                 || (idpaymentresult != 0 && held.idpaymentresult == idpaymentresult)))
            return holder;
    }
    return std::nullopt;
}

void namePayment(ScreenHost &host, int idpaymentresult, Callback<QString> named)
{
    if (idpaymentresult == 0) {
        named(QStringLiteral("적용된 결제 없음"));
        return;
    }
    QObject *receiver = named.hasReceiver() ? named.receiver() : host.life();
    const QString byId = QStringLiteral("결제번호: %1").arg(idpaymentresult);
    host.commands().getPaymentResult(
        idpaymentresult,
        replyTo(ReplyRoad{.receiver = receiver,
                          .onData =
                              [named, byId](const CommandReply &reply) {
                                  // Data that does not parse is treated like a refusal: the caller
                                  // still gets the id text.
                                  const auto read = PaymentResult::fromJson(reply.data());
                                  named(read ? paymentName(*read) : byId);
                              },
                          .onRefused = [named, byId](const CommandReply &) { named(byId); },
                          .onNoReply = [named, byId] { named(byId); }}));
}

void nameHold(ScreenHost &host, quint64 holder, Callback<QString> named)
{
    const auto &held = DataHome::pendingCardPayments.value();
    const auto it = held.find(holder);
    // Without a hold or a payment id there is no record to ask for, and a known approval number
    // makes the read unnecessary.
    if (it == held.end() || it->second.idpaymentresult == 0 || !it->second.authno.isEmpty()) {
        named(HeldPayments::nameOf(holder));
        return;
    }
    // Settled meanwhile, it is still named as it was held.
    const JournalEntry before{it->second, HeldPayments::detail(holder)};
    const auto asItStands = [named, before] { named(HeldPayments::nameOf(before)); };
    QObject *receiver = named.hasReceiver() ? named.receiver() : host.life();
    host.commands().getPaymentResult(
        before.payment.idpaymentresult,
        replyTo(ReplyRoad{.receiver = receiver,
                          .onData =
                              [holder, named, before, asItStands](const CommandReply &reply) {
                                  const auto read = PaymentResult::fromJson(reply.data());
                                  if (!read) {
                                      asItStands();
                                      return;
                                  }
                                  // Looked up again because the hold may have changed while the
                                  // request was out. Only a hold of the same payment, still
                                  // without an approval number, is updated: if 7 was read but the
                                  // holder is settled or now holds 9, writing would revive or
                                  // overwrite a hold.
                                  const auto &now = DataHome::pendingCardPayments.value();
                                  const auto still = now.find(holder);
                                  if (still != now.end() && still->second.idpaymentresult == read->idpaymentresult
                                      && still->second.authno.isEmpty())
                                      DataHome::holdCardPayment(holder, heldOf(*read));
                                  named(HeldPayments::nameOf(JournalEntry{heldOf(*read), before.detail}));
                              },
                          .onRefused = [asItStands](const CommandReply &) { asItStands(); },
                          .onNoReply = asItStands}));
}

} // namespace tavlin
