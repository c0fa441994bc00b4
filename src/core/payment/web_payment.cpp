/*
 * Drives a payment the customer makes from an SMS link, from opening the web payment on the server
 * to handing its result back. start() opens it and texts the link, or looks up one that is already
 * open; checkState() then reads its state and decides what follows. A finished payment goes to the
 * owner through m_links.handBack, while one made in the payment app is queried after a delay and
 * offered to m_links.registerAppPayment. m_idpaymweb ties the steps together: 0 means no web
 * payment is open, and it is cleared only when the server confirms a cancellation or reports state
 * 0.
 */
#include "core/payment/web_payment.h"

#include "common/public.h"
#include "core/screen_base/command_reply.h"
#include "core/home/data_home.h"
#include "core/desk/held_payments.h"
#include "core/screen_base/reply_road.h"
#include "records/call/dr_call.h"

#include <QDebug>

#include <algorithm>
#include <charconv>
#include <utility>

namespace tavlin {

namespace {

const QString kAppQueryTimer = QStringLiteral("appPaymentQuery");

QString fromStd(const std::string &text)
{
    return QString::fromStdString(text);
}

// The answer's amount when it is a whole number of won.
std::optional<long long> wholeAmount(const std::string &text)
{
    long long value = 0;
    const auto *end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

} // namespace

// No staff or an unknown branch gives 0, the same value as a branch without an SMS setting, so
// callers handle a single "not available" case.
int smsConfOf(const Staff *staff, int idbranch)
{
    if (!staff)
        return 0;
    const BranchInfoPtr branch = staff->findBranch(idbranch);
    return branch ? branch->idsmsconf : 0;
}

QString directPayButtonText(int idsmsconf)
{
    return idsmsconf == 0 ? QStringLiteral("설정필요 / ") + kDirectPayText : kDirectPayText;
}

QString webPaymentLink(const QString &serverRoot, int idpaymweb)
{
    return QStringLiteral("https://") + serverRoot + QStringLiteral("/webpay/?no=") + QString::number(idpaymweb);
}

QString webPaymentSms(const QString &link)
{
    return QStringLiteral("[결제안내]\n") + link;
}

// A state outside 0 to 4 has no line; onGetWebPaymentInfoReceived uses that to recognise a state
// it must not act on.
std::optional<QString> webPaymentStatusLine(int state)
{
    switch (state) {
    case 0: return QStringLiteral("취소된 결제입니다.");
    case 1: return QStringLiteral("고객 미확인 상태입니다.");
    case 2: return QStringLiteral("결제정보를 확인하였습니다.");
    case 3: return QStringLiteral("결제앱을 실행하였습니다.");
    case 4: return QStringLiteral("결제완료 하였습니다.");
    default: return std::nullopt;
    }
}

std::optional<WebPaymentInfo> readWebPaymentInfo(const CommandReply &read)
{
    if (!read.data().is_object())
        return std::nullopt;
    json::ObjectReader data(read.data(), "WEBPAYMGET");
    WebPaymentInfo info;
    // The state is the one field the answer cannot do without. If it is unreadable, the caller
    // gets nothing instead of a default 0, which would read as cancelled.
    info.state = data.integer("state");
    if (!data.ok()) {
        qWarning().noquote() << "WEBPAYMGET:" << fromStd(data.error());
        return std::nullopt;
    }
    info.shopTransactionId = data.textOrEmpty("shopTransactionId");
    if (const auto record = data.optionalObject("paymentresult"))
        info.record = PaymentResult::fromJson(*record);
    // A fault in the later fields is only logged: the state is already known, so the caller can
    // still act on it.
    if (!data.ok())
        qWarning().noquote() << "WEBPAYMGET:" << fromStd(data.error());
    return info;
}

// Builds the record to register from two sources: the approval numbers, issuer and date come from
// the answer, while the amount, VAT, installment, phone and seller come from the call's own terms.
// The amount the customer really paid is therefore not in the record; appAmountMismatch reports a
// difference separately.
PaymentResult appPaymentRecord(const QvrResApp &answer, const AppPaymentTerms &terms, const QDate &today)
{
    PaymentResult p;
    // 0 because the server has not given the record an id yet.
    p.idpaymentresult = 0;
    p.idpaymcomp = terms.conf.idpaymcomp;
    p.state = 1;
    p.appPay = true;
    p.issuerCode = answer.issuerCode;
    p.phoneNo = terms.phone.toStdString();
    p.sellerNo = terms.conf.sellerNo;
    p.item = std::string(DrCall::callTypeToString(terms.conf.callType));
    p.authno = answer.controlNo;
    p.authno2 = answer.authNo;
    const std::string date = answer.payDate();
    // An answer without a date is booked under today's date, in the form 20240131.
    p.payDate = date.empty() ? today.toString(QStringLiteral("yyyyMMdd")).toStdString() : date;
    p.amount = terms.amount;
    p.vat = terms.vat;
    p.installment = terms.installment.toStdString();
    return p;
}

std::optional<QString> appAmountMismatch(const QvrResApp &answer, int amount)
{
    const auto paid = wholeAmount(answer.amount);
    // An unreadable amount counts as no mismatch. With 11000 on the panel, an answer of "10000"
    // gives the warning, while "11000" or "10,000" gives none.
    if (!paid || *paid == amount)
        return std::nullopt;
    return QStringLiteral("고객 결제금액(%1원)이 결제창 금액(%2원)과 다릅니다.\n결제내역을 확인하세요.")
        .arg(formatNumber(0, double(*paid)), formatNumber(0, double(amount)));
}

// The holder key is drawn once per object, so a payment held in one check can be released under
// the same key in a later one.
WebPayment::WebPayment(ScreenHost &host, Call call, int idpaymweb, Links links, QObject *parent)
    : QObject(parent), m_host(host), m_call(std::move(call)), m_links(std::move(links)), m_idpaymweb(idpaymweb),
      m_holder(DataHome::newPaymentHolder())
{
}

WebPayment::~WebPayment()
{
    // A customer's payment not registered yet stays held for the money screens that come next.
    HeldPayments::workerEnded(m_holder);
}

// The wording follows leaveWithoutWaiting(): a call that already has a payment just closes, while
// one without is taken in unpaid.
QString WebPayment::leaveButtonText() const
{
    return m_call.idpayment != 0 ? QStringLiteral("닫기") : QStringLiteral("대기없이 접수");
}

void WebPayment::start()
{
    // Without an SMS setting nothing is done at all, not even the lookup of a web payment that is
    // already open.
    if (m_call.idsmsconf == 0)
        return;
    // An open web payment is looked up, never opened a second time: its link went out.
    if (m_idpaymweb != 0) {
        checkState();
        return;
    }
    // Data and refusal share one handler, since onRegisterWebPaymentReceived tells them apart by
    // the result itself.
    const auto read = [this](const CommandReply &reply) { onRegisterWebPaymentReceived(reply); };
    m_host.commands().registerWebPayment(
        m_call.idbranch, m_call.idcustomer, m_call.idpayment, m_call.conf.callType,
        m_call.baseAmount, m_call.vat,
        replyTo(ReplyRoad{.receiver = this, .onData = read, .onRefused = read, .onNoReply = [this] {
                              qDebug().noquote() << "onRegisterWebPaymentReceived:" << 0;
                              m_host.alert(
                                  QStringLiteral("통신문제로 웹결제를 시작할 수 없습니다."));
                          }}));
}

// A refusal, or an id of 0, starts nothing.
void WebPayment::onRegisterWebPaymentReceived(const CommandReply &read)
{
    qDebug().noquote() << "onRegisterWebPaymentReceived:" << read.result();
    if (read.result() <= 0) {
        m_host.alert(QStringLiteral("웹결제를 시작할 수 없습니다.(%1)").arg(read.message()));
        return;
    }
    // The id is kept before the SMS goes out: the link is built from it, and cancelQuietly() needs
    // it if sending fails.
    m_idpaymweb = int(read.result());
    emit changed();
    m_host.commands().sendSms(
        m_call.idbranch, m_call.phone,
        webPaymentSms(webPaymentLink(DataHome::serverRoot(), m_idpaymweb)),
        replyTo(ReplyRoad{
            .receiver = this,
            .onData =
                [this](const CommandReply &sms) {
                    qDebug().noquote() << "onSendSmsReceived:" << sms.result();
                    // Waiting begins only once the SMS was accepted; until then the state stays as
                    // it was before the link was sent.
                    setWaiting(true);
                },
            .onRefused =
                [this](const CommandReply &sms) {
                    qDebug().noquote() << "onSendSmsReceived:" << sms.result();
                    smsNotSent(QStringLiteral("SMS를 발송할 수 없습니다.(%1, %2)")
                                   .arg(sms.result())
                                   .arg(sms.message()));
                },
            .onNoReply =
                [this] {
                    qDebug().noquote() << "onSendSmsReceived:" << 0;
                    smsNotSent(QStringLiteral("통신문제로 SMS를 발송할 수 없습니다."));
                }}));
}

// The link never reached the customer: the web payment is withdrawn.
void WebPayment::smsNotSent(const QString &why)
{
    m_host.alert(why, {this, [this] { cancelQuietly(); }});
}

// Tells the operator nothing, as the failed SMS was already reported; outcomes are only logged.
// The id is dropped only on confirmation. After a refusal or a lost reply it stays, so the next
// start() looks the web payment up instead of opening another.
void WebPayment::cancelQuietly()
{
    m_host.commands().cancelWebPayment(
        m_idpaymweb, m_call.idpayment,
        replyTo(ReplyRoad{
            .receiver = this,
            .onData =
                [this](const CommandReply &read) {
                    qDebug().noquote() << "cancelWebPayment:" << QString::number(read.result());
                    m_idpaymweb = 0;
                    emit changed();
                },
            .onRefused =
                [](const CommandReply &read) {
                    qDebug().noquote() << "cancelWebPayment:" << QString::number(read.result());
                },
            .onNoReply =
                [] { qDebug().noquote() << "cancelWebPayment:" << QStringLiteral("no reply"); }}));
}

void WebPayment::checkState()
{
    if (m_idpaymweb == 0)
        return;
    m_host.commands().getWebPaymentInfo(
        m_idpaymweb,
        replyTo(ReplyRoad{
            .receiver = this,
            .onData = [this](const CommandReply &read) { onGetWebPaymentInfoReceived(read); },
            .onRefused =
                [this](const CommandReply &read) {
                    m_host.alert(
                        QStringLiteral("웹결제를 확인할 수 없습니다.(%1)").arg(read.message()));
                },
            .onNoReply =
                [this] { m_host.alert(QStringLiteral("통신상태가 원할하지 않습니다")); }}));
}

// Sorts the answer by state. 0 drops the id, 1 and 2 just keep waiting with a new message, 3
// queries the payment app, and 4 hands the record back if there is one. State 4 without a record
// also only waits, so the operator can check again.
void WebPayment::onGetWebPaymentInfoReceived(const CommandReply &read)
{
    // An answer without a readable state changes nothing: it is never taken as cancelled.
    const std::optional<WebPaymentInfo> info = readWebPaymentInfo(read);
    if (!info) {
        m_host.alert(QStringLiteral("웹결제 상태를 확인할 수 없습니다.(응답 오류)"));
        return;
    }
    const int state = info->state;
    const std::string &key = info->shopTransactionId;
    const auto &record = info->record;
    qDebug().noquote() << "onGetWebPaymentInfoReceived, state:" << state;
    const auto line = webPaymentStatusLine(state);
    // For a state such as 7 the id, the waiting flag and the last message all stay as they are;
    // only a redraw is asked for.
    if (!line) {
        emit changed();
        return;
    }
    m_waitMessage = *line;
    if (state == 0) {
        // The waiting flag is left alone here, so the cancelled message stays up; withdraw() then
        // sees the id of 0 and brings the panel back without asking the server.
        m_idpaymweb = 0;
        emit changed();
        return;
    }
    setWaiting(true);
    if (state == 3) {
        if (key.empty()) {
            m_host.alert(QStringLiteral("결제앱의 거래번호가 없어 결제결과를 조회할 수 없습니다."));
            return;
        }
        // Copied into the timer's callback by value, since the answer it came from is gone by the
        // time the timer fires.
        const QString paymKey = fromStd(key);
        m_host.timers().start(kAppQueryTimer, kAppQueryMs, [this, paymKey] { queryAppPayment(paymKey); });
        return;
    }
    if (state == 4 && record) {
        // Two layers: the optional says whether the answer had a record, and the value inside says
        // whether that record could be read.
        auto payment = *record;
        if (!payment) {
            qWarning().noquote() << "WEBPAYMGET paymentresult:" << fromStd(payment.error());
            m_host.alert(QStringLiteral("웹결제의 결제정보를 읽을 수 없습니다."));
            return;
        }
        // A record no longer in force (refunded meanwhile) must not pay the call.
        if (payment->state != 1) {
            m_host.alert(QStringLiteral("취소된 결제입니다.(승인번호 %1)").arg(fromStd(payment->authno)));
            return;
        }
        if (m_links.handBack)
            m_links.handBack(std::move(payment).value(), m_idpaymweb);
    }
}

// A refusal is only logged, while a lost reply is shown to the operator. Neither changes the
// state, so a later checkState() can start the query again.
void WebPayment::queryAppPayment(const QString &paymKey)
{
    m_host.commands().getAppPaymentResult(
        m_call.conf.idpaymcomp, paymKey,
        replyTo(ReplyRoad{
            .receiver = this,
            .onData = [this](const CommandReply &read) { onCheckAppPaymentResultReceived(read); },
            .onRefused =
                [](const CommandReply &read) {
                    qDebug().noquote()
                        << "onCheckAppPaymentResultReceived:" << read.result() << read.message();
                },
            .onNoReply = [this] { appPaymentUnread("no reply"); }}));
}

void WebPayment::appPaymentUnread(const std::string &why)
{
    qWarning().noquote() << "APPPAYMRES:" << fromStd(why);
    m_host.alert(QStringLiteral("결제결과를 조회하지 못하였습니다."));
}

// Takes a successful app payment through three gates: not already taken, accepted by
// registerAppPayment, and otherwise held. A payment that could not start registering stays out of
// m_taken, so the next check offers it again.
void WebPayment::onCheckAppPaymentResultReceived(const CommandReply &read)
{
    const auto answer = QvrResApp::fromJson(read.data());
    if (!answer) {
        appPaymentUnread(answer.error());
        return;
    }
    qDebug().noquote() << fromStd(answer->toString());
    if (!answer->isSuccess()) {
        // A failure whose message contains this text is passed over silently; other failures are
        // shown.
        if (!fromStd(answer->message).contains(QStringLiteral("잘못된 결과 리턴")))
            m_host.alert(QStringLiteral("결제를 실패하였습니다.[%1]").arg(fromStd(answer->message)));
        return;
    }
    // The server may still report state 3 after a payment was taken here, so a repeated check
    // could return the same control number; registering it again would book one payment twice.
    if (m_taken.count(answer->controlNo) != 0) {
        m_host.alert(QStringLiteral("이미 처리된 앱결제입니다.(승인번호 %1)").arg(fromStd(answer->controlNo)));
        return;
    }
    // The total is base plus VAT: 10000 and 1000 give 11000, which is both the recorded amount and
    // the one compared with the answer. Without an installment link "00" is used.
    const AppPaymentTerms terms{m_call.conf, m_call.phone, m_call.baseAmount + m_call.vat, m_call.vat,
                                m_links.installment ? m_links.installment() : QStringLiteral("00")};
    const PaymentResult payment = appPaymentRecord(*answer, terms, m_links.today());
    if (!m_links.registerAppPayment)
        return;
    // Taken only once its registration has started: a refused one is checked again later.
    if (m_links.registerAppPayment(payment, appAmountMismatch(*answer, terms.amount).value_or(QString()))) {
        m_taken.insert(answer->controlNo);
        // Releases only a hold set by an earlier refused attempt, and clears the flag in the same
        // step so it is not released twice.
        if (std::exchange(m_held, false))
            DataHome::releaseCardPayment(m_holder);
        emit changed();
        return;
    }
    // The customer paid: until it is registered it is held under its approval number, with
    // its call.
    const QString approval = fromStd(payment.authno2.empty() ? payment.authno : payment.authno2);
    m_held = true;
    HeldPayments::describe(m_holder, HeldDetail::of(m_call.iddrcall, m_call.idpayment));
    DataHome::holdCardPayment(m_holder, {0, approval, {}, int(payment.amount)});
    m_host.alert(QStringLiteral("다른 결제가 진행 중이어서 고객의 앱결제(승인번호 %1)를 등록하지 못했습니다.\n"
                                "진행 중인 결제를 마친 후 결제상태조회를 다시 눌러 주세요.")
                     .arg(approval));
    emit changed();
}

// Waiting ends only when the server confirms the cancellation. After a refusal or a lost reply the
// id and the waiting state stay, because the customer may still pay through the link.
void WebPayment::withdraw()
{
    // Cancelled meanwhile: nothing is left to withdraw, the panel comes back.
    if (m_idpaymweb == 0) {
        setWaiting(false);
        return;
    }
    m_host.askYesNo(
        QStringLiteral("고객께서 결제진행 중일 수 있습니다.\n그래도 취소하시겠습니까?"),
        {this, [this] {
             m_host.commands().cancelWebPayment(
                 m_idpaymweb, m_call.idpayment,
                 replyTo(ReplyRoad{
                     .receiver = this,
                     .onData =
                         [this](const CommandReply &) {
                             m_idpaymweb = 0;
                             setWaiting(false);
                         },
                     .onRefused =
                         [this](const CommandReply &read) {
                             m_host.alert(
                                 QStringLiteral("취소하지 못하였습다.(%1)").arg(read.message()));
                         },
                     .onNoReply =
                         [this] {
                             m_host.alert(QStringLiteral("취소하지 못하였습다.(통신상태)"));
                         }}));
         }});
}

// Leaves the web payment open: handBack gets no payment but does get the id, so the owner can
// follow it up later. The question is asked only for a call without a payment, the case where it
// could end up taken in as unpaid.
void WebPayment::leaveWithoutWaiting()
{
    const auto leave = [this] {
        if (m_links.handBack)
            m_links.handBack(std::nullopt, m_idpaymweb);
    };
    if (m_call.idpayment != 0) {
        leave();
        return;
    }
    m_host.askYesNo(QStringLiteral("우선 접수후 결제여부를 확인할 수 있습니다.\n"
                                   "단, 미결제접수로 처리될 수도 있으니 유의하시기 바랍니다.\n"
                                   "그래도 미대기로 진행하시겠습니까?"),
                    {this, leave});
}

// Signals a redraw even when the flag does not change. Callers set the message or the id first, so
// that one signal covers those changes too.
void WebPayment::setWaiting(bool waiting)
{
    m_waiting = waiting;
    emit changed();
}

} // namespace tavlin
