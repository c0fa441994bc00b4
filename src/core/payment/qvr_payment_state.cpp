#include "core/payment/qvr_payment_state.h"

#include "common/public.h"
#include "core/payment/call_money.h"
#include "core/desk/held_payments.h"

#include "core/screen_base/reply_road.h"
#include "core/home/data_home.h"
#include "core/screen_base/signed_in.h"

#include <QCryptographicHash>
#include <QDebug>

namespace tavlin {

namespace {

const QString kCopiedText = QStringLiteral("복사하였습니다.");
const QString kClipboardTimer = QStringLiteral("clearClipboard");
// What a refusal on a call changed since the panel showed it did not do.
const QString kCardNotCharged = QStringLiteral("카드를 결제하지 않았습니다");
const QString kNoLinkSent = QStringLiteral("결제 링크를 보내지 않았습니다");

// The clipboard text is compared by hash, so the state never keeps the card number.
QByteArray hashOf(const QString &text)
{
    return QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256);
}

// Every state alive, so a payment left unresolved by one panel can be resolved from another.
QList<QvrPaymentViewState *> &liveStates()
{
    static QList<QvrPaymentViewState *> states;
    return states;
}

} // namespace

QvrPaymentViewState::QvrPaymentViewState(ScreenHost &host, Services services, QvrPaymentArgs args,
                                         QvrPaymentResultFn onResult, QObject *parent)
    : QObject(parent),
      m_services(std::move(services)),
      m_args(std::move(args)),
      m_onResult(std::move(onResult)),
      m_host(new ChildHost(host.screen(), this)),
      m_cancel(PaymentCancelLink::through(m_host->commands()), this),
      m_guard(m_host->timers(), QStringLiteral("payGuard"), m_services.payGuardMs),
      m_holder(DataHome::newPaymentHolder()),
      m_installments(installmentItems())
{
    m_vat = cardVat(m_args.amount, m_args.conf.priceRate);
    m_idsmsconf = smsConfOf(m_host->signedInState().staff.get(), m_args.idbranch);
    WebPayment::Links links;
    links.installment = [this] { return selectedInstallment(); };
    links.registerAppPayment = [this](const PaymentResult &payment, const QString &note) {
        return registerAppPayment(payment, note);
    };
    links.handBack = [this](std::optional<PaymentResult> record, int idpaymweb) {
        if (m_onResult)
            m_onResult(std::move(record), m_savedMemo, idpaymweb);
    };
    links.today = m_services.today;
    m_web = new WebPayment(*m_host,
                           {m_args.idbranch, m_args.idcustomer, m_args.idpayment, m_args.phone, m_args.conf,
                            m_args.amount, m_vat, m_idsmsconf, m_args.iddrcall},
                           m_args.idpaymweb, std::move(links), this);
    connect(m_web, &WebPayment::changed, this, &QvrPaymentViewState::changed);
    liveStates().append(this);
    if (m_args.forCallEditor)
        HeldPayments::editorWorksOn(m_holder);
}

QvrPaymentViewState::~QvrPaymentViewState()
{
    liveStates().removeAll(this);
    // The host screen itself ends: the card number must not outlive us on the clipboard.
    clearClipboardIfOurs();
    // What it still holds is left to the money screens that come next.
    HeldPayments::workerEnded(m_holder);
}

void QvrPaymentViewState::start()
{
    if (m_started)
        return;
    m_started = true;
    // The host's memo is shown at once: a box left empty could be saved over the real memo.
    if (m_args.memo) {
        m_memoText = *m_args.memo;
        m_memoLoaded = true;
        emit memoTextLoaded(m_memoText);
    }
    // Refused or not, the result is the company's state; without a reply the panel stops.
    const Callback<const CommandReply &> read{
        this, [this](const CommandReply &reply) { onGetPaymentCompanyStateReceived(reply); }};
    m_host->commands().getPaymentCompanyState(
        m_args.conf.idpaymcomp,
        replyTo(
            ReplyRoad{.receiver = this, .onData = read, .onRefused = read, .onNoReply = [] {
                          qDebug().noquote()
                              << "onGetPaymentCompanyStateReceived: 통신 상태가 원할하지 않습니다";
                      }}));
}

