/*
 * Runs the customer search page: a branch picker and a keyword on top, panels for editing a
 * customer and for sending a message, and the table of customers found. The controller holds the
 * model, the selection and which panel is open; widgets report what the operator does, and its
 * signals refresh the panels, move the focus or open another page. The rows carry real button
 * widgets, which are placed again whenever the model gains rows. The signals are connected before
 * the controller starts, so some handlers can run while the widgets don't exist yet.
 */
#include "scenes/customers/scene_man_customer.h"

#include "app/kit/branch_picker_widget.h"
#include "app/kit/list_view.h"
#include "scenes/customers/man_customer_parts.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace tavlin {

MySceneState *ManCustomerScene::createState() const
{
    return new ManCustomerSceneState;
}

// The controller is a member, so its signals can be connected here, ahead of the start in
// onInitState. redraw, placeRowButtons and fieldOf return early while buildBody hasn't made their
// widgets.
ManCustomerSceneState::ManCustomerSceneState()
{
    connect(&m_controller, &ManCustomerController::changed, this, &ManCustomerSceneState::redraw);
    connect(&m_controller, &ManCustomerController::editFilled, this,
            [this](const CustomerEditForm &form, MemoFace face) { m_editPanel->fill(form, face); });
    connect(&m_controller, &ManCustomerController::focusRequested, this, [this](CustomerField field) {
        if (QWidget *w = fieldOf(field))
            w->setFocus(Qt::OtherFocusReason);
    });
    // The id is captured, so the balance that comes back is credited to the customer whose page
    // was opened, even if the selection has changed since.
    connect(&m_controller, &ManCustomerController::mileageRequested, this, [this](int idcustomer) {
        goToCustomerMileageScene(idcustomer, {this, [this, idcustomer](int balance) {
                                                  m_controller.onMileageReturned(idcustomer, balance);
                                              }});
    });
    connect(&m_controller, &ManCustomerController::callHistoryRequested, this,
            [this](int idbranch, int idcustomer, const QString &telno) {
                goToCustomerCallScene(idbranch, idcustomer, telno);
            });
    // This signal gives the customer before the branch, while callHistoryRequested gives the
    // branch first. Both are ints, so a swap would compile unnoticed.
    connect(&m_controller, &ManCustomerController::paymentsRequested, this,
            [this](int idcustomer, int idbranch, const QString &telno) {
                goToCustomerPaymentScene(idcustomer, idbranch, telno, 0);
            });
    ManCustomerModel &model = m_controller.model();
    // New rows get their buttons; a moved row keeps its own.
    connect(&model, &QAbstractItemModel::modelReset, this, &ManCustomerSceneState::placeRowButtons);
    connect(&model, &QAbstractItemModel::rowsInserted, this, &ManCustomerSceneState::placeRowButtons);
    // Connected before the table is built, hence the test of m_table in the loop; the span
    // includes its last row.
    connect(&model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &from, const QModelIndex &to) {
                for (int row = from.row(); m_table && row <= to.row(); ++row)
                    showRowHighlight(m_table, row, SelectedRowRole);
            });
}

void ManCustomerSceneState::onInitState()
{
    const auto &scene = sceneAs<ManCustomerScene>();
    m_controller.start(scene.idbranch, scene.telno);
}

void ManCustomerSceneState::build()
{
    MySceneState::build();
    m_keyword->setFocus(Qt::OtherFocusReason);
}

