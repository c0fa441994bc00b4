/*
 * Lays out three amount fields with their buttons over a customer's mileage ledger and passes what
 * the operator enters to the controller, which holds the ledger's model and the balance. The
 * controller has to exist before the body is built, because the table takes its model from it.
 * Button clicks and Enter in a field both end in one press step that picks the controller's
 * operation; the controller answers by signals that clear or focus a field and by model changes
 * that repaint row highlights. Leaving hands the last known balance back to the page underneath.
 */
#include "scenes/customers/scene_customer_mileage.h"

#include "app/app_navigator.h"
#include "app/kit/list_view.h"
#include "app/kit/fields/number_field.h"
#include "app/kit/page_title_bar.h"
#include "core/kit/number_text.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace tavlin {

MySceneState *CustomerMileageScene::createState() const
{
    return new CustomerMileageSceneState;
}

void CustomerMileageSceneState::onInitState()
{
    m_controller = std::make_unique<CustomerMileageController>(
        *this, sceneAs<CustomerMileageScene>().idcustomer);
    // The lambdas look the field up when the signal fires, so they can be connected here although
    // buildAmount fills m_fields later.
    connect(m_controller.get(), &CustomerMileageController::fieldCleared, this,
            [this](MileageField field) { m_fields[size_t(field)]->clear(); });
    connect(m_controller.get(), &CustomerMileageController::focusRequested, this,
            [this](MileageField field) { m_fields[size_t(field)]->setFocus(Qt::OtherFocusReason); });
    m_controller->start();
}

void CustomerMileageSceneState::build()
{
    MySceneState::build();
    // Comes after the base build because m_fields is empty until buildBody has run.
    m_fields[size_t(MileageField::grant)]->setFocus(Qt::OtherFocusReason);
}

QWidget *CustomerMileageSceneState::buildBody()
{
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("customerMileageBody"));
    body->setAttribute(Qt::WA_StyledBackground);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);

    m_titleBar = new PageTitleBar(QStringLiteral("고객 마일리지 관리"), body);
    connect(m_titleBar, &PageTitleBar::leaveRequested, this, &CustomerMileageSceneState::leave);
    column->addWidget(m_titleBar);

    auto *amounts = new QHBoxLayout;
    amounts->setContentsMargins(12, 8, 12, 4);
    amounts->setSpacing(16);
    amounts->addWidget(buildAmount(body, MileageField::grant, QStringLiteral("지급")));
    amounts->addWidget(buildAmount(body, MileageField::deduct, QStringLiteral("차감")));
    amounts->addWidget(buildAmount(body, MileageField::balance, QStringLiteral("잔액 변경")));
    amounts->addStretch(1);
    column->addLayout(amounts);

    m_table = new QTableView(body);
    m_table->setObjectName(QStringLiteral("customerMileageTable"));
    m_table->setModel(&m_controller->model());
    setUpListView(m_table);
    // The highlight is the model's: a click toggles it.
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    connect(m_table, &QTableView::clicked, this, [this](const QModelIndex &index) {
        m_controller->onRowClicked(index.data(CustomerMileageModel::IdRole).toInt());
    });
    // The changed span includes both ends: a change from row 2 to row 4 repaints rows 2, 3 and 4.
    // m_table is a QPointer, so the loop stops at once if the table has been destroyed.
    connect(&m_controller->model(), &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &from, const QModelIndex &to) {
                for (int row = from.row(); m_table && row <= to.row(); ++row)
                    showRowHighlight(m_table, row, SelectedRowRole);
            });
    auto *tableBox = new QVBoxLayout;
    tableBox->setContentsMargins(12, 4, 12, 12);
    tableBox->addWidget(m_table);
    column->addLayout(tableBox, 1);
    return body;
}

// The field and its button are stored under the enum's value, so the MileageField values must stay
// within 0 to 2, the size of both arrays.
QWidget *CustomerMileageSceneState::buildAmount(QWidget *parent, MileageField field, const QString &buttonText)
{
    auto *group = new QWidget(parent);
    auto *row = new QHBoxLayout(group);
    row->setContentsMargins(0, 0, 0, 0);
    auto *amount = new NumberField(false, group);
    amount->setObjectName(QStringLiteral("customerMileageAmount"));
    amount->setPlaceholderText(mileageFieldHint(field));
    auto *button = new QPushButton(buttonText, group);
    button->setObjectName(QStringLiteral("customerMileageButton"));
    button->setAutoDefault(false);
    row->addWidget(amount);
    row->addWidget(button);
    connect(button, &QPushButton::clicked, this, [this, field] { press(field); });
    connect(amount, &QLineEdit::returnPressed, this, [this, field] { press(field); });
    m_fields[size_t(field)] = amount;
    m_buttons[size_t(field)] = button;
    return group;
}

// The text goes to the controller as typed, with no parsing or check here.
void CustomerMileageSceneState::press(MileageField field)
{
    const QString text = m_fields[size_t(field)]->text();
    switch (field) {
    case MileageField::grant: return m_controller->add(text);
    case MileageField::deduct: return m_controller->subtract(text);
    case MileageField::balance: return m_controller->updateBalance(text);
    }
}

// The range is tested on the 64-bit balance before it is narrowed to int. A balance of 1500 within
// the limit pops as 1500; -1, or one above kWholeFieldMax, pops as an empty QVariant, so the
// caller gets no number.
void CustomerMileageSceneState::leave()
{
    const std::int64_t balance = m_controller->balance();
    if (AppNavigator *nav = navigator())
        nav->pop(balance >= 0 && balance <= kWholeFieldMax ? QVariant(int(balance)) : QVariant());
}

} // namespace tavlin