void QvrPaymentViewState::setPanel(QObject *panel)
{
    connect(panel, &QObject::destroyed, this, [this] {
        m_panelGone = true;
        // Nothing typed stays in memory once the panel is gone.
        m_card = {};
        deleteWhenDone();
    });
}

QString QvrPaymentViewState::amountText() const
{
    return amountLine(amount(), m_vat);
}

bool QvrPaymentViewState::showsInstallments() const
{
    return tavlin::showsInstallments(m_args.conf, m_args.amount, DataHome::installmentMinimum);
}

QString QvrPaymentViewState::selectedInstallment() const
{
    for (const auto &item : m_installments)
        if (item.selected)
            return item.installment;
    return QStringLiteral("00");
}

void QvrPaymentViewState::selectInstallment(int index)
{
    if (index < 0 || index >= int(m_installments.size()))
        return;
    for (int i = 0; i < int(m_installments.size()); ++i)
        m_installments[std::size_t(i)].selected = i == index;
    emit changed();
}

QString QvrPaymentViewState::unresolvedApproval() const
{
    return (m_stage == Stage::cancelFailed || m_stage == Stage::recordUnknown) && m_pendingResult
               ? QString::fromStdString(m_pendingResult->authno)
               : QString();
}

void QvrPaymentViewState::onGetPaymentCompanyStateReceived(const CommandReply &read)
{
    m_companyState = int(read.result());
    if (read.hasData() && read.data().is_object()) {
        json::ObjectReader data(read.data(), "PAYMCMPSTATE");
        const int minimum = data.integer("inst_min");
        if (data.ok())
            DataHome::installmentMinimum = minimum;
        else
            qWarning().noquote() << "PAYMCMPSTATE without a usable inst_min:"
                                 << QString::fromStdString(data.error());
    }
    qDebug().noquote() << "onGetPaymentCompanyStateReceived:" << m_companyState;
    emit changed();

    if (!m_args.memo)
        m_host->commands().getCustomerPrivateMemo(
            m_args.idcustomer,
            replyTo(ReplyRoad{
                .receiver = this,
                .onData =
                    [this](const CommandReply &reply) { onGetCustomerPrivateMemoReceived(reply); },
                .onRefused =
                    [this](const CommandReply &reply) {
                        m_host->alert(QStringLiteral("내부메모 정보를 조회할 수 없습니다.(%1)")
                                          .arg(reply.message()),
                                      {this, [this] { checkOpenWebPayment(); }});
                    },
                .onNoReply =
                    [this] {
                        m_host->alert(
                            QStringLiteral("통신문제로 내부메모 정보를 조회할 수 없습니다."),
                            {this, [this] { checkOpenWebPayment(); }});
                    }}));
    else
        checkOpenWebPayment();
}

void QvrPaymentViewState::checkOpenWebPayment()
{
    if (m_web->idpaymweb() != 0)
        m_web->checkState();
}

void QvrPaymentViewState::onGetCustomerPrivateMemoReceived(const CommandReply &read)
{
    const QString encrypted = read.message().trimmed();
    if (encrypted.isEmpty()) {
        m_memoText.clear();
    } else {
        const auto plain = DataHome::decode(encrypted);
        if (!plain.ok()) {
            // An unreadable memo must not turn into an empty one the operator then saves.
            m_host->alert(
                QStringLiteral("내부메모 정보를 조회할 수 없습니다.(%1)").arg(QStringLiteral("복호화 실패")),
                {this, [this] { checkOpenWebPayment(); }});
            return;
        }
        m_memoText = plain.value();
    }
    m_memoLoaded = true;
    emit memoTextLoaded(m_memoText);
    checkOpenWebPayment();
}