QWidget *ManCustomerSceneState::buildBody()
{
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("manCustomerBody"));
    body->setAttribute(Qt::WA_StyledBackground);
    auto *column = new QVBoxLayout(body);

    auto *top = new QHBoxLayout;
    m_picker = new BranchPickerWidget(m_controller.picker(), body);
    m_keyword = new QLineEdit(m_controller.startKeyword(), body);
    m_keyword->setObjectName(QStringLiteral("manCustomerKeyword"));
    m_keyword->setPlaceholderText(QStringLiteral("이름/전화번호 검색"));
    m_keyword->setAlignment(Qt::AlignCenter);
    m_search = new QPushButton(QStringLiteral("검색"), body);
    m_search->setObjectName(QStringLiteral("manCustomerSearch"));
    m_search->setAutoDefault(false);
    top->addWidget(m_picker, 1);
    top->addWidget(m_keyword);
    top->addWidget(m_search);
    column->addLayout(top);
    // Enter and the button share this, and the keyword is read at the moment of the search.
    const auto search = [this] { m_controller.onLoadCustomerListSelected(m_keyword->text()); };
    connect(m_keyword, &QLineEdit::returnPressed, this, search);
    connect(m_search, &QPushButton::clicked, this, search);

    m_editPanel = new CustomerEditPanel(body);
    // The form is read when the operator confirms, not when the callback is set. Neither confirm
    // nor cancel hides the panel here; redraw does that from the controller's state.
    m_editPanel->onConfirm({this, [this] { m_controller.onUpdateCustomerSelect(m_editPanel->form()); }});
    m_editPanel->onCancel({this, [this] { m_controller.closeEditPanel(); }});
    m_pushPanel = new CustomerPushPanel(body);
    m_pushPanel->onConfirm({this, [this] {
                                m_controller.onSendMessageSelect(m_pushPanel->title(), m_pushPanel->content());
                            }});
    m_pushPanel->onCancel({this, [this] { m_controller.closePushPanel(); }});
    column->addWidget(m_editPanel);
    column->addWidget(m_pushPanel);

    m_table = new QTableView(body);
    m_table->setObjectName(QStringLiteral("manCustomerTable"));
    m_table->setModel(&m_controller.model());
    setUpListView(m_table);
    // The highlight is the controller's: a click toggles it.
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    QHeaderView *header = m_table->horizontalHeader();
    // The mode for the whole header comes first, since it would overwrite the one given to
    // Regdate, which takes the remaining width. The model must already be set, because a single
    // section can be addressed only once it exists.
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    header->setMinimumSectionSize(96); // short names and amounts still get room
    header->setSectionResizeMode(ManCustomerModel::Regdate, QHeaderView::Stretch);
    header->setStretchLastSection(false);
    m_table->verticalHeader()->setDefaultSectionSize(34);
    connect(m_table, &QTableView::clicked, this, [this](const QModelIndex &index) {
        m_controller.onRowClicked(index.data(ManCustomerModel::IdRole).toInt());
    });
    column->addWidget(m_table, 1);

    // Rows that arrived before the table existed got no buttons, and the panels weren't drawn, so
    // both are caught up here.
    placeRowButtons();
    redraw();
    return body;
}

// Asks the edit panel first and the message panel for what it doesn't have. The two are built
// together, so the one null test covers both.
QWidget *ManCustomerSceneState::fieldOf(CustomerField field) const
{
    if (!m_editPanel)
        return nullptr;
    if (QWidget *w = m_editPanel->field(field))
        return w;
    return m_pushPanel->field(field);
}

void ManCustomerSceneState::redraw()
{
    if (!m_editPanel)
        return;
    m_editPanel->setVisible(m_controller.editPanelOpen());
    const auto &selected = m_controller.selected();
    // Without a selection the receiver's number is left as it was; whether the panel shows is
    // decided separately below.
    if (selected)
        m_pushPanel->showReceiver(QString::fromStdString(selected->customer.telno));
    m_pushPanel->setVisible(m_controller.pushPanelShown());
}

// Finds the buttons by customer rather than by row, as rows can move. Gives null when the table
// isn't built, the customer isn't listed or the cell holds no buttons.
CustomerRowButtons *ManCustomerSceneState::rowButtons(int idcustomer) const
{
    const int row = m_controller.model().rowOf(idcustomer);
    if (!m_table || row < 0)
        return nullptr;
    return qobject_cast<CustomerRowButtons *>(
        m_table->indexWidget(m_controller.model().index(row, ManCustomerModel::Manage)));
}

void ManCustomerSceneState::placeRowButtons()
{
    if (!m_table)
        return;
    const ManCustomerModel &model = m_controller.model();
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex cell = model.index(row, ManCustomerModel::Manage);
        const int idcustomer = cell.data(ManCustomerModel::IdRole).toInt();
        auto *buttons = qobject_cast<CustomerRowButtons *>(m_table->indexWidget(cell));
        // Buttons already standing for this row's customer are kept. If one customer is inserted
        // above two others, the view carries their buttons along with their rows, so only row 0
        // gets new ones.
        if (buttons && buttons->idcustomer() == idcustomer)
            continue;
        buttons = new CustomerRowButtons(idcustomer);
        // The action comes with the id stored in the buttons, so it reaches the right customer
        // after the row has moved.
        connect(buttons, &CustomerRowButtons::actionRequested, this,
                [this](ManCustomerController::RowAction action, int id) { m_controller.onRowAction(action, id); });
        // The view takes ownership of the buttons and disposes of those the cell held before.
        m_table->setIndexWidget(cell, buttons);
        showRowHighlight(m_table, row, SelectedRowRole);
    }
    // The header fits its columns to the rows by itself only when the table is shown again:
    // refit once the view has taken the new rows in (queued behind the model's signal).
    QMetaObject::invokeMethod(m_table->horizontalHeader(), "resizeSections", Qt::QueuedConnection);
}

} // namespace tavlin
