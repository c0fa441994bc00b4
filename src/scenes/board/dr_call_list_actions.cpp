/*
 * Wires the board's selected row to the objects that change a call, assign its driver and hold the
 * open call tabs. A button press arrives through the board's action bindings with the row its
 * detail was built for, and is passed on by call id or with the loaded call. Results come back by
 * two paths: a refetch by id through the controller, or a direct patch of the loaded row once an
 * external driver is saved. Each newly built detail has to go through attach(), because the driver
 * line and the clearing of typed fields depend on the detail remembered there.
 */
#include "scenes/board/dr_call_list_actions.h"

#include "scenes/board/dr_call_list_detail.h"
#include "scenes/board/dr_call_list_payments.h"
#include "scenes/board/dr_call_list_tabs.h"
#include "scenes/board/scene_dr_call_list.h"
#include "scenes/board/widget_driver_assignment.h"

#include <QPushButton>

namespace tavlin {

// m_board is declared before m_drivers and m_actions, so it is already set when their callbacks
// reach the board through refetchCall().
DrCallListActions::DrCallListActions(DrCallListSceneState &board)
    : QObject(&board), m_board(board),
      m_drivers(board.host(), [this](int iddrcall) { refetchCall(iddrcall); }),
      m_actions(board.host(), [this](int iddrcall) { refetchCall(iddrcall); })
{
    // The board's money takes up what a 재접수 may have taken off its call.
    m_actions.setTakeUpHold([this](quint64 holder) { m_board.payments().money().money().resolveHolder(holder); });
    DrCallListController &controller = board.controller();
    connect(&controller, &DrCallListController::driversDue, this,
            [this] { m_drivers.loadDrivers(); });
    connect(&controller, &DrCallListController::selectCallChanged, this,
            [this](std::shared_ptr<const DrCall> call) {
                // These inputs belong to the board and outlive any one detail. Left filled, the
                // name typed for one call would appear in the next call's fields and be saved with
                // it.
                m_board.selectionInputs().extDriverName.clear();
                m_board.selectionInputs().extDriverTelno.clear();
                // The detail may already show the fields of the row before.
                if (m_detail)
                    m_detail->clearExternalDriver();
                m_drivers.onSelectCallChanged(call->idbranch);
            });
    // The driver box is built with the detail: a list that arrives after a row was
    // selected shows the box in that same detail.
    connect(&m_drivers, &DriverAssignment::changed, this, [this] {
        const bool loaded = driversLoaded();
        // Refreshes only on the step from no drivers to some. If the row count goes from 0 to 40
        // the detail is refreshed; a later change from 40 to 41 finds m_driversShown true and
        // leaves it alone. An emptied list resets the flag, so the next arrival counts again.
        if (loaded && !m_driversShown && m_detail)
            m_board.refreshDetail();
        m_driversShown = loaded;
    });
    connect(&m_drivers, &DriverAssignment::externalDriverSaved, this,
            &DrCallListActions::onExternalDriverSaved);
    connect(
        &m_actions, &DrCallActions::callViewRequested, this,
        [this](std::shared_ptr<const DrCall> call) { m_tabs.addCallView(false, std::move(call)); });
    controller.setOpenCallCheck([this](int iddrcall) { return m_tabs.isOpen(iddrcall); });
    connect(&m_tabs, &DrCallTabs::refetchDue, this, &DrCallListActions::refetchCall);
    connect(&m_tabs, &DrCallTabs::searchDue, &controller, &DrCallListController::onSearchSelect);
    bindDetailActions();
}

void DrCallListActions::bindDetailActions()
{
    // Each handler gets the row its detail was built for, not whatever is selected when it
    // answers.
    const auto bind = [this](DetailAction action, std::function<void(const DrCallItem &)> run) {
        // run gets a plain reference that is good only during the call. A handler that finishes
        // later must copy what it needs, as reApply does.
        m_board.bindDetailAction(action, [run = std::move(run)](const DrCallItemPtr &row) { run(*row); });
    };
    bind(DetailAction::toNormal, [this](const DrCallItem &row) { m_actions.onToNormalStateSelected(row.iddrcall); });
    bind(DetailAction::toWait, [this](const DrCallItem &row) { m_actions.onToWaitStateSelected(row.iddrcall); });
    bind(DetailAction::toInquiry,
         [this](const DrCallItem &row) { m_actions.onToInquiryStateSelected(row.iddrcall); });
    bind(DetailAction::done,
         [this](const DrCallItem &row) { m_actions.onCallDoneSelected(row.iddrcall, row.unpaidCard); });
    bind(DetailAction::exportCall, [this](const DrCallItem &row) { m_actions.onCallExportSelected(row.iddrcall); });
    bind(DetailAction::baechaCancel,
         [this](const DrCallItem &row) { m_actions.onCallBaechaCancelSelected(row.iddrcall); });
    bind(DetailAction::reApply, [this](const DrCallItem &row) {
        // The answer may come after this handler has returned, so both answers share ownership of
        // the call rather than refer to the row. Yes and no both go on with the re-registration;
        // only the flag differs.
        const std::shared_ptr<const DrCall> call = row.drCall;
        m_board.host().askYesNo(QStringLiteral("즉시 접수등록하시겠습니까?"),
                         {this, [this, call] { m_actions.onReApplyCallSelected(true, *call); }},
                         {this, [this, call] { m_actions.onReApplyCallSelected(false, *call); }});
    });
    bind(DetailAction::modify, [this](const DrCallItem &row) { m_actions.onModifyCallSelected(row.drCall); });
    bind(DetailAction::saveExternalDriver, [this](const DrCallItem &row) {
        const DrCallSelectionInputs &in = m_board.selectionInputs();
        m_drivers.onCallExternalBechaSelected(row.iddrcall, in.extDriverName, in.extDriverTelno);
    });
}

QWidget *DrCallListActions::buildTabArea(QWidget *body, QPushButton *newCall)
{
    auto *view = new DrCallTabsView(m_tabs, m_board, body);
    connect(view, &DrCallTabsView::closeRefused, this, [this] {
        m_board.host().alert(QStringLiteral("먼저 접수에 적용하지않은 카드결제를 취소하세요."));
    });
    connect(newCall, &QPushButton::clicked, &m_tabs, &DrCallTabs::onRegisterSelect);
    // Enabled only after its click is connected, so no press is lost.
    newCall->setEnabled(true);
    return view;
}

void DrCallListActions::refetchCall(int iddrcall)
{
    m_board.controller().fetchCall(iddrcall);
}

// Shows the saved driver without another fetch. When no row has the id, or the row's call is not
// loaded, nothing changes.
void DrCallListActions::onExternalDriverSaved(int iddrcall, const QString &name,
                                              const QString &telno)
{
    for (const DrCallItemPtr &row : m_board.controller().callItems()) {
        if (row->iddrcall != iddrcall)
            continue;
        if (!row->drCall)
            return;
        // The loaded call is shared as const, so the edit is made on a copy and other holders keep
        // the values they had.
        auto call = std::make_shared<DrCall>(*row->drCall);
        call->drvextName = name.toStdString();
        call->drvextTelno = telno.toStdString();
        // Return straight after this: the patch may alter the rows being walked.
        m_board.controller().patchLoadedCall(std::move(call));
        return;
    }
}

void DrCallListActions::attach(DrCallDetailView *detail, const DrCallItemPtr &row)
{
    // A QPointer, so it turns null by itself when the board deletes the detail; the checks in the
    // constructor rely on that.
    m_detail = detail;
    // The driver line fills the board's driver box.
    detail->setDriverLine(new DriverAssignmentView(m_drivers, row->idbranch, row->iddrcall));
}

} // namespace tavlin