std::optional<CardBox> QvrPaymentViewState::editCardBox(CardBox box, const QString &text)
{
    if (box == CardBox::none)
        return std::nullopt;
    m_card[box] = text;
    const CardEntry typed = m_card;
    const std::optional<CardBox> focus = afterCardBoxEdit(m_card, box);
    // A spread paste rewrites the boxes, the edited one too (cleaned).
    if (m_card.boxes != typed.boxes)
        emit cardEntryChanged();
    return focus;
}

void QvrPaymentViewState::copyCardNumbers()
{
    const QString text = cardCopyText(m_card);
    m_services.clipboard->setText(text);
    m_copiedHash = hashOf(text);
    m_host->notice(kCopiedText);
    m_host->timers().start(kClipboardTimer, kClipboardClearMs, [this] {
        clearClipboardIfOurs();
        deleteWhenDone();
    });
}

void QvrPaymentViewState::clearClipboardIfOurs()
{
    if (!m_copiedHash.isEmpty() && hashOf(m_services.clipboard->text()) == m_copiedHash)
        m_services.clipboard->setText(QString());
    m_copiedHash.clear();
}

void QvrPaymentViewState::onCardPaymentPressed()
{
    // An approval that is neither registered nor cancelled blocks every new payment, here
    // and in any other panel, until it is resolved.
    for (const auto &[holder, held] : DataHome::pendingCardPayments.value()) {
        // Its own payment in flight is the guard's to refuse.
        const bool ownInFlight = holder == m_holder
                                 && (m_stage == Stage::authorising || m_stage == Stage::registering
                                     || m_stage == Stage::cancelling);
        QvrPaymentViewState *owner = holding(holder);
        // A registered payment another screen holds is that screen's to settle.
        if ((held.idpaymentresult != 0 && !owner) || ownInFlight)
            continue;
        const QString what = held.authno.isEmpty()
                                 ? QStringLiteral("결과를 확인할 수 없는 결제")
                                 : QStringLiteral("승인번호 %1의 결제").arg(held.authno);
        if (!owner && HeldPayments::detail(holder).orphan) {
            // Its screen ended, or a restart brought it back: the board settles it.
            m_host->alert(QStringLiteral("%1가 아직 처리되지 않았습니다.\n%2\n호출 목록의 '미처리 결제'에서 먼저 정리하세요.")
                              .arg(what, HeldPayments::nameOf(holder)));
            return;
        }
        if (!owner || (owner->m_stage != Stage::cancelFailed && owner->m_stage != Stage::outcomeUnknown
                       && owner->m_stage != Stage::recordUnknown)) {
            m_host->alert(QStringLiteral("%1가 아직 처리되지 않았습니다.").arg(what));
            return;
        }
        m_host->askYesNo(
            QStringLiteral("%1가 아직 처리되지 않아 새로 결제할 수 없습니다.\n지금 처리하시겠습니까?").arg(what),
            {owner, [owner] { owner->resolve(); }});
        return;
    }
    // The gateway is no server command, so the rights table cannot stop a charge.
    if (!m_host->requireRight(StaffRight::manCall))
        return;
    if (const auto refusal = payRefusal(m_companyState, m_args.conf, amount())) {
        m_host->alert(*refusal);
        return;
    }
    if (m_readingCall || !m_guard.tryBegin())
        return;

    if (const auto problem = checkCardEntry(m_card)) {
        m_guard.end();
        m_host->alert(problem->message);
        emit focusRequested(problem->box);
        return;
    }
    if (m_args.iddrcall == 0) {
        authorise();
        return;
    }
    whenCallAsShown(kCardNotCharged, [this] { authorise(); }, [this] { m_guard.end(); });
}

