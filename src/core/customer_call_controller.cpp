/*
 * Keeps one customer's call list and lets the operator act on the selected call. The start method
 * takes the fee data from the cache or the server and sets timers for the calls and the drivers. A
 * reload ends in onGetCallHistoryListReceived, which swaps the rows, selects the same id again and
 * emits changed. What is offered is worked out from the selected call by actions, and the
 * assigning and copying methods ask it again before they send anything.
 */
#include "core/customer_call_controller.h"

#include "core/data_home.h"
#include "core/reply_road.h"
#include "core/screen_host.h"
#include "core/server_commands.h"

#include <QDebug>

namespace tavlin {

namespace {

constexpr int kDone = 4;

void printResult(const char *handler, const CommandReply &reply)
{
    qDebug().noquote() << QString::fromLatin1(handler) + QStringLiteral(", result: ") + QString::number(reply.result());
}

} // namespace

CustomerCallController::CustomerCallController(ScreenHost &host, int idbranch, int idcustomer, QString telno,
                                               QObject *parent)
    : QObject(parent), m_host(host), m_idbranch(idbranch), m_idcustomer(idcustomer), m_telno(std::move(telno)),
      m_drivers(host, [this](int) { onLoadCallListSelected(); },
                {.branches = [idbranch](const BranchList &staff) { return customerDriverListBranches(idbranch, staff); },
                 .affiliatesOnly = false,
                 .askFirst = false})
{
    // This signal and the callback handed to m_drivers above both reload the list, so the rows
    // come from the server again rather than being patched here.
    connect(&m_drivers, &DriverAssignment::externalSaveSucceeded, this,
            &CustomerCallController::onLoadCallListSelected);
    connect(&m_drivers, &DriverAssignment::changed, this, &CustomerCallController::changed);
}

// Looks the row up by id on each call and gives null when nothing is selected. The pointer refers
// to the model's row, so it should not be kept across a reload.
const CallItem *CustomerCallController::selectedCall() const
{
    const auto id = m_model.selectedId();
    return id ? m_model.find(*id) : nullptr;
}

CustomerCallController::Actions CustomerCallController::actions() const
{
    const CallItem *item = selectedCall();
    if (!item)
        return {};
    const int state = item->call.state;
    Actions a;
    // State 4 is in this list and is also kDone, so such a call offers registering again and a
    // refund together.
    a.reApply = state == 0 || state == 4 || state == 5 || state == 6 || state == 10;
    a.refund = state == kDone;
    a.externalRow = item->isBaechaButtonVisible();
    // Narrower than externalRow: a registered driver can be picked only when the driver list has
    // rows, while an outside driver is typed in.
    a.driverRow = a.externalRow && m_drivers.drivers().rowCount() > 0;
    a.pay = item->unpaidCard() > 0;
    a.receipt = item->paidTotal() > 0;
    return a;
}

void CustomerCallController::start()
{
    const auto &cache = DataHome::mapFeeCalcData.value();
    if (const auto cached = cache.find(m_idbranch); cached != cache.end())
        m_feeCalcData = cached->second;
    else
        m_host.commands().getFeeCalcData(
            false, m_idbranch,
            replyTo(this, {this, [this](const CommandReply &reply) { onGetFeeCalcDataReceived(reply); }}));
    // The host's timers end with the screen: a screen closed first loads nothing.
    m_host.timers().start(QStringLiteral("callList"), kCallListDelayMs, [this] { onLoadCallListSelected(); });
    m_host.timers().start(QStringLiteral("driverList"), kDriverListDelayMs, [this] { m_drivers.loadDrivers(); });
}

void CustomerCallController::onGetFeeCalcDataReceived(const CommandReply &reply)
{
    // The fee data is the payment's only: failures go to the console alone.
    if (reply.isNoReply()) {
        qDebug("통신 상태가 원할하지 않습니다. 정상적으로 요금을 계산할 수 없습니다.");
        return;
    }
    if (reply.isRefused()) {
        qDebug().noquote() << reply.message();
        return;
    }
    auto data = FeeCalcData::fromJson(reply.data());
    if (!data) {
        qDebug().noquote() << "onGetFeeCalcDataReceived:" << QString::fromStdString(data.error());
        return;
    }
    // The old fee data stays in place until a reply has been read in full; the failures above
    // return before this.
    m_feeCalcData = std::move(data).value();
    // Filed under the branch id in the reply, not under m_idbranch.
    DataHome::putFeeCalcData(m_feeCalcData.idbranch, m_feeCalcData);
    qDebug().noquote() << "================= feeCalcData: " << QString::fromStdString(m_feeCalcData.toString());
}

void CustomerCallController::onLoadCallListSelected()
{
    m_host.commands().getCallHistoryList(
        m_idcustomer, replyTo(m_host, kNoReplyText, readCallHistory,
                              Callback<std::vector<CallItem>>{this, [this](std::vector<CallItem> rows) {
                                  onGetCallHistoryListReceived(std::move(rows));
                              }}));
}

void CustomerCallController::onGetCallHistoryListReceived(std::vector<CallItem> rows)
{
    m_model.setRows(std::move(rows));
    // The selected call is the reloaded row of the same id, or none once it is gone.
    m_model.select(m_model.selectedId());
    emit changed();
}

void CustomerCallController::onCallSelected(int iddrcall, bool value)
{
    // Clearing works only for the row that is selected: with call 7 selected, (9, false) leaves 7
    // selected, while (7, false) selects none.
    if (value)
        m_model.select(iddrcall);
    else if (m_model.selectedId() == iddrcall)
        m_model.select(std::nullopt);
    emit changed();
}

void CustomerCallController::onRowTapped(int iddrcall)
{
    onCallSelected(iddrcall, m_model.selectedId() != iddrcall);
}

// Each action acts on the selected call as last loaded, and only while it is offered.
void CustomerCallController::onCallBechaSelected()
{
    // With no selection actions returns all false, so a true driverRow means selectedCall is not
    // null.
    if (actions().driverRow)
        m_drivers.onCallBechaSelected(selectedCall()->call.iddrcall);
}

void CustomerCallController::onCallExternalBechaSelected(const QString &name, const QString &telno)
{
    if (actions().externalRow)
        m_drivers.onCallExternalBechaSelected(selectedCall()->call.iddrcall, name, telno);
}

void CustomerCallController::onReApplyCallSelected()
{
    const CallItem *item = selectedCall();
    if (!item || !actions().reApply)
        return;
    const Call2 &c = item->call;
    m_host.commands().registerCallByCopy(
        m_idbranch, m_idcustomer, c.iddrcall, int(c.fee), c.callType,
        replyTo(m_host, kNoReplyLaterText, {this, [this](const CommandReply &reply) {
                    printResult("onRegisterCallByCopyReceived", reply);
                    m_host.askYesNo(QStringLiteral("접수하였습니다. [접수] 화면으로 이동하시겠습니까?"),
                                    {this, [this] {
                                         // A yes does not switch screens at once: the signal
                                         // follows kToBoardDelayMs (500 ms) later, from a timer of
                                         // the host.
                                         m_host.timers().start(QStringLiteral("toBoard"), kToBoardDelayMs,
                                                               [this] { emit boardRequested(); });
                                     }});
                }}));
}

} // namespace tavlin
