/*
 * Takes a payment back in two steps, the gateway first and the server's record after it, one
 * payment at a time. cancel() keeps the caller's callback and options in members while the
 * requests run, onGatewayAnswer() turns the gateway's reply into an outcome or sends the second
 * request, and finish() frees the object and reports. Once the gateway has cancelled, later
 * trouble is reported as cancelledNotStored and never as refused, since the payment no longer
 * stands.
 */
#include "core/payment/payment_cancel.h"

#include "core/desk/held_payments.h"
#include "core/screen_base/reply_road.h"
#include "records/payment/qvr_res_card.h"

#include <QDebug>

namespace tavlin {

namespace {

const QString kCancelledText = QStringLiteral("결제를 취소하였습니다.");

// The common form of the card and the app answer, so both are judged by the same code. A default
// one counts as unreadable.
struct GatewayAnswer
{
    bool readable = false;
    std::string resCd;
    std::string message;
};

template <class Record> GatewayAnswer readAnswer(const QString &content)
{
    const auto record = json::readText(content.toStdString(), Record::fromJson);
    if (!record) {
        qWarning().noquote() << "cannot read the gateway's cancellation answer:"
                             << QString::fromStdString(record.error());
        return {};
    }
    return {true, record->resCd, record->message};
}

} // namespace

// The payment is named by its approval number and date in the org_ keys. The order number, card
// number and period go out as empty strings, with their keys kept.
json::JsonOut cardCancelBody(const PaymentResult &payment)
{
    json::JsonOut body;
    body["phone"] = payment.phoneNo;
    body["apinumber"] = payment.sellerNo;
    body["orderno"] = "";
    body["item"] = payment.item;
    body["cardNumber"] = "";
    body["period"] = "";
    body["amount"] = payment.amount;
    body["vat"] = payment.vat;
    body["installment"] = payment.installment;
    body["org_authno"] = payment.authno;
    body["org_authdate"] = payment.payDate;
    return body;
}

// Approval date and number go out here as well, but under the app gateway's own keys.
json::JsonOut appCancelBody(const PaymentResult &payment)
{
    json::JsonOut body;
    body["phone"] = payment.phoneNo;
    body["apinumber"] = payment.sellerNo;
    body["approvalReqDate"] = payment.payDate;
    body["controlNo"] = payment.authno;
    return body;
}

PaymentCancelLink PaymentCancelLink::through(ServerCommands &commands)
{
    return {[&commands](const QString &path, const json::JsonOut &body, Callback<QvrResult> done) {
                commands.requestToQvrServer(path, body, std::move(done));
            },
            [&commands](int idpaymentresult, ReplyCallback done) {
                commands.registerQvrCardCancelPayment(idpaymentresult, std::move(done));
            }};
}

PaymentCancel::PaymentCancel(PaymentCancelLink link, QObject *parent)
    : QObject(parent), m_link(std::move(link))
{
}

bool PaymentCancel::cancel(const PaymentResult &payment, Callback<Result> done, bool markRecord,
                           RecordStep recordStep)
{
    // Tested before any member is touched: a second call would otherwise replace the callback the
    // running cancellation still has to answer.
    if (m_busy)
        return false;
    // The state is complete before the gateway is called, so an answer that came back within that
    // call would find it ready.
    m_busy = true;
    m_markRecord = markRecord;
    m_recordStep = std::move(recordStep);
    m_done = std::move(done);
    // appPay picks path and body here and the answer's parser later, so the three always match.
    // The payment is captured by copy because the caller's may be gone when the answer arrives.
    m_link.gateway(payment.appPay ? kAppCancelPath : kCardCancelPath,
                   payment.appPay ? appCancelBody(payment) : cardCancelBody(payment),
                   {this, [this, payment](QvrResult answer) { onGatewayAnswer(payment, answer); }});
    return true;
}

void PaymentCancel::onGatewayAnswer(const PaymentResult &payment, const QvrResult &answer)
{
    if (answer.statusCode < 0) {
        if (answer.outcomeUnknown)
            finish(Outcome::unknown, answer.content);
        else
            finish(Outcome::refused, answer.content);
        return;
    }
    // A 200 whose body cannot be read may still be a cancellation done.
    const GatewayAnswer read = payment.appPay ? readAnswer<QvrResAppCancle>(answer.content)
                                              : readAnswer<QvrResCard>(answer.content);
    if (!read.readable) {
        finish(Outcome::unknown, QvrResult::cancelUnknownText());
        return;
    }
    // Only "0000" cancels. Whatever else a gateway answers is no cancellation the app may
    // record; the operator has the hold's ways out (a retry, or what the gateway shows).
    if (read.resCd != "0000") {
        finish(Outcome::refused, QStringLiteral("결제를 취소할 수 없습니다.[%1]")
                                     .arg(QString::fromStdString(read.message)));
        return;
    }
    // A payment the server never stored has no record to mark.
    if (payment.idpaymentresult == 0 || !m_markRecord) {
        // With markRecord false this says cancelled although the server has not been told; that is
        // left to the caller's next request.
        finish(Outcome::cancelled, kCancelledText);
        return;
    }
    // Reached only when a server record is about to be marked. Without a step the write simply
    // follows; a step that returns false ends here, with the gateway's cancellation standing.
    if (m_recordStep && !m_recordStep()) {
        finish(Outcome::cancelledNotStored, kJournalFailedText);
        return;
    }
    m_link.registerCanceled(
        payment.idpaymentresult,
        replyTo(ReplyRoad{
            .receiver = this,
            .onData = [this](const CommandReply &) { finish(Outcome::cancelled, kCancelledText); },
            .onRefused =
                [this](const CommandReply &) {
                    finish(Outcome::cancelledNotStored,
                           QStringLiteral("취소결제 결과를 서버에 저장할 수 없습니다."));
                },
            .onNoReply =
                [this] {
                    finish(Outcome::cancelledNotStored,
                           QStringLiteral("취소결제 결과를 서버로 전송할 수 없습니다."));
                }}));
}

void PaymentCancel::finish(Outcome outcome, const QString &message)
{
    // Everything is reset before done runs, so the callback may start the next cancellation on
    // this same object. Clearing m_done after the call instead would wipe the callback of that new
    // one.
    m_busy = false;
    m_recordStep = {};
    const Callback<Result> done = std::move(m_done);
    m_done = {};
    done(Result{outcome, message});
}

} // namespace tavlin