void QvrPaymentViewState::onDirectPayPressed()
{
    // A link already out is looked up, never sent again.
    if (m_args.iddrcall == 0 || m_web->idpaymweb() != 0) {
        m_web->start();
        return;
    }
    // The link the customer pays charges the call as a card does.
    if (!m_readingCall)
        whenCallAsShown(kNoLinkSent, [this] { m_web->start(); }, [] {});
}

void QvrPaymentViewState::whenCallAsShown(const QString &notDone, std::function<void()> go,
                                          std::function<void()> stopped)
{
    // A saved call is read first: since its screen showed it, another desk or the customer's
    // web payment may have paid it, and no card is charged for it again unseen.
    m_readingCall = true;
    const CallMoney::CallLookup readCall = drCallLookup(*m_host);
    readCall(
        m_args.iddrcall,
        {this, [this, notDone, go, stopped](std::optional<CallMoneyState> now) {
             m_readingCall = false;
             const bool asShown = now && now->payable() && now->idpaymentresult == m_args.idpaymentresult
                                  && now->card == m_args.shownCard;
             if (!m_panelGone && asShown) {
                 go();
                 return;
             }
             stopped();
             if (m_panelGone)
                 return;
             if (!now) {
                 m_host->alert(QStringLiteral("호출 %1을(를) 조회하지 못해 %2. 다시 시도하세요.")
                                   .arg(m_args.iddrcall)
                                   .arg(notDone));
                 return;
             }
             if (now->payable() && now->idpaymentresult != m_args.idpaymentresult) {
                 refuseChargeOverPaymentOnCall(now->idpaymentresult, notDone);
                 return;
             }
             refuseChargeOfChangedCall(*now, notDone);
         }});
}

void QvrPaymentViewState::refuseChargeOfChangedCall(const CallMoneyState &now, const QString &notDone)
{
    QString what;
    if (!now.payable())
        what = QStringLiteral("호출 %1은(는) 결제창을 연 뒤 %2.").arg(m_args.iddrcall).arg(notPayableText(now.state));
    else
        what = QStringLiteral("호출 %1의 카드 금액이 결제창을 연 뒤 %2원에서 %3원으로 바뀌었습니다.")
                   .arg(m_args.iddrcall)
                   .arg(formatNumber(0, double(m_args.shownCard)), formatNumber(0, double(now.card)));
    // The panel goes and the host shows the call as it is now: nothing here can pay it.
    m_host->alert(what + u'\n' + notDone + QStringLiteral(". 호출을 다시 확인하세요."), {this, [this] {
                      if (m_args.callChanged)
                          m_args.callChanged();
                      if (m_onResult)
                          m_onResult(std::nullopt, m_savedMemo, m_web->idpaymweb());
                  }});
}

void QvrPaymentViewState::refuseChargeOverPaymentOnCall(int onCall, const QString &notDone)
{
    namePayment(
        *m_host, onCall,
        {this, [this, notDone](const QString &paymentNow) {
             m_host->alert(QStringLiteral("호출 %1의 결제가 결제창을 연 뒤 다른 곳에서 바뀌었습니다: %2\n"
                                          "%3. 결제창을 닫고 호출을 다시 확인하세요.")
                               .arg(m_args.iddrcall)
                               .arg(paymentNow, notDone));
         }});
}

void QvrPaymentViewState::authorise()
{
    m_attempt = CardAuthRequest::make(m_args.phone, m_args.conf, m_card, amount(), m_vat,
                                      selectedInstallment(), m_services.orderNumber());
    m_recordUnknown = false;
    m_cancelRetried = false;
    // The card may be charged from here on: the payment is held like an approval, and no
    // card is charged that the journal does not know of.
    holdPending();
    if (!HeldPayments::lastWriteOk()) {
        m_attempt.reset();
        clearCard();
        m_host->alert(QStringLiteral("결제 기록 파일에 쓸 수 없어 결제를 진행하지 않았습니다.\n"
                                     "디스크 공간과 폴더 권한을 확인하세요."));
        endPayment();
        return;
    }
    setStage(Stage::authorising);
    m_host->commands().requestToQvrServer(kCardAuthPath, m_attempt->body(),
                                        {this, [this](QvrResult answer) { onPayWithCardReceived(answer); }});
}

