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

ManCustomerSceneState::ManCustomerSceneState()
{
    connect(&m_controller, &ManCustomerController::changed, this, &ManCustomerSceneState::redraw);
    connect(&m_controller, &ManCustomerController::editFilled, this,
            [this](const CustomerEditForm &form, MemoFace face) { m_editPanel->fill(form, face); });
    connect(&m_controller, &ManCustomerController::focusRequested, this, [this](CustomerField field) {
        if (QWidget *w = fieldOf(field))
            w->setFocus(Qt::OtherFocusReason);
    });
    connect(&m_controller, &ManCustomerController::mileageRequested, this, [this](int idcustomer) {
        SceneArguments arguments;
        arguments.idcustomer = idcustomer;
        goTo(SceneId::customerMileage, arguments, {this, [this, idcustomer](int balance) {
                 m_controller.onMileageReturned(idcustomer, balance);
             }});
    });
    connect(&m_controller, &ManCustomerController::callHistoryRequested, this,
            [this](int idbranch, int idcustomer, const QString &telno) {
                SceneArguments arguments;
                arguments.idbranch = idbranch;
                arguments.idcustomer = idcustomer;
                arguments.telno = telno;
                goTo(SceneId::customerCall, arguments);
            });
    connect(&m_controller, &ManCustomerController::paymentsRequested, this,
            [this](int idcustomer, int idbranch, const QString &telno) {
                SceneArguments arguments;
                arguments.idcustomer = idcustomer;
                arguments.idbranch = idbranch;
                arguments.telno = telno;
                arguments.idpaymentresult = 0;
                goTo(SceneId::customerPayment, arguments);
            });
    ManCustomerModel &model = m_controller.model();
    // The header fits its columns to the rows by itself only when the table is shown again:
    // refit once the view has taken the new rows in (queued behind the model's signal).
    connect(&model, &QAbstractItemModel::modelReset, this, &ManCustomerSceneState::refitColumns);
    connect(&model, &QAbstractItemModel::rowsInserted, this, &ManCustomerSceneState::refitColumns);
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
    const auto search = [this] { m_controller.onLoadCustomerListSelected(m_keyword->text()); };
    connect(m_keyword, &QLineEdit::returnPressed, this, search);
    connect(m_search, &QPushButton::clicked, this, search);

    m_editPanel = new CustomerEditPanel(body);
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
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    header->setMinimumSectionSize(96); // short names and amounts still get room
    header->setSectionResizeMode(ManCustomerModel::Regdate, QHeaderView::Stretch);
    header->setStretchLastSection(false);
    m_table->verticalHeader()->setDefaultSectionSize(34);
    connect(m_table, &QTableView::clicked, this, [this](const QModelIndex &index) {
        m_controller.onRowClicked(index.data(ManCustomerModel::IdRole).toInt());
    });
    m_rowButtons = new RowButtons(m_table, ManCustomerModel::Manage,
                                  {QStringLiteral("마일리지"), QStringLiteral("호출기록"), QStringLiteral("카드결제기록"),
                                   QStringLiteral("푸시알림"), QStringLiteral("정보변경")},
                                  {.name = QStringLiteral("manCustomerRowButton")});
    connect(m_rowButtons, &RowButtons::pressed, this, [this](int which, int row) {
        m_controller.onRowAction(ManCustomerController::RowAction(which),
                                 m_controller.model().index(row, 0).data(ManCustomerModel::IdRole).toInt());
    });
    column->addWidget(m_table, 1);

    refitColumns();
    redraw();
    return body;
}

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
    if (selected)
        m_pushPanel->showReceiver(QString::fromStdString(selected->customer.telno));
    m_pushPanel->setVisible(m_controller.pushPanelShown());
}

void ManCustomerSceneState::refitColumns()
{
    if (m_table)
        QMetaObject::invokeMethod(m_table->horizontalHeader(), "resizeSections", Qt::QueuedConnection);
}

} // namespace tavlin
