#include "scenes/drivers/scene_man_driver.h"

#include "app/kit/list_view.h"
#include "app/kit/register_panels.h"
#include "core/kit/list_roles.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace tavlin {

MySceneState *ManDriverScene::createState() const
{
    return new ManDriverSceneState;
}

ManDriverSceneState::ManDriverSceneState()
{
    connect(&m_controller, &ManDriverController::changed, this, &ManDriverSceneState::redraw);
    connect(&m_controller, &ManDriverController::editFilled, this,
            [this](const DriverForm &form) { m_editPanel->fill(form); });
    connect(&m_controller, &ManDriverController::focusRequested, this,
            [this](DriverField field, bool onAddPanel) {
                (onAddPanel ? m_addPanel : m_editPanel)->focusField(field);
            });
    ManDriverModel &model = m_controller.model();
    // Once the view has taken the change in, so the cells are where the rows now are.
    const auto later = Qt::QueuedConnection;
    connect(&model, &QAbstractItemModel::modelReset, this, &ManDriverSceneState::rebuildRowButtons, later);
    connect(&model, &QAbstractItemModel::rowsInserted, this, &ManDriverSceneState::rebuildRowButtons, later);
    connect(&model, &QAbstractItemModel::rowsRemoved, this, &ManDriverSceneState::rebuildRowButtons, later);
    connect(&model, &QAbstractItemModel::rowsMoved, this, &ManDriverSceneState::rebuildRowButtons, later);
    connect(&model, &QAbstractItemModel::dataChanged, this, &ManDriverSceneState::showHighlight);
}

void ManDriverSceneState::onInitState()
{
    m_controller.start();
}

void ManDriverSceneState::build()
{
    MySceneState::build();
    m_picker->startField()->setFocus(Qt::OtherFocusReason);
}

QWidget *ManDriverSceneState::buildBody()
{
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("manDriverBody"));
    body->setAttribute(Qt::WA_StyledBackground);
    auto *column = new QVBoxLayout(body);

    m_picker = new BranchPickerWidget(m_controller.picker(), body);
    m_addButton = new QPushButton(QStringLiteral("기사 등록"), body);
    m_addButton->setObjectName(QStringLiteral("manDriverAddButton"));
    column->addLayout(registerPickerRow(m_picker, m_addButton));

    m_addPanel = new DriverPanel(DriverPanel::Kind::add, body);
    m_editPanel = new DriverPanel(DriverPanel::Kind::edit, body);
    column->addWidget(m_addPanel);
    column->addWidget(m_editPanel);

    m_table = new QTableView(body);
    m_table->setObjectName(QStringLiteral("manDriverTable"));
    m_table->setModel(&m_controller.model());
    setUpListView(m_table);
    // The highlight is the controller's: a press reports the row, the view never selects.
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(34);
    column->addWidget(m_table, 1);

    connect(m_table, &QTableView::clicked, this, [this](const QModelIndex &index) {
        m_controller.onDriverTapped(index.data(ManDriverModel::IdRole).toInt());
    });
    wireRegisterPanels(m_controller, m_addButton, m_addPanel, m_editPanel,
                       {this, [this] { m_controller.onAddDriverSelect(m_addPanel->form()); }},
                       {this, [this] { m_controller.onUpdateDriverSelect(m_editPanel->form()); }});

    rebuildRowButtons();
    redraw();
    return body;
}

DriverRowButtons *ManDriverSceneState::rowButtons(int row) const
{
    const QModelIndex cell = m_controller.model().index(row, ManDriverModel::Manage);
    return m_table ? qobject_cast<DriverRowButtons *>(m_table->indexWidget(cell)) : nullptr;
}

void ManDriverSceneState::redraw()
{
    if (!m_addPanel)
        return;
    showRegisterPanels(m_controller, m_addButton, m_addPanel, m_editPanel);
}

void ManDriverSceneState::rebuildRowButtons()
{
    if (!m_table)
        return;
    const ManDriverModel &model = m_controller.model();
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex cell = model.index(row, ManDriverModel::Manage);
        const int iddriver = cell.data(ManDriverModel::IdRole).toInt();
        if (auto *now = qobject_cast<DriverRowButtons *>(m_table->indexWidget(cell));
            now && now->iddriver() == iddriver)
            continue;
        auto *buttons = new DriverRowButtons(iddriver);
        connect(buttons, &DriverRowButtons::actionRequested, this,
                [this](DriverRowButtons::Action action, int id) {
                    if (action == DriverRowButtons::Action::change)
                        return m_controller.onDriverUpdateSelected(id);
                    m_controller.onDriverRemoveSelect(id);
                });
        m_table->setIndexWidget(cell, buttons);
    }
    showHighlight();
}

void ManDriverSceneState::showHighlight()
{
    if (!m_table)
        return;
    QItemSelectionModel *selection = m_table->selectionModel();
    const ManDriverModel &model = m_controller.model();
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex first = model.index(row, 0);
        const bool on = first.data(SelectedRowRole).toBool();
        if (on != selection->isRowSelected(row))
            selection->select(first, (on ? QItemSelectionModel::Select : QItemSelectionModel::Deselect)
                                         | QItemSelectionModel::Rows);
    }
}

} // namespace tavlin