void QvrPaymentViewState::onPayWithCardReceived(const QvrResult &answer)
{
    if (!m_attempt)
        return;
    const CardAuthOutcome outcome = readCardAuthAnswer(*m_attempt, answer, m_services.today());
    const QString orderNo = m_attempt->orderNo;
    m_attempt.reset();
    clearCard();
    qDebug().noquote() << "onPayWithCardReceived:" << answer.statusCode << int(outcome.kind);

    switch (outcome.kind) {
    case CardAuthOutcome::Kind::failed:
        m_host->alert(outcome.message);
        endPayment();
        return;
    case CardAuthOutcome::Kind::unknown:
        // The card may have been charged: nothing to cancel by, so no new payment until the
        // operator has looked this order up at the gateway.
        m_unknownOrderNo = orderNo;
        DataHome::holdCardPayment(m_holder, {0, QString(), orderNo, amount()});
        setStage(Stage::outcomeUnknown);
        m_host->alert(QStringLiteral("%1\n(주문번호: %2)").arg(outcome.message, orderNo));
        return;
    case CardAuthOutcome::Kind::approved:
        break;
    }
    m_pendingResult = outcome.payment;
    m_unknownOrderNo = orderNo;
    registerPending();
}

void QvrPaymentViewState::registerPending()
{
    holdPending();
    setStage(Stage::registering);
    m_host->commands().registerQvrCardPaymentResult(
        m_args.idbranch, m_args.idcustomer, *m_pendingResult,
        replyTo(ReplyRoad{.receiver = this,
                          .onData =
                              [this](const CommandReply &reply) {
                                  onRegisterQvrCardPaymentResultReceived(reply);
                              },
                          .onRefused =
                              [this](const CommandReply &reply) {
                                  qDebug().noquote() << "onRegisterQvrCardPaymentResultReceived:"
                                                     << reply.result();
                                  onRegistrationFailed(false);
                              },
                          .onNoReply = [this] { onRegistrationFailed(true); }}));
}

void QvrPaymentViewState::onRegistrationFailed(bool noReply)
{
    // Without a reply the server may have stored it: its record is looked up once refunded.
    m_recordUnknown = noReply;
    setStage(Stage::cancelling);
    m_host->alert(noReply ? QStringLiteral("결제결과를 서버로 전송할 수 없습니다. 결제를 취소합니다.")
                          : QStringLiteral("결제결과를 서버에 저장할 수 없습니다. 결제를 취소합니다."),
                  {this, [this] { cancelPayment(); }});
}

void QvrPaymentViewState::onRegisterQvrCardPaymentResultReceived(const CommandReply &read)
{
    qDebug().noquote() << "onRegisterQvrCardPaymentResultReceived:" << read.result();
    m_pendingResult->idpaymentresult = int(read.result());
    const PaymentResult registered = *m_pendingResult;
    // The host takes the payment (and holds it) before this state lets it go.
    if (m_onResult)
        m_onResult(registered, m_savedMemo, m_web->idpaymweb());
    // The app payment's own amount, when it differs from the panel's.
    if (!m_noteAfterRegistration.isEmpty())
        m_host->alert(std::exchange(m_noteAfterRegistration, QString()));
    if (m_panelGone && !heldElsewhere(registered.idpaymentresult)) {
        // The panel and its call's editor are gone: no call can take it, so it is refunded.
        m_host->alert(QStringLiteral("결제창이 닫힌 뒤 승인된 결제를 취소합니다.\n승인번호: %1")
                                       .arg(QString::fromStdString(registered.authno)));
        cancelPayment();
        return;
    }
    m_pendingResult.reset();
    endPayment();
}

