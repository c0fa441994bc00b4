#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include <QObject>

#include "core/editor/call_view_lookup.h"
#include "core/screen_base/screen_host.h"
#include "core/desk/registration_look_up.h"
#include "core/net/server_commands.h"
#include "records/call/dr_call.h"

namespace tavlin {

// The per-call actions of the board's selected row: state changes, 완료, 이관, 배차 취소,
// 재접수 and 수정. Each action keeps the call id it was pressed for; its reply fetches that
// call again, and the row patch decides whether a row still shows it.
class DrCallActions final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DrCallActions)

public:
    // refetchCall: "DRCALLGET" of a call whose reply patches the board's row.
    DrCallActions(ScreenHost &host, std::function<void(int iddrcall)> refetchCall,
                  QObject *parent = nullptr);
    // A 재접수 still out leaves the payment it journaled to the board's money, and its
    // registration left unknown to the desk.
    ~DrCallActions() override;
    // The mark of the registrations this board sent (UnknownRegistrations::keptBy).
    quint64 keeper() const { return m_keeper; }

    // How a payment a 재접수 may have taken off its call is taken up: the board's money looks
    // at the call and offers what it needs (without it, the hold waits on the board's
    // "미처리 결제").
    void setTakeUpHold(std::function<void(quint64 holder)> takeUp) { m_takeUpHold = std::move(takeUp); }

    void onToNormalStateSelected(int iddrcall);
    void onToWaitStateSelected(int iddrcall);
    void onToInquiryStateSelected(int iddrcall);
    // unpaidCard of the row: 1 or more asks the unpaid-amount question.
    void onCallDoneSelected(int iddrcall, int unpaidCard);
    void onCallExportSelected(int iddrcall);
    void onCallBaechaCancelSelected(int iddrcall);
    // yes: register at once (the branch's list is read before it and, after a lost reply,
    // again to tell whether it was); no: open the copy in a new editor tab. While a
    // registration left unknown may be the same call (this one's 재접수, or the same phone and
    // places from any tab or run), either looks it up first (lookBeforeSending).
    void onReApplyCallSelected(bool yes, const DrCall &call);
    // Opens the row's call itself in an editor tab.
    void onModifyCallSelected(std::shared_ptr<const DrCall> call);

    // The copy a past call is registered again from: id 0, state 1, received by this
    // staff member, no program, no driver, no payment.
    DrCall reApplyCopy(const DrCall &call) const;
    // What 재접수 "예" sends: the call as it stands, received by this staff member from no
    // program, with a fresh cash payment of the old fee.
    DrCall reApplyRegistration(const DrCall &call) const;

signals:
    // An editor tab is to open with this call (the row's own for 수정, a copy for 재접수).
    void callViewRequested(std::shared_ptr<const DrCall> call);

private:
    bool mayWrite();
    using Send = void (ServerCommands::*)(int, ReplyCallback);
    void sendSimple(Send send, int iddrcall, const char *handler, const QString &successNotice);
    ReplyCallback onResult(int iddrcall, const char *handler, const QString &successNotice);
    // 재접수 once no registration left unknown stands for the call.
    void reApplyLookedAt(bool yes, const DrCall &call, const SentOver &over);
    // What 재접수 "예" sends once the branch's list was read (`before`); `holder` holds the
    // call's payment it may drop (0: none).
    void sendReApply(const DrCall &registration, const call_editor::ListedBefore &before, quint64 holder,
                     const SentOver &over);
    // The call 재접수 registered, from its reply or from the list after a lost one.
    void onReApplied(int iddrcall);
    // After a lost reply the desk's entry `key` is looked up: a call not listed before, or the
    // row itself registered again, is the one registered; when the list cannot tell, the
    // operator says which, and still unknown it stays the desk's (재접수 looks again).
    void lookUpReApplied(quint64 key);

    // The call's card payment, journaled before its 재접수 goes: registered again in place,
    // the call takes the cash payment instead. Its holder, 0 for a call without one; none
    // when the journal could not take it (nothing may go).
    std::optional<quint64> holdPaymentItMayDrop(const DrCall &call, const call_editor::ListedBefore &before);
    // The reply of that 재접수 (registered: the order it names; 0 a bare 0; none lost).
    void settleHeldPayment(quint64 holder, int own, std::optional<int> registered);

    ScreenHost &m_host;
    std::function<void(int)> m_refetchCall;
    // The board's mark on the registrations it sends: leaving it asks about those left unknown.
    const quint64 m_keeper;
    std::function<void(quint64)> m_takeUpHold;
    std::set<quint64> m_holdsOut; // payments of the 재접수 sends still out
};

} // namespace tavlin
