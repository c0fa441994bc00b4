// A new call's registration and the desk's record of it: kept from before the sending, so a
// lost reply, a closed tab or a crash leaves it unknown rather than forgotten, and looked up
// before this call, or the same call from any other tab, is sent again.
#include "core/editor/call_view_controller.h"

#include "core/desk/registration_look_up.h"
#include "core/home/data_home.h"
#include "core/desk/held_payments.h"
#include "core/screen_base/screen_host.h"

namespace tavlin::call_editor {

namespace {

using Kind = RegistrationTold::Kind;

const QString kWhat = QStringLiteral("접수");
const QString kWithoutPaymentLine = QStringLiteral("\n다시 접수하면 보류된 카드 결제 없이 접수합니다.");

// The tab cannot go as it stands (`stop`, the card rule's words): what must change first, the
// look having told it not stored (`notStored`) or not told. Its approval waiting at the desk,
// where it waits comes first: no card can complete the payment meanwhile.
QString mustChangeFirstText(bool notStored, const QString &stop, bool paymentAtDesk)
{
    const QString told = notStored ? QStringLiteral("[접수] 접수되지 않았습니다.\n")
                                   : QStringLiteral("[접수] 다시 확인했지만 접수 여부를 알 수 없습니다. 이 호출이 이미 "
                                                    "호출 목록에 있을 수 있습니다.\n");
    const QString lookAgain = notStored ? QString() : QStringLiteral(" 접수를 누르면 접수 여부를 다시 확인합니다.");
    if (paymentAtDesk)
        return told + approvalAtDeskLines() + QStringLiteral("그 결제 없이 다시 접수하려면 먼저 결제 방법을 바꾸세요.")
               + lookAgain;
    return told + stop + QStringLiteral("\n결제 없이 다시 접수하려면 먼저 결제 방법을 바꾸세요.") + lookAgain;
}

} // namespace

bool DrCallViewController::leftPaymentToDesk() const
{
    const UnknownRegistration *entry = UnknownRegistrations::find(m_unknownKey);
    return entry && entry->sent.payment && entry->sent.payment->idpaymentresult != 0 && !isPaid();
}

bool DrCallViewController::registrationUnknown() const
{
    const UnknownRegistration *entry = UnknownRegistrations::find(m_unknownKey);
    return entry && !entry->inFlight;
}

bool DrCallViewController::sendingOverUnknown() const
{
    return m_sendingOver != 0 && m_sendingOver == m_unknownKey && registrationUnknown() && !m_requestPending
           && !m_saved && !m_cancel->busy();
}

bool DrCallViewController::sentOverStillStands(std::optional<DrCall> sentBefore)
{
    const bool ownStands = m_sendingOver == 0 || UnknownRegistrations::find(m_sendingOver);
    if (ownStands && sentOverStands(m_host, kWhat, m_sentOverOthers))
        return true;
    m_requestPending = false;
    m_sentCall = std::move(sentBefore);
    m_sentOverOthers.clear();
    if (!followedToldWhileSending())
        emit changed();
    return false;
}

bool DrCallViewController::followedToldWhileSending()
{
    if (m_sendingOver == 0 || UnknownRegistrations::find(m_sendingOver))
        return false;
    const quint64 own = std::exchange(m_sendingOver, 0);
    const std::optional<RegistrationTold> told = std::exchange(m_toldWhileSending, std::nullopt);
    // Found stored, the tab's own alert says so as it closes.
    if (!told || told->kind != Kind::stored)
        m_host.alert(toldWhileAskedText(kWhat, QStringLiteral("%1 탭의 호출").arg(m_title), QStringLiteral("보내지 않았습니다.")));
    if (told)
        onRegistrationToldElsewhere(own, *told);
    else
        emit changed();
    return true;
}

void DrCallViewController::keepRegistration()
{
    // A new registration of this tab goes out only once its last one was told, or on the
    // operator's 네 over it: that one ends now that the send it was kept for is out, after
    // this one is kept (a crash between leaves both, never neither).
    const quint64 over = std::exchange(m_unknownKey, 0);
    m_sendingOver = 0;
    m_toldWhileSending.reset();
    const SentOver others = std::exchange(m_sentOverOthers, {});
    UnknownRegistration entry;
    entry.sent = *m_sentCall;
    entry.before = m_listedBefore;
    entry.clocks = m_sentClocks;
    entry.inFlight = true;
    entry.keptBy = m_holder;
    m_unknownKey = UnknownRegistrations::keep(std::move(entry));
    m_unknownSentAt = m_host.now();
    if (over != 0)
        UnknownRegistrations::end(over, {Kind::operatorsWord});
    endSentOver(others);
}

void DrCallViewController::forgetRegistration(const RegistrationTold &told)
{
    if (const quint64 key = std::exchange(m_unknownKey, 0))
        UnknownRegistrations::end(key, told);
}

void DrCallViewController::sendRegistrationGated(DrCall call)
{
    m_sentOverOthers.clear();
    // The operator's 네 already answered for this tab's own entry, the only one it may be.
    const auto may = UnknownRegistrations::mayBe(call);
    const bool overOwnAlone = sendingOverUnknown() && may.size() == 1 && may.front().key == m_unknownKey;
    m_requestPending = true;
    const auto done = [this] { m_requestPending = false; };
    const Callback<> stays{this, [this, done] {
                               done();
                               // Its own entry told while the look went on: followed now.
                               if (!followedToldWhileSending())
                                   emit changed();
                           }};
    if (overOwnAlone) {
        // An order found for another sending of the trip is asked about all the same.
        askAboutOrdersFound(m_host, this, call, kWhat, {this, [this, done, call] {
                                                             done();
                                                             if (!m_disposed)
                                                                 writeSave(call);
                                                         }},
                            stays);
        return;
    }
    // A new call is never the very sending of an entry (its own tab looks that up itself): what
    // the look finds never refuses it, at most the operator is asked.
    lookBeforeSending(m_host, this, call, kWhat,
                      {.send = {this,
                                [this, done, call](const SentOver &over) {
                                    done();
                                    if (m_disposed)
                                        return;
                                    m_sentOverOthers = over;
                                    writeSave(call);
                                }},
                       .stays = stays});
}

void DrCallViewController::lookUpRegistration(bool pressed)
{
    if (!UnknownRegistrations::find(m_unknownKey))
        return;
    m_requestPending = true;
    emit changed();
    tavlin::lookUpRegistration(m_host, this, m_unknownKey, {this, [this, pressed](const RegistrationTold &told) {
                                                                 if (!m_disposed)
                                                                     onRegistrationTold(told, pressed);
                                                             }});
}

void DrCallViewController::onRegistrationTold(const RegistrationTold &told, bool pressed)
{
    m_requestPending = false;
    // Another look told first: the tab says so as it follows, as it would have at once.
    if (told.toldElsewhere) {
        onRegistrationToldElsewhere(m_unknownKey, told);
        return;
    }
    const bool paidHere = isPaid() && m_unresolved == Unresolved::saveUnknown;
    switch (told.kind) {
    case Kind::stored:
        m_unknownKey = 0;
        onSavedCallLookedUp(told.iddrcall, true);
        return;
    case Kind::notStored:
        m_unknownKey = 0;
        if (paidHere) {
            // The payment is this editor's again, to send once more or to cancel.
            m_unresolved = Unresolved::none;
            askSendAgainOrGiveUp(heldPaymentName() + QStringLiteral("\n접수되지 않았습니다. "));
            return;
        }
        emit changed();
        // Nor here: a tab that cannot go as it stands (its approval waiting at the desk, no new
        // charge taken meanwhile) is told what must change.
        if (const QString stop = cardStops(m_payment); !stop.isEmpty()) {
            m_host.alert(mustChangeFirstText(true, stop, paymentWaitsAtDesk().has_value()));
            return;
        }
        ask(QStringLiteral("접수되지 않았습니다. 다시 접수하시겠습니까?"),
            [again = guarded([this] { onRegisterSelect(m_sentCall->state); })](bool yes) {
                if (yes)
                    again();
            });
        return;
    case Kind::unknown:
        // A read that failed may tell when tried again; one that could not tell will not.
        if (paidHere && told.unread) {
            onSavedCallLookedUp(std::nullopt, false);
            return;
        }
        if (paidHere) {
            leavePaymentToDesk(registrationUnknownText(kWhat));
            return;
        }
        emit changed();
        if (!pressed) {
            m_host.alert(registrationUnknownText(kWhat) + notJournaledLine());
            return;
        }
        // A 네 that could send nothing is never asked: what must change comes first, and the
        // entry stays.
        if (const QString stop = cardStops(m_payment); !stop.isEmpty()) {
            m_host.alert(mustChangeFirstText(false, stop, leftPaymentToDesk()) + notJournaledLine());
            return;
        }
        // Never guessed, never a trap: the operator may send again knowing it may make the
        // call twice, and never with a payment the first may carry. The entry ends only when
        // that send goes out.
        ask(sendAgainUnknownQuestion(kWhat) + (leftPaymentToDesk() ? kWithoutPaymentLine : QString()),
            [again = guarded([this, key = m_unknownKey] {
                 if (key != m_unknownKey || !registrationUnknown())
                     return;
                 m_sendingOver = key;
                 m_toldWhileSending.reset();
                 registerChecked(m_sentCall->state);
             })](bool yes) {
                if (yes)
                    again();
            });
        return;
    case Kind::later:
    case Kind::operatorsWord:
        emit changed();
        return;
    }
}

void DrCallViewController::onRegistrationToldElsewhere(quint64 key, const RegistrationTold &told)
{
    if (m_disposed || key == 0 || key != m_unknownKey)
        return;
    // Its own look-up under way follows what it was told as it ends; a send over it under way,
    // once it stays home.
    if (m_requestPending) {
        if (key == m_sendingOver)
            m_toldWhileSending = told;
        return;
    }
    m_unknownKey = 0;
    const bool paidHere = isPaid() && m_unresolved == Unresolved::saveUnknown;
    switch (told.kind) {
    case Kind::stored:
        // The tab closes as its call is on the board: the operator is told why.
        // Another tab may be in front, of the same title even: the alert names this one, when
        // it sent, and what.
        m_host.alert(QStringLiteral("[접수] 다른 곳에서 확인한 결과 %1 탭에서 %2에 보낸 호출은 이미 접수되어 있습니다. "
                                    "오더번호: %3\n보낸 호출: %4\n%1 탭을 닫습니다.")
                         .arg(m_title, m_unknownSentAt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                         .arg(told.iddrcall)
                         .arg(m_sentCall ? tripName(*m_sentCall) : QString()));
        onSavedCallLookedUp(told.iddrcall, true);
        return;
    case Kind::notStored:
        // The payment is this editor's again, to send once more or to cancel.
        if (paidHere) {
            m_unresolved = Unresolved::none;
            emit changed();
            m_host.alert(heldPaymentName()
                         + QStringLiteral("\n[접수] 다른 곳에서 확인한 결과 %1 탭의 호출은 접수되지 않았습니다.\n"
                                          "%1 탭의 카드 결제는 그대로 있습니다. 다시 접수하거나 결제를 취소하세요.")
                               .arg(m_title));
            return;
        }
        break;
    case Kind::operatorsWord:
        // Sent again elsewhere, or let go, on the operator's word: the approval may still ride
        // the call the server stored.
        if (paidHere) {
            leavePaymentToDesk(
                QStringLiteral("[접수] %1 탭의 호출은 다른 곳에서 다시 접수되었거나 확인을 마쳤습니다.").arg(m_title));
            return;
        }
        break;
    case Kind::unknown:
    case Kind::later:
        break;
    }
    // Free to 접수 again.
    emit changed();
}

void DrCallViewController::leavePaymentToDesk(const QString &why)
{
    const QString name = heldPaymentName();
    // The desk's hold waits on the registration: its look finds the call carrying it, or
    // the payment unused, before anything is cancelled.
    if (!HeldPayments::handOver(m_holder)) {
        m_host.alert(kJournalFailedText + u'\n' + name);
        return;
    }
    m_paymentAtDesk = m_paymentResult ? m_paymentResult->idpaymentresult : 0;
    letPaymentGo(m_paymentAtDesk);
    emit changed();
    m_host.alert(why
                 + QStringLiteral("\n카드 결제(%1)는 이 호출에 이미 적용되어 있을 수 있어 취소하지 않고 "
                                  "호출 목록의 '미처리 결제'에 보류합니다. 다시 접수하면 이 결제 없이 접수합니다.")
                       .arg(name)
                 + notJournaledLine());
}

} // namespace tavlin::call_editor