bool QvrPaymentViewState::registerAppPayment(const PaymentResult &payment, const QString &noteAfter)
{
    if (m_stage != Stage::idle)
        return false; // the web payment holds it and says so
    m_pendingResult = payment;
    m_unknownOrderNo.clear();
    m_recordUnknown = false;
    m_cancelRetried = false;
    m_noteAfterRegistration = noteAfter;
    // Charged from here on: held until it is registered or cancelled.
    registerPending();
    return true;
}

void QvrPaymentViewState::cancelPayment()
{
    if (!m_pendingResult)
        return;
    holdPending(held_step::gatewayCancel);
    if (!HeldPayments::lastWriteOk()) {
        setStage(Stage::cancelFailed);
        m_host->alert(QStringLiteral("%1\n승인번호: %2").arg(kJournalFailedText, QString::fromStdString(m_pendingResult->authno)));
        return;
    }
    setStage(Stage::cancelling);
    m_cancel.cancel(*m_pendingResult, {this, [this](PaymentCancel::Result r) { onCancelled(r); }}, true, [this] {
        holdPending(held_step::record);
        return HeldPayments::lastWriteOk();
    });
}

void QvrPaymentViewState::onCancelled(const PaymentCancel::Result &result)
{
    using Outcome = PaymentCancel::Outcome;
    if (result.outcome == Outcome::cancelled || result.outcome == Outcome::cancelledNotStored) {
        // A server record left reading paid is looked up and marked like a lost registration.
        if (result.outcome == Outcome::cancelledNotStored)
            m_recordUnknown = true;
        onGatewayCancelled(result.message);
        return;
    }
    // Still charged, or maybe refunded: the payment stays held and blocks new ones until a
    // cancel goes through or the operator confirms it at the gateway.
    setStage(Stage::cancelFailed);
    const QString authno = QString::fromStdString(m_pendingResult->authno);
    if (m_cancelRetried) {
        // Tried again already (a gateway that cancelled refuses a second cancellation).
        m_host->alert(result.message, {this, [this] { askCancelConfirmed(); }});
        return;
    }
    m_cancelRetried = true;
    m_host->askYesNo(
        QStringLiteral("%1\n승인번호 %2의 결제가 취소되었는지 확인되지 않았습니다.\n결제취소를 다시 시도하시겠습니까?")
            .arg(result.message, authno),
        {this, [this] { retryCancel(); }}, {this, [this] { askCancelConfirmed(); }});
}

void QvrPaymentViewState::askCancelConfirmed()
{
    if (m_stage != Stage::cancelFailed || !m_pendingResult)
        return;
    m_host->askYesNo(QStringLiteral("결제사에서 승인번호 %1의 결제가 취소된 것을 확인하셨습니까?")
                                  .arg(QString::fromStdString(m_pendingResult->authno)),
                              {this, [this] {
                                  if (m_stage != Stage::cancelFailed)
                                      return;
                                  // A record the server keeps of it is marked, as after "0000".
                                  if (m_pendingResult->idpaymentresult != 0)
                                      m_recordUnknown = true;
                                  onGatewayCancelled(QStringLiteral("결제를 취소하였습니다."));
                              }});
}

void QvrPaymentViewState::onGatewayCancelled(const QString &message)
{
    if (m_recordUnknown) {
        lookUpRecord();
        return;
    }
    m_pendingResult.reset();
    m_host->alert(message);
    endPayment();
}

void QvrPaymentViewState::lookUpRecord()
{
    setStage(Stage::cancelling);
    if (m_pendingResult->idpaymentresult != 0) {
        markRecord(m_pendingResult->idpaymentresult);
        return;
    }
    if (m_args.idcustomer == 0) {
        leaveRecordUnknown(QStringLiteral("고객 정보가 없어 서버의 결제기록을 찾을 수 없습니다."));
        return;
    }
    const auto unread = [this] { leaveRecordUnknown(QStringLiteral("서버의 결제기록을 조회할 수 없습니다.")); };
    m_host->commands().getCardPaymentHistoryList(
        m_args.idcustomer,
        replyTo(ReplyRoad{
            .receiver = this,
            .onData = [this](const CommandReply &reply) { onPaymentHistoryReceived(reply); },
            .onRefused = [unread](const CommandReply &) { unread(); },
            .onNoReply = unread}));
}

