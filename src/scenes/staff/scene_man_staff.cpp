/*
 * Builds the staff screen's body and carries traffic between the controller, which holds the
 * state, and the widgets. Presses go to the controller with a member's id or a panel's form; its
 * signals come back to refill a panel, clear passwords, move the focus or run redraw(). The
 * connections are made in the constructor, before the widgets exist, so the order is start(),
 * buildBody(), then the signals that touch a panel.
 */
#include "scenes/staff/scene_man_staff.h"

#include "app/kit/branch_picker_widget.h"
#include "app/kit/register_panels.h"
#include "scenes/staff/man_staff_parts.h"

#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavlin {

MySceneState *ManStaffScene::createState() const
{
    return new ManStaffSceneState;
}

ManStaffSceneState::ManStaffSceneState()
{
    connect(&m_controller, &ManStaffController::changed, this, &ManStaffSceneState::redraw);
    // Unlike redraw(), this handler and the next two use a panel without a null check, so their
    // signals must not come before buildBody() has run.
    connect(&m_controller, &ManStaffController::editFilled, this,
            [this](const StaffForm &form) { m_editPanel->fill(form); });
    connect(&m_controller, &ManStaffController::addPasswordsCleared, this,
            [this] { m_addPanel->clearPasswords(); });
    connect(&m_controller, &ManStaffController::focusRequested, this,
            [this](StaffField field, bool onAddPanel) {
                (onAddPanel ? m_addPanel : m_editPanel)->focusField(field);
            });
    // Queued: the page goes away after the reply that asked for it has finished.
    connect(&m_controller, &ManStaffController::leaveRequested, this,
            [this] { replaceAll(SceneId::home); }, Qt::QueuedConnection);
}

void ManStaffSceneState::onInitState()
{
    m_controller.start();
}

void ManStaffSceneState::build()
{
    // m_picker is null until buildBody() has set it, so the focus has to wait for the base class's
    // build.
    MySceneState::build();
    m_picker->startField()->setFocus(Qt::OtherFocusReason);
}

QWidget *ManStaffSceneState::buildBody()
{
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("manStaffBody"));
    body->setAttribute(Qt::WA_StyledBackground);
    auto *column = new QVBoxLayout(body);

    m_picker = new BranchPickerWidget(m_controller.picker(), body);
    m_addButton = new QPushButton(QStringLiteral("직원 등록"), body);
    m_addButton->setObjectName(QStringLiteral("manStaffAddButton"));
    column->addLayout(registerPickerRow(m_picker, m_addButton));

    m_addPanel = new StaffPanel(StaffPanel::Kind::add, body);
    m_editPanel = new StaffPanel(StaffPanel::Kind::edit, body);
    column->addWidget(m_addPanel);
    column->addWidget(m_editPanel);

    m_list = new QListView(body);
    m_list->setObjectName(QStringLiteral("manStaffCards"));
    // setModel() takes no ownership: the model must stay alive as long as the list uses it.
    m_list->setModel(&m_controller.model());
    // Enter is a card's "변경".
    m_cards = new StaffCards(m_list);
    column->addWidget(m_list, 1);
    // Rows are turned into ids at the moment of the press, since a row number may name another
    // member after the model changes.
    connect(m_list, &QListView::clicked, this,
            [this](const QModelIndex &at) { m_controller.onStaffSelected(idAt(at.row())); });
    connect(m_cards->buttons(), &RowButtons::pressed, this, [this](int which, int row) {
        if (which == StaffCards::change)
            m_controller.onStaffUpdateSelected(idAt(row));
        else
            m_controller.onStaffRemoveSelect(idAt(row));
    });

    wireRegisterPanels(m_controller, m_addButton, m_addPanel, m_editPanel,
                       {this, [this] { m_controller.onAddStaffSelect(m_addPanel->form()); }},
                       {this, [this] { m_controller.onUpdateStaffSelect(m_editPanel->form()); }});

    redraw();
    return body;
}

void ManStaffSceneState::redraw()
{
    // A change may be signalled before the body is built; it is dropped here, and the redraw()
    // that ends buildBody() shows the state reached by then.
    if (!m_addPanel)
        return;
    showRegisterPanels(m_controller, m_addButton, m_addPanel, m_editPanel);
}

int ManStaffSceneState::idAt(int row)
{
    // A row that has no value for IdRole gives 0, as toInt() does for an empty QVariant.
    return m_controller.model().index(row, 0).data(ManStaffModel::IdRole).toInt();
}

} // namespace tavlin
