/*
 * Builds the driver screen and ties its widgets to ManDriverController. Presses on the table, the
 * row buttons and the panels go to the controller as driver ids or filled forms. The answers come
 * back as signals: changed redraws the panels, editFilled fills the edit panel and focusRequested
 * moves the focus. The state keeps no driver data of its own; the table reads the controller's
 * model directly.
 */
#include "scenes/drivers/scene_man_driver.h"

#include "app/kit/list_view.h"
#include "app/kit/register_panels.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QVBoxLayout>

namespace tavlin {

namespace {

// The buttons of a row, in RowButtons order.
constexpr int kDriverChangeButton = 0;

} // namespace

MySceneState *ManDriverScene::createState() const
{
    return new ManDriverSceneState;
}

// Connected before onInitState starts the controller, so no signal of the start is missed. The
// fill and focus handlers use the panels unchecked, so those two signals must come only after
// buildBody has made them.
ManDriverSceneState::ManDriverSceneState()
{
    connect(&m_controller, &ManDriverController::changed, this, &ManDriverSceneState::redraw);
    connect(&m_controller, &ManDriverController::editFilled, this,
            [this](const DriverForm &form) { m_editPanel->fill(form); });
    connect(&m_controller, &ManDriverController::focusRequested, this,
            [this](DriverField field, bool onAddPanel) {
                (onAddPanel ? m_addPanel : m_editPanel)->focusField(field);
            });
}

void ManDriverSceneState::onInitState()
{
    m_controller.start();
}

void ManDriverSceneState::build()
{
    MySceneState::build();
    // The picker is made in buildBody, so the focus can be set only after the base class has built
    // the body.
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
    // The highlight is the controller's (the row's tint): a press reports the row, the view never selects.
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The columns share the whole table width, while each row keeps a fixed height of 34 pixels.
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(34);
    column->addWidget(m_table, 1);

    connect(m_table, &QTableView::clicked, this, [this](const QModelIndex &index) {
        m_controller.onDriverTapped(index.data(ManDriverModel::IdRole).toInt());
    });
    // The forms are read inside the callbacks, at the time of the confirm, so the controller gets
    // what the fields hold then.
    wireRegisterPanels(m_controller, m_addButton, m_addPanel, m_editPanel,
                       {this, [this] { m_controller.onAddDriverSelect(m_addPanel->form()); }},
                       {this, [this] { m_controller.onUpdateDriverSelect(m_editPanel->form()); }});

    // The order of the labels sets the number that pressed reports: change is 0, which
    // kDriverChangeButton must match, and remove is 1.
    m_rowButtons = new RowButtons(m_table, ManDriverModel::Manage, {QStringLiteral("변경"), QStringLiteral("삭제")},
                                  {.name = QStringLiteral("manDriverRowButton"), .align = Qt::AlignHCenter});
    connect(m_rowButtons, &RowButtons::pressed, this, [this](int which, int row) {
        // The button reports a row number, which is turned into the driver's id through the model
        // at the time of the press.
        const int iddriver = m_controller.model().index(row, 0).data(ManDriverModel::IdRole).toInt();
        if (which == kDriverChangeButton)
            return m_controller.onDriverUpdateSelected(iddriver);
        // Every number other than the change button's ends here, so a further button needs its own
        // branch above or it would ask to remove the driver.
        m_controller.onDriverRemoveSelect(iddriver);
    });
    // Catches up with changes that redraw skipped while there were no panels.
    redraw();
    return body;
}

// The controller can report a change before the body is built; the add panel's pointer is null
// until then and the call does nothing.
void ManDriverSceneState::redraw()
{
    if (!m_addPanel)
        return;
    showRegisterPanels(m_controller, m_addButton, m_addPanel, m_editPanel);
}

} // namespace tavlin