void QvrPaymentViewState::onPaymentHistoryReceived(const CommandReply &read)
{
    if (!read.data().is_array()) {
        leaveRecordUnknown(QStringLiteral("서버의 결제기록을 조회할 수 없습니다."));
        return;
    }
    const PaymentResult &refunded = *m_pendingResult;
    const std::string &number = refunded.appPay ? refunded.authno2 : refunded.authno;
    int found = 0;
    for (json::Element element : read.data().get_array().value_unsafe()) {
        const auto row = PaymentResult::fromJson(element);
        if (!row.ok() || (refunded.appPay ? row->authno2 : row->authno) != number || row->amount != refunded.amount)
            continue;
        if (row->state == 1)
            found = row->idpaymentresult;
        else
            found = -1; // stored and already marked cancelled
        break;
    }
    if (found == 0) {
        leaveRecordUnknown(QStringLiteral("서버에서 이 결제의 기록을 찾을 수 없습니다."));
        return;
    }
    if (found < 0) {
        m_recordUnknown = false;
        onGatewayCancelled(QStringLiteral("결제를 취소하였습니다."));
        return;
    }
    markRecord(found);
}

void QvrPaymentViewState::markRecord(int idpaymentresult)
{
    m_pendingResult->idpaymentresult = idpaymentresult;
    holdPending(held_step::record);
    if (!HeldPayments::lastWriteOk()) {
        leaveRecordUnknown(kJournalFailedText);
        return;
    }
    const auto notMarked = [this] { leaveRecordUnknown(QStringLiteral("취소결제 결과를 서버에 저장할 수 없습니다.")); };
    m_host->commands().registerQvrCardCancelPayment(
        idpaymentresult,
        replyTo(ReplyRoad{.receiver = this,
                          .onData =
                              [this](const CommandReply &) {
                                  m_recordUnknown = false;
                                  onGatewayCancelled(QStringLiteral("결제를 취소하였습니다."));
                              },
                          .onRefused = [notMarked](const CommandReply &) { notMarked(); },
                          .onNoReply = notMarked}));
}

void QvrPaymentViewState::leaveRecordUnknown(const QString &why)
{
    // Refunded at the gateway; a record reading it paid may remain on the server.
    setStage(Stage::recordUnknown);
    m_host->alert(QStringLiteral("승인번호 %1의 결제는 취소되었습니다.\n%2\n서버의 결제기록을 확인해 주세요.")
                                   .arg(QString::fromStdString(m_pendingResult->authno), why));
}

void QvrPaymentViewState::resolve()
{
    if (m_stage == Stage::cancelFailed) {
        retryCancel();
        return;
    }
    if (m_stage == Stage::recordUnknown) {
        const QString authno = QString::fromStdString(m_pendingResult->authno);
        m_host->askYesNo(
            QStringLiteral("승인번호 %1의 서버 결제기록을 다시 확인하시겠습니까?").arg(authno),
            {this, [this] { lookUpRecord(); }}, {this, [this, authno] {
                m_host->askYesNo(
                    QStringLiteral("서버에 승인번호 %1의 결제기록이 없거나 취소된 것을 확인하셨습니까?").arg(authno),
                    {this, [this] {
                        if (m_stage != Stage::recordUnknown)
                            return;
                        m_recordUnknown = false;
                        onGatewayCancelled(QStringLiteral("결제를 취소하였습니다."));
                    }});
            }});
        return;
    }
    if (m_stage != Stage::outcomeUnknown)
        return;
    m_host->askYesNo(
        QStringLiteral("결제사에서 주문번호 %1의 승인 여부를 확인하셨습니까?\n"
                       "승인되었다면 결제사에서 취소한 후 다시 결제하세요.")
            .arg(m_unknownOrderNo),
        {this, [this] { confirmUnknownOutcome(); }});
}

