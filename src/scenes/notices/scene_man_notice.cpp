/*
 * Draws the notices of the chosen branch in a table, with controls for adding, changing and
 * removing them. The body passes presses to the controller, which holds the panel flags, the
 * picker's state and the table model. The controller answers with signals: changed leads to
 * redraw, the other two fill the edit panel or move the keyboard. These are connected in the
 * constructor, before the widgets exist, so redraw has to bear an unbuilt body. The view's row
 * numbers are turned into notice ids before they reach the controller.
 */
#include "scenes/notices/scene_man_notice.h"

#include "app/kit/list_view.h"
#include "app/kit/row_buttons.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <QVBoxLayout>

namespace tavlin {

namespace {

// The buttons of a row, in RowButtons order.
constexpr int kNoticeChangeButton = 0;

} // namespace

MySceneState *ManNoticeScene::createState() const
{
    return new ManNoticeSceneState;
}

ManNoticeSceneState::ManNoticeSceneState()
{
    connect(&m_controller, &ManNoticeController::changed, this, &ManNoticeSceneState::redraw);
    connect(&m_controller, &ManNoticeController::editFilled, this,
            [this](const NoticeForm &form) { m_editPanel->fill(form); });
    connect(&m_controller, &ManNoticeController::focusRequested, this,
            [this](NoticeField field, bool onAddPanel) {
                (onAddPanel ? m_addPanel : m_editPanel)->focusField(field);
            });
}

void ManNoticeSceneState::onInitState()
{
    m_controller.start();
}

void ManNoticeSceneState::build()
{
    // m_picker is set in buildBody, so the base build has to come before the first focus is
    // chosen.
    MySceneState::build();
    QLineEdit *start = m_controller.picker().searchShown() ? m_picker->search() : m_picker->field();
    start->setFocus(Qt::OtherFocusReason);
}

QWidget *ManNoticeSceneState::buildBody()
{
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("manNoticeBody"));
    body->setAttribute(Qt::WA_StyledBackground);
    auto *column = new QVBoxLayout(body);

    auto *top = new QHBoxLayout;
    m_picker = new BranchPickerWidget(m_controller.picker(), body);
    m_addButton = new QPushButton(QStringLiteral("공지 등록"), body);
    m_addButton->setObjectName(QStringLiteral("manNoticeAddButton"));
    m_addButton->setAutoDefault(false);
    top->addWidget(m_picker, 1);
    top->addWidget(m_addButton);
    column->addLayout(top);

    m_addPanel = new NoticePanel(NoticePanel::Kind::add, body);
    m_editPanel = new NoticePanel(NoticePanel::Kind::edit, body);
    column->addWidget(m_addPanel);
    column->addWidget(m_editPanel);

    m_table = new QTableView(body);
    m_table->setObjectName(QStringLiteral("manNoticeTable"));
    m_table->setModel(&m_controller.model());
    setUpListView(m_table);
    // The controller's selection is the one drawn (the row's tint).
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setWordWrap(false);
    // Title alone takes the spare width; a stretched last section would compete with it.
    m_table->horizontalHeader()->setStretchLastSection(false);
    // The order of the labels sets the numbers that pressed reports: 0 is "변경", and the handler
    // below takes any other number as "삭제".
    m_rowButtons = new RowButtons(m_table, ManNoticeModel::Manage, {QStringLiteral("변경"), QStringLiteral("삭제")});
    fitColumns();
    // The columns follow the rows' texts.
    followRows(m_controller.model(), m_table, [this] { fitColumns(); }, [this](int) { fitColumns(); });
    column->addWidget(m_table, 1);

    connect(m_table, &QTableView::clicked, this,
            [this](const QModelIndex &index) { m_controller.onNoticeTapped(idAt(index.row())); });
    connect(m_rowButtons, &RowButtons::pressed, this, [this](int which, int row) {
        if (which == kNoticeChangeButton)
            m_controller.onNoticeUpdateSelected(idAt(row));
        else
            m_controller.onNoticeRemoveSelect(idAt(row));
    });
    connect(m_addButton, &QPushButton::clicked, &m_controller, &ManNoticeController::openAddPanel);
    m_addPanel->onConfirm({this, [this] { m_controller.onAddNoticeSelect(m_addPanel->form()); }});
    m_addPanel->onCancel({this, [this] { m_controller.closeAddPanel(); }});
    m_editPanel->onConfirm({this, [this] { m_controller.onUpdateNoticeSelect(m_editPanel->form()); }});
    m_editPanel->onCancel({this, [this] { m_controller.closeEditPanel(); }});

    // Sets the first visibility of the panels, since a change signalled before they existed was
    // passed over.
    redraw();
    return body;
}

void ManNoticeSceneState::fitColumns()
{
    // Setting the modes again measures the columns anew at the next layout.
    QHeaderView *header = m_table->horizontalHeader();
    // This sets the mode of all columns at once, so Title has to get its own mode after it.
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    header->setSectionResizeMode(ManNoticeModel::Title, QHeaderView::Stretch);
}

// Turns a view row into its notice id through the IdRole of column 0. An invalid index gives an
// empty variant and so the id 0.
int ManNoticeSceneState::idAt(int row)
{
    return m_controller.model().index(row, 0).data(ManNoticeModel::IdRole).toInt();
}

void ManNoticeSceneState::redraw()
{
    if (!m_addPanel)
        return;
    // The add button goes away while its own panel is open; the edit panel has no effect on it.
    m_addButton->setVisible(!m_controller.addPanelOpen());
    m_addPanel->setVisible(m_controller.addPanelOpen());
    m_editPanel->setVisible(m_controller.editPanelOpen());
}

} // namespace tavlin
