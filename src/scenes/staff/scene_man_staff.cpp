#include "scenes/staff/scene_man_staff.h"

#include "app/kit/branch_picker_widget.h"
#include "app/kit/flow_layout.h"
#include "app/kit/list_view.h"
#include "app/kit/register_panels.h"
#include "scenes/staff/man_staff_parts.h"

#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tavlin {

MySceneState *ManStaffScene::createState() const
{
    return new ManStaffSceneState;
}

ManStaffSceneState::ManStaffSceneState()
{
    connect(&m_controller, &ManStaffController::changed, this, &ManStaffSceneState::redraw);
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
            [this] { replaceAllWithScene(SceneId::home); }, Qt::QueuedConnection);
    followRows(m_controller.model(), this, [this] { rebuildCards(); }, [this](int row) { redrawCard(row); });
}

void ManStaffSceneState::onInitState()
{
    m_controller.start();
}

void ManStaffSceneState::build()
{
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

    auto *scroll = new QScrollArea(body);
    scroll->setObjectName(QStringLiteral("manStaffCards"));
    scroll->setWidgetResizable(true);
    m_cardArea = new QWidget;
    m_cardArea->setObjectName(QStringLiteral("manStaffCardArea"));
    m_cardFlow = new FlowLayout(m_cardArea, 12, 12);
    scroll->setWidget(m_cardArea);
    column->addWidget(scroll, 1);
    // The cards' keys: Enter is a card's "변경".
    setUpCardList(scroll, m_controller.model(),
                  {[this](int row) -> QWidget * { return m_cards.value(row); },
                   [this](int row) {
                       if (StaffCard *card = m_cards.value(row))
                           m_controller.onStaffSelected(card->idstaff());
                   },
                   {}});

    wireRegisterPanels(m_controller, m_addButton, m_addPanel, m_editPanel,
                       {this, [this] { m_controller.onAddStaffSelect(m_addPanel->form()); }},
                       {this, [this] { m_controller.onUpdateStaffSelect(m_editPanel->form()); }});

    rebuildCards();
    redraw();
    return body;
}

void ManStaffSceneState::redraw()
{
    if (!m_addPanel)
        return;
    showRegisterPanels(m_controller, m_addButton, m_addPanel, m_editPanel);
}

void ManStaffSceneState::rebuildCards()
{
    if (!m_cardArea)
        return;
    dropCards(m_cards, m_cardFlow);
    const ManStaffModel &model = m_controller.model();
    for (int row = 0; row < model.rowCount(); ++row) {
        auto *card = new StaffCard(m_cardArea);
        connect(card, &StaffCard::actionRequested, this, [this](StaffCard::Action action, int idstaff) {
            switch (action) {
            case StaffCard::Action::select: return m_controller.onStaffSelected(idstaff);
            case StaffCard::Action::change: return m_controller.onStaffUpdateSelected(idstaff);
            case StaffCard::Action::remove: return m_controller.onStaffRemoveSelect(idstaff);
            }
        });
        m_cardFlow->addWidget(card);
        m_cards << card;
        redrawCard(row);
    }
}

void ManStaffSceneState::redrawCard(int row)
{
    if (row >= 0 && row < m_cards.size() && m_cards[row])
        m_cards[row]->showRow(m_controller.model().index(row, 0));
}

} // namespace tavlin