void QvrPaymentViewState::retryCancel()
{
    if (m_stage == Stage::cancelFailed)
        cancelPayment();
}

void QvrPaymentViewState::confirmUnknownOutcome()
{
    if (m_stage != Stage::outcomeUnknown)
        return;
    m_unknownOrderNo.clear();
    endPayment();
}

bool QvrPaymentViewState::heldElsewhere(int idpaymentresult) const
{
    for (const auto &[holder, held] : DataHome::pendingCardPayments.value())
        if (holder != m_holder && held.idpaymentresult == idpaymentresult)
            return true;
    return false;
}

QvrPaymentViewState *QvrPaymentViewState::holding(quint64 holder)
{
    for (QvrPaymentViewState *state : liveStates())
        if (state->m_holder == holder)
            return state;
    return nullptr;
}

void QvrPaymentViewState::copyMemoSelection(int start, int end)
{
    if (start < 0 || end < 0 || end < start || end > m_memoText.size())
        return;
    m_services.clipboard->setText(m_memoText.mid(start, end - start));
    m_host->notice(kCopiedText);
}

void QvrPaymentViewState::updateCustomerPrivateMemoSelected()
{
    if (!m_memoLoaded) {
        m_host->alert(QStringLiteral("내부메모를 불러오지 못하여 저장할 수 없습니다."));
        return;
    }
    const QString text = m_memoText.trimmed();
    QString encoded;
    if (!text.isEmpty()) {
        encoded = DataHome::encode(text);
        // Without a usable key the memo would be wiped on the server.
        if (encoded.isEmpty()) {
            m_host->alert(QStringLiteral("저장할 수 없습니다.(암호화 설정 오류)"));
            return;
        }
    }
    m_host->commands().updateCustomerPrivateMemo(
        m_args.idcustomer, encoded,
        replyTo(ReplyRoad{
            .receiver = this,
            .onData =
                [this, text](const CommandReply &) {
                    m_savedMemo = text;
                    m_host->notice(QStringLiteral("저장하였습니다."));
                },
            .onRefused =
                [this](const CommandReply &reply) {
                    m_host->alert(QStringLiteral("저장할 수 없습니다.(%1)").arg(reply.message()));
                },
            .onNoReply =
                [this] { m_host->alert(QStringLiteral("통신문제로 저장할 수 없습니다.")); }}));
}

void QvrPaymentViewState::holdPending(const QString &step)
{
    // Named with its call from the start, so a restart shows it by its call and looks it up.
    HeldPayments::describe(m_holder, HeldDetail::of(m_args.iddrcall, m_args.idpayment, step));
    DataHome::holdCardPayment(m_holder, {m_pendingResult ? m_pendingResult->idpaymentresult : 0,
                                         m_pendingResult ? QString::fromStdString(m_pendingResult->authno) : QString(),
                                         m_attempt ? m_attempt->orderNo : m_unknownOrderNo, amount()});
}

void QvrPaymentViewState::clearCard()
{
    m_card = {};
    emit cardEntryChanged();
}

void QvrPaymentViewState::setStage(Stage stage)
{
    m_stage = stage;
    emit changed();
}

void QvrPaymentViewState::endPayment()
{
    m_guard.end();
    DataHome::releaseCardPayment(m_holder);
    setStage(Stage::idle);
    deleteWhenDone();
}

void QvrPaymentViewState::deleteWhenDone()
{
    if (m_panelGone && m_stage == Stage::idle && !m_host->timers().isActive(kClipboardTimer))
        deleteLater();
}

} // namespace tavlin
