/*
 * Joins the board's controller, the driver assignment, the call actions and the open call tabs,
 * and brings the buttons of a row's detail to life. The constructor lays the signal routes once,
 * while attach has to run for each detail that is built, since its connections end with that
 * detail's buttons. A call that needs reading again goes through refetchCall, whose reply lands in
 * the controller. The detail and its call id are kept here so that changes of the tabs can hide it
 * and an arriving driver list can have it built again.
 */
#include "scenes/dr_call_list_actions.h"

#include "scenes/dr_call_list_detail.h"
#include "scenes/dr_call_list_tabs.h"
#include "scenes/scene_dr_call_list.h"
#include "views/widget_driver_assignment.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

namespace tavlin {

// The board is also the QObject parent and so owns this object. Both parts get the same callback,
// so either can ask for a single call again by its id.
DrCallListActions::DrCallListActions(DrCallListSceneState &board)
    : QObject(&board), m_board(board),
      m_drivers(board, [this](int iddrcall) { refetchCall(iddrcall); }),
      m_actions(board, [this](int iddrcall) { refetchCall(iddrcall); })
{
    DrCallListController &controller = board.controller();
    connect(&controller, &DrCallListController::driversDue, this,
            [this] { m_drivers.loadDrivers(); });
    connect(&controller, &DrCallListController::selectCallChanged, this,
            [this](std::shared_ptr<const DrCall> call) {
                // A driver typed for the previous row must not be saved with the next one. The
                // stored text is cleared as well as the fields, because a detail built later fills
                // its fields from the store.
                m_board.selectionInputs().extDriverName.clear();
                m_board.selectionInputs().extDriverTelno.clear();
                // The detail may already show the fields of the row before.
                if (QWidget *box = m_detail ? m_detail->findChild<QWidget *>(
                                                  QStringLiteral("externalDriverBox"))
                                            : nullptr)
                    for (QLineEdit *field : box->findChildren<QLineEdit *>())
                        field->clear();
                // The signal has to carry a call, since its branch is read here.
                m_drivers.onSelectCallChanged(call->idbranch);
            });
    // The driver box is built with the detail: a list that arrives after a row was
    // selected builds that detail again so the box shows.
    connect(&m_drivers, &DriverAssignment::changed, this, [this] {
        const bool loaded = driversLoaded();
        // Only the step from not loaded to loaded rebuilds. A later change with the list still
        // loaded finds m_driversShown true and leaves the detail standing; a list that goes away
        // resets the flag, so the next arrival rebuilds again.
        if (loaded && !m_driversShown && m_detail)
            m_board.rebuildDetail();
        m_driversShown = loaded;
    });
    connect(&m_drivers, &DriverAssignment::externalDriverSaved, this,
            &DrCallListActions::onExternalDriverSaved);
    connect(
        &m_actions, &DrCallActions::callViewRequested, this,
        [this](std::shared_ptr<const DrCall> call) { m_tabs.addCallView(false, std::move(call)); });
    // Lets the controller ask whether a call is open in a tab without knowing the tabs.
    controller.setOpenCallCheck([this](int iddrcall) { return m_tabs.isOpen(iddrcall); });
    connect(&m_tabs, &DrCallTabs::tabsChanged, this, &DrCallListActions::followOpenCalls);
    connect(&m_tabs, &DrCallTabs::refetchDue, this, &DrCallListActions::refetchCall);
    connect(&m_tabs, &DrCallTabs::searchDue, &controller, &DrCallListController::onSearchSelect);
}

QWidget *DrCallListActions::buildTabArea(QWidget *body)
{
    auto *view = new DrCallTabsView(m_tabs, m_board, body);
    connect(view, &DrCallTabsView::closeRefused, this, [this] {
        m_board.alert(QStringLiteral("먼저 접수에 적용하지않은 카드결제를 취소하세요."));
    });
    // The button is looked up by object name, so it must already be in the body when this runs.
    // Without it the tab view is still built and returned.
    if (auto *newCall = body->findChild<QPushButton *>(QStringLiteral("newCallButton"))) {
        connect(newCall, &QPushButton::clicked, &m_tabs, &DrCallTabs::onRegisterSelect);
        newCall->setEnabled(true);
    }
    return view;
}

// A call open in a tab has its detail in the list hidden, so it is not shown twice. Runs on every
// change of the tabs and from attach, which covers a detail built while its call is already open.
void DrCallListActions::followOpenCalls()
{
    if (m_detail)
        m_detail->setVisible(!m_tabs.isOpen(m_detailId));
}

void DrCallListActions::refetchCall(int iddrcall)
{
    DrCallListController *controller = &m_board.controller();
    // The lambda holds the controller and not this object, so handling the reply needs nothing
    // from here.
    m_board.getDrCallInfo(iddrcall, {controller, [controller](ReplyBytes reply) {
                                         controller->onDrCallInfoReceived(std::move(reply));
                                     }});
}

// Puts the saved external driver into the call already loaded, without asking the server again.
// The search ends at the first row with the id; a row whose call is not loaded has nothing to
// patch.
void DrCallListActions::onExternalDriverSaved(int iddrcall, const QString &name,
                                              const QString &telno)
{
    for (const DrCallItemPtr &row : m_board.controller().callItems()) {
        if (row->iddrcall != iddrcall)
            continue;
        if (!row->drCall)
            return;
        // Loaded calls are shared as const, and the handlers made in attach hold the same pointer,
        // so a copy is changed and handed to the controller.
        auto call = std::make_shared<DrCall>(*row->drCall);
        call->drvextName = name.toStdString();
        call->drvextTelno = telno.toStdString();
        m_board.controller().patchLoadedCall(std::move(call));
        return;
    }
}

void DrCallListActions::attach(DrCallDetailView *detail, const DrCallItemPtr &row)
{
    const int id = row->iddrcall;
    // Both members must be set before followOpenCalls, which reads them to decide whether this
    // detail is visible.
    m_detail = detail;
    m_detailId = id;
    followOpenCalls();
    const int unpaidCard = row->unpaidCard;
    const std::shared_ptr<const DrCall> call = row->drCall;
    // Each button keeps the call it was built for, not whatever is selected when it answers.
    const std::map<QString, std::function<void()>> handlers{
        {QStringLiteral("접수로 변경"), [this, id] { m_actions.onToNormalStateSelected(id); }},
        {QStringLiteral("대기로 변경"), [this, id] { m_actions.onToWaitStateSelected(id); }},
        {QStringLiteral("문의로 변경"), [this, id] { m_actions.onToInquiryStateSelected(id); }},
        {QStringLiteral("완료"),
         [this, id, unpaidCard] { m_actions.onCallDoneSelected(id, unpaidCard); }},
        {QStringLiteral("이관"), [this, id] { m_actions.onCallExportSelected(id); }},
        {QStringLiteral("배차 취소"), [this, id] { m_actions.onCallBaechaCancelSelected(id); }},
        {QStringLiteral("재접수"),
         [this, call] {
             // Both answers lead to the same action, yes with true and no with false: the question
             // settles how the call is applied again, not whether.
             m_board.askYesNo(
                 QStringLiteral("즉시 접수등록하시겠습니까?"),
                 {this, [this, call] { m_actions.onReApplyCallSelected(true, *call); }},
                 {this, [this, call] { m_actions.onReApplyCallSelected(false, *call); }});
         }},
        {QStringLiteral("수정"), [this, call] { m_actions.onModifyCallSelected(call); }},
        {QStringLiteral("외부배차 자료저장"),
         [this, id] {
             // Read at the press and not in attach, because the fields write each change of their
             // text into these inputs.
             const DrCallSelectionInputs &in = m_board.selectionInputs();
             m_drivers.onCallExternalBechaSelected(id, in.extDriverName, in.extDriverTelno);
         }},
    };
    // The label is the key, so a text changed in DrCallDetailView must be changed in the table
    // above too, or its button stays disabled. Buttons without an entry, such as the payment and
    // export ones, are left to other parts.
    for (QPushButton *button : detail->findChildren<QPushButton *>()) {
        const auto it = handlers.find(button->text());
        if (it == handlers.end())
            continue;
        connect(button, &QPushButton::clicked, this, it->second);
        button->setEnabled(true);
    }

    // The driver line fills the board's driver box in place of its waiting fields.
    QWidget *box = detail->findChild<QWidget *>(QStringLiteral("driverBox"));
    // The box exists only when the visibility rules of the detail asked for it.
    if (!box)
        return;
    // Widgets and layout must both go first, because a widget that still has a layout does not
    // accept another. Only direct children are deleted here; they take their own children with
    // them, and a deeper search would delete those twice.
    qDeleteAll(box->findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
    delete box->layout();
    auto *line = new QHBoxLayout(box);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(new DriverAssignmentView(m_drivers, row->idbranch, id, box));
}

} // namespace tavlin
