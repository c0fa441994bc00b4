// Customer lookup, recent app callers, call history and its re-use, and the private memo.
#include "core/editor/call_view_controller.h"

#include "core/screen_base/screen_host.h"

#include <QDebug>

#include "common/public.h"
#include "core/screen_base/command_reply.h"
#include "core/screen_base/named_timers.h"
#include "core/screen_base/reply_road.h"

namespace tavlin::call_editor {

namespace {

const QString kCustomerLookupTimer = QStringLiteral("customerLookup");
const QString kNoAppCallerText =
    QStringLiteral("최근 1분 내에 고객앱을 통한 전화를 한 고객은 없습니다.");

// Phone numbers are compared as their digits.
QString digitsOf(const QString &phone)
{
    // Only hyphens and outer spaces go, so "010-1234-5678 " becomes "01012345678" while a space
    // inside the number stays. The result is compared with phoneDigits(), so both must keep the
    // same form or current replies would be dropped.
    return QString(phone).remove(u'-').trimmed();
}

// The server writes a missing place as an address without text or position.
bool isPlace(const std::optional<Address> &address)
{
    // An address fails only when all three parts are blank. Text with a 0/0 position passes, and
    // so does a position without text.
    return address && !(address->addr1.empty() && address->latitude == 0 && address->longitude == 0);
}

} // namespace

// The phone is captured now, but the branch is read when the timer fires, so the request goes out
// for the branch selected at that moment.
void DrCallViewController::scheduleCustomerLookup(const QString &phone)
{
    // A second filling (the call moved to another branch) replaces a lookup not yet sent.
    m_timers.start(kCustomerLookupTimer, kLookupDelayMs, [this, phone] { requestCustomerInfo(phone); });
}

// Sends the lookup with a snapshot of what it was asked for. All three reply paths check that
// snapshot first, so a late answer cannot put one customer's mileage and memo beside another
// phone.
void DrCallViewController::requestCustomerInfo(const QString &phone)
{
    // The delay leaves time for the editor to be disposed or the branch to be cleared before this
    // runs.
    if (m_disposed || !m_selectedBranch)
        return;
    // Each request takes a new number, so with 4 and 5 both under way the reply to 4 is dropped
    // even if phone and branch are the same.
    const quint64 seq = ++m_customerLookupSeq;
    const int idbranch = m_selectedBranch->idbranch;
    const QString digits = digitsOf(phone);
    // The number, branch id and digits are held by value and compared with the live state when a
    // reply arrives. The branch may be unset by then, so it is tested before it is read. Changing
    // one digit of the phone while waiting is enough to drop the reply.
    const auto current = [this, seq, idbranch, digits] {
        if (seq == m_customerLookupSeq && m_selectedBranch &&
            m_selectedBranch->idbranch == idbranch && phoneDigits() == digits)
            return true;
        qDebug("onGetCustomerInfoReceived: dropped, the phone or branch changed");
        return false;
    };
    // Without a customer the mileage stays unavailable; the operator is told nothing.
    m_host.commands().getCustomerInfo(
        idbranch, digits,
        whileOpen(replyTo(ReplyRoad{.receiver = this,
                                    .onData =
                                        [this, current](const CommandReply &reply) {
                                            if (current())
                                                onGetCustomerInfoReceived(reply);
                                        },
                                    .onRefused =
                                        [this, current](const CommandReply &reply) {
                                            if (!current())
                                                return;
                                            logResult("onGetCustomerInfoReceived", reply);
                                            emit changed();
                                        },
                                    .onNoReply =
                                        [this, current] {
                                            if (!current())
                                                return;
                                            logNoReply("onGetCustomerInfoReceived");
                                            emit changed();
                                        }})));
}

// Runs only for a reply that passed the check in requestCustomerInfo. Decoding comes before any
// assignment, so an unreadable reply leaves the customer, mileage and memo fields as they were.
void DrCallViewController::onGetCustomerInfoReceived(const CommandReply &reply)
{
    logResult("onGetCustomerInfoReceived", reply);
    auto customer = Customer::fromJson(reply.data(), m_decode);
    if (!customer.ok()) {
        qWarning().noquote() << "onGetCustomerInfoReceived:" << QString::fromStdString(customer.error());
        emit changed();
        return;
    }
    // Stored first because the balance and memo below are read from it. It also enables the call
    // history and memo saving, which both return early without a customer.
    m_customer = std::move(customer).value();
    const std::int64_t usable = usableMileage();
    // The minimum itself is enough: with useMin at 1000, 999 is unavailable and 1000 is available.
    m_mileageUnavailable = usable < m_feeCalcData.useMin;
    m_mileageDesc = QStringLiteral("마일/가능 ") + formatNumber(0, double(usable)) + QStringLiteral(" (보유 ")
                    + formatNumber(0, m_customer->mileage) + QLatin1Char(')');
    // This is the same text that saving and copying the memo read later, so both work on what the
    // editor currently holds.
    m_privateNoteText = QString::fromStdString(m_customer->privateNote);
    m_privateNoteVisible = !m_privateNoteText.isEmpty();
    emit changed();
    // Comes last so that the fee handling runs with the new customer and mileage flag already in
    // place.
    onFeeEditChanged(feeIndex);
}

// Works as a toggle: a press while the menu is open only closes it. Opening asks the server each
// time, since the list covers just the last minute, and the menu appears only once a reply brings
// callers.
void DrCallViewController::onCallByPhoneSelected()
{
    if (m_callCustomerMenuOpen) {
        m_callCustomerMenuOpen = false;
        emit changed();
        return;
    }
    if (!m_selectedBranch)
        return;
    // A refusal reads as no caller.
    m_host.commands().getCallByPhoneCustomerList(
        m_selectedBranch->idbranch,
        whileOpen(replyTo(ReplyRoad{
            .host = &m_host,
            .noReplyText = kNoReplyLaterText,
            .onData =
                [this](const CommandReply &reply) { onGetCallByPhoneCustomerListReceived(reply); },
            .onRefused =
                [this](const CommandReply &reply) {
                    logResult("onGetCallByPhoneCustomerListReceived", reply);
                    m_host.alert(kNoAppCallerText);
                },
            .onNoReply = [] { logNoReply("onGetCallByPhoneCustomerListReceived"); }})));
}

void DrCallViewController::onGetCallByPhoneCustomerListReceived(const CommandReply &reply)
{
    logResult("onGetCallByPhoneCustomerListReceived", reply);
    std::vector<CallCustomer> callers;
    // value_unsafe skips the error check, so it may be used only behind this test. Data that is
    // not an array leaves the list empty and ends in the same alert as no callers.
    if (const auto rows = reply.data().get_array(); !rows.error()) {
        for (json::Element row : rows.value_unsafe()) {
            auto caller = CallCustomer::fromJson(row);
            if (caller.ok())
                callers.push_back(std::move(caller).value());
            else
                qWarning().noquote() << "onGetCallByPhoneCustomerListReceived: row skipped,"
                                     << QString::fromStdString(caller.error());
        }
    }
    // Returning here keeps the menu closed and the earlier list in place.
    if (callers.empty()) {
        m_host.alert(kNoAppCallerText);
        return;
    }
    m_callCustomers = std::move(callers);
    m_callCustomerMenuOpen = true;
    emit changed();
}

// Fills the phone and the start place from the chosen caller. The destination is left alone.
void DrCallViewController::onCallCustomerSelected(const CallCustomer &caller)
{
    m_callCustomerMenuOpen = false;
    m_cidText = formatPhoneNo(QString::fromStdString(caller.telno));
    // The address line, keyword and structured address are replaced together, so the shown text
    // and the stored position describe the same place.
    PlaceFields &fields = m_places[startPlace];
    fields.addressLine = QString::fromStdString(caller.address);
    fields.keyword = QString::fromStdString(caller.keyword);
    fields.address = caller.startAddress();
    emit changed();
}

// Rows already held are shown at once. Otherwise they are requested for the current customer, and
// onGetCallHistoryListReceived opens the list. An empty result is not remembered, so the next
// press asks again.
void DrCallViewController::onCallHistoryListSelected()
{
    if (!m_customer)
        return;
    if (m_callHistory.empty()) {
        m_host.commands().getCallHistoryList(
            m_customer->idcustomer,
            whileOpen(replyTo(ReplyRoad{
                .receiver = this,
                .onData =
                    [this](const CommandReply &reply) { onGetCallHistoryListReceived(reply); },
                .onRefused =
                    [this](const CommandReply &reply) {
                        logResult("onGetCallHistoryListReceived", reply);
                        m_host.alert(reply.message());
                    },
                .onNoReply =
                    [this] {
                        logNoReply("onGetCallHistoryListReceived");
                        m_host.alert(kNoReplyText);
                    }})));
        return;
    }
    m_callHistoryVisible = true;
    emit changed();
}

void DrCallViewController::onGetCallHistoryListReceived(const CommandReply &reply)
{
    logResult("onGetCallHistoryListReceived", reply);
    std::vector<CallItem> rows;
    if (const auto list = reply.data().get_array(); !list.error()) {
        for (json::Element row : list.value_unsafe()) {
            auto call = Call2::fromJson(row);
            if (!call.ok()) {
                qWarning().noquote() << "onGetCallHistoryListReceived: row skipped,"
                                     << QString::fromStdString(call.error());
                continue;
            }
            // A past call can be reused only with both ends known, so rows lacking either are not
            // offered.
            if (!call->start.empty() && !call->dest.empty())
                rows.push_back(CallItem{std::move(call).value(), false});
        }
    }
    // The list opens even when no row was kept, unlike the app caller menu.
    m_callHistory = std::move(rows);
    m_callHistoryVisible = true;
    emit changed();
}

// The full call is fetched by its id. The callbacks keep no reference to the item, so the history
// list may change while the reply is awaited.
void DrCallViewController::onReuseCallSelected(const CallItem &item)
{
    m_host.commands().getDrCallInfo(
        item.call.iddrcall,
        whileOpen(replyTo(ReplyRoad{
            .host = &m_host,
            .alerts = ReplyAlerts{"onDrCallInfoReceived",
                                  QStringLiteral("통신상태로 지난 콜정보를 가져오지 못하였습니다."),
                                  [](const QString &message) {
                                      return QStringLiteral("콜정보를 가져오지 못하였습니다.(") +
                                             message + u')';
                                  }},
            .onData = [this](const CommandReply &reply) { onDrCallInfoReceived(reply); }})));
}

void DrCallViewController::onDrCallInfoReceived(const CommandReply &reply)
{
    // The reply holds the customer's phones: only its result is printed.
    logResult("onDrCallInfoReceived", reply);
    auto read = DrCall::fromJson(reply.data(), m_decode);
    if (!read.ok()) {
        qWarning().noquote() << "onDrCallInfoReceived:" << QString::fromStdString(read.error());
        m_host.alert(QStringLiteral("콜정보를 가져오지 못하였습니다."));
        return;
    }
    const DrCall &past = *read;
    // Both checks run before any field is touched, so a rejected call leaves the form intact and
    // the history list open for another choice.
    if (!isPlace(past.start) || !isPlace(past.dest)) {
        m_host.alert(QStringLiteral("출발지/도착지가 모두 있는 콜이 아닙니다."));
        return;
    }
    // As filling from a call, but the branch and the phone stay the editor's.
    if (!past.cid2.empty())
        m_cid2Text = formatPhoneNo(QString::fromStdString(past.cid2));
    takeCallContent(past, true);
    // Set after takeCallContent, so these zeros stand whatever the past call brought along.
    m_receptType = 0;
    m_programType = 0;
    updateDistance(false);
    m_callHistoryVisible = false;
    emit changed();
}

// Saves the memo as edited. The right is asked for only when there is a customer to save to.
void DrCallViewController::updateCustomerPrivateMemoSelected()
{
    if (!m_customer || !m_host.requireRight(StaffRight::manCall))
        return;
    // A memo of spaces alone counts as empty and is sent as a blank. An empty result from m_encode
    // for a memo with text means failure, and only that case stops the save.
    const QString note = m_privateNoteText.trimmed();
    const QString encrypted = note.isEmpty() ? QString() : m_encode(note);
    if (!note.isEmpty() && encrypted.isEmpty()) {
        // Without the field key a blank would overwrite the stored memo.
        qWarning("onUpdateCustomerPrivateMemoReceived: not sent, the memo cannot be encrypted");
        m_host.alert(QStringLiteral("통신문제로 저장할 수 없습니다."));
        return;
    }
    m_host.commands().updateCustomerPrivateMemo(
        m_customer->idcustomer, encrypted,
        whileOpen(replyTo(
            ReplyRoad{.host = &m_host,
                      .alerts = ReplyAlerts{"onUpdateCustomerPrivateMemoReceived",
                                            QStringLiteral("통신문제로 저장할 수 없습니다."),
                                            [](const QString &message) {
                                                return QStringLiteral("저장할 수 없습니다.(") +
                                                       message + u')';
                                            }},
                      .onData = [this](const CommandReply &reply) {
                          logResult("onUpdateCustomerPrivateMemoReceived", reply);
                          m_host.notice(QStringLiteral("저장하였습니다."));
                      }})));
}

// The end is exclusive: 2 and 5 on "abcdefg" copy "cde". An end beyond the text is cut to what is
// there by mid, so only negative or reversed bounds need rejecting.
void DrCallViewController::copyCustomerPrivateMemoSelected(int selectionStart, int selectionEnd)
{
    if (selectionStart < 0 || selectionEnd < selectionStart)
        return;
    emit copyRequested(m_privateNoteText.mid(selectionStart, selectionEnd - selectionStart));
    m_host.notice(QStringLiteral("복사하였습니다."));
}

} // namespace tavlin::call_editor
