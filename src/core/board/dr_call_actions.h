#pragma once

#include <functional>
#include <map>
#include <memory>

#include <QObject>

#include "core/editor/call_view_lookup.h"
#include "core/screen_base/screen_host.h"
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

    void onToNormalStateSelected(int iddrcall);
    void onToWaitStateSelected(int iddrcall);
    void onToInquiryStateSelected(int iddrcall);
    // unpaidCard of the row: 1 or more asks the unpaid-amount question.
    void onCallDoneSelected(int iddrcall, int unpaidCard);
    void onCallExportSelected(int iddrcall);
    void onCallBaechaCancelSelected(int iddrcall);
    // yes: register at once (the branch's list is read before it and, after a lost reply,
    // again to tell whether it was); no: open the copy in a new editor tab. While a lost
    // 재접수 of the call is not told apart, either only looks it up again.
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
    // What 재접수 "예" sends once the branch's list was read (`before`).
    void sendReApply(const DrCall &registration, const call_editor::ListedBefore &before);
    // The call 재접수 registered, from its reply or from the list after a lost one.
    void onReApplied(int iddrcall);
    // After a lost reply: a call not listed before, or the row itself registered again, is
    // the one registered; when the list cannot tell, the operator says which.
    void lookUpReApplied(const DrCall &registration, const call_editor::ListedBefore &before);

    // A 재접수 whose reply was lost, until the look-up tells whether it was stored.
    struct LostReApply final
    {
        DrCall registration;
        call_editor::ListedBefore before;
    };

    ScreenHost &m_host;
    std::function<void(int)> m_refetchCall;
    std::map<int, LostReApply> m_lostReApplies; // by the row's call id
};

} // namespace tavlin
