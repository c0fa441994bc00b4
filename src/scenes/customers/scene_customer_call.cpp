/*
 * Shows one customer's calls in a list, with the selected call's particulars and actions above it.
 * User input goes to the controller, which holds the selection, the open payment or receipt and
 * the unsettled payments; its signals come back to redraw(), followPayment(), followReceipt() and
 * followHeld(), which make the widgets match. No handler changes the view directly, so a new
 * action should take the same round trip. The controller is created on first use, possibly before
 * the widgets exist, and buildBody() ends by drawing whatever state it has already reached.
 */
#include "scenes/customers/scene_customer_call.h"

#include "app/app_navigator.h"
#include "core/screen_base/menu_rules.h"
#include "app/kit/flow_layout.h"
#include "app/kit/list_view.h"
#include "app/screen_base/overlay.h"
#include "app/kit/fields/phone_field.h"
#include "app/kit/round_badge.h"
#include "app/screen_registry.h"
#include "core/customers/customer_call_model.h"
#include "scenes/receipt/receipt_overlay.h"
#include "scenes/board/widget_driver_assignment.h"
#include "scenes/payment/payment_overlay.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace tavlin {

namespace {

constexpr int kBadgeSize = 64;

// With autoDefault off, Enter pressed in an input inside a dialog cannot trigger one of these
// buttons by accident.
QPushButton *button(const QString &text, const char *objectName, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(objectName));
    b->setAutoDefault(false);
    return b;
}

} // namespace

// Arguments left out become 0 or an empty string, and the controller receives them in that form.
CustomerCallScene::CustomerCallScene(SceneId sceneId, const SceneArguments &arguments)
    : MyScene(sceneId), idbranch(arguments.idbranch.value_or(0)), idcustomer(arguments.idcustomer.value_or(0)),
      telno(arguments.telno.value_or(QString()))
{
}

MySceneState *CustomerCallScene::createState() const
{
    return new CustomerCallSceneState;
}

CustomerCallSceneState::CustomerCallSceneState() = default;
CustomerCallSceneState::~CustomerCallSceneState() = default;

// The only way to reach the controller. The first call creates it and connects the signals before
// anyone can use it, so even those emitted during start() reach this state. Later calls return the
// same object.
CustomerCallController &CustomerCallSceneState::controller()
{
    if (!m_controller) {
        const auto &scene = sceneAs<CustomerCallScene>();
        m_controller = std::make_unique<CustomerCallController>(host(), scene.idbranch, scene.idcustomer, scene.telno);
        connect(m_controller.get(), &CustomerCallController::changed, this, &CustomerCallSceneState::redraw);
        connect(m_controller.get(), &CustomerCallController::boardRequested, this, &CustomerCallSceneState::openBoard);
        connect(m_controller.get(), &CustomerCallController::paymentViewChanged, this,
                &CustomerCallSceneState::followPayment);
        connect(m_controller.get(), &CustomerCallController::receiptChanged, this,
                &CustomerCallSceneState::followReceipt);
        connect(&m_controller->money(), &CallMoney::heldChanged, this, &CustomerCallSceneState::followHeld);
    }
    return *m_controller;
}

void CustomerCallSceneState::onInitState()
{
    controller().start();
}

void CustomerCallSceneState::build()
{
    // m_table is created in buildBody(), so the base build has to come before the focus call.
    MySceneState::build();
    m_table->setFocus(Qt::OtherFocusReason);
}

QWidget *CustomerCallSceneState::buildBody()
{
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("customerCallBody"));
    body->setAttribute(Qt::WA_StyledBackground);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_titleBar = new PageTitleBar(QStringLiteral("고객 호출 관리"), body);
    connect(m_titleBar, &PageTitleBar::leaveRequested, this, &CustomerCallSceneState::leave);
    column->addWidget(m_titleBar);

    auto *content = new QVBoxLayout;
    content->setContentsMargins(12, 8, 12, 12);
    content->setSpacing(8);
    // Has no text yet; followHeld() words it and decides whether it is visible.
    m_held = button(QString(), "customerCallHeld", body);
    connect(m_held, &QPushButton::clicked, this, [this] { controller().money().resolve(); });
    content->addWidget(m_held);
    m_detail = buildDetail(body);
    content->addWidget(m_detail);

    m_table = new QTableView(body);
    m_table->setObjectName(QStringLiteral("customerCallList"));
    // The view does not own its model; it stays with the controller.
    m_table->setModel(&controller().model());
    setUpListView(m_table);
    // The tint is the model's: a tap flips it.
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->verticalHeader()->hide();
    QHeaderView *header = m_table->horizontalHeader();
    header->setStretchLastSection(false);
    header->setMinimumSectionSize(48);
    // The ids, kinds, states, dates and fees keep their width; the places share the rest.
    m_table->ensurePolished();
    // The table has been polished by now, so the style sheet's font is in effect and the samples
    // are measured as they will be drawn. Each width is a sample text plus some padding, which
    // lets the columns follow a change of font size.
    const QFontMetrics metrics = m_table->fontMetrics();
    const int dateWidth = metrics.horizontalAdvance(QStringLiteral("2026-12-15 00:00:00")) + 20;
    // One entry per column from 0 up to and including Fee, in column order. A column inserted
    // before Fee needs its own entry here, otherwise the loop below reads past the end of the
    // array.
    const int widths[] = {metrics.horizontalAdvance(QStringLiteral("접수번호")) + 24,
                          metrics.horizontalAdvance(QStringLiteral("퀵서비스")) + 20,
                          metrics.horizontalAdvance(QStringLiteral("취소접수")) + 20,
                          dateWidth,
                          dateWidth,
                          metrics.horizontalAdvance(QStringLiteral("미/000,000")) + 20};
    for (int c = 0; c <= CustomerCallModel::Fee; ++c) {
        header->setSectionResizeMode(c, QHeaderView::Fixed);
        header->resizeSection(c, widths[c]);
    }
    header->setSectionResizeMode(CustomerCallModel::Start, QHeaderView::Stretch);
    header->setSectionResizeMode(CustomerCallModel::Dest, QHeaderView::Stretch);
    // The call is identified by its id from the model, not by its row number, so the controller
    // does not depend on where the row stands.
    connect(m_table, &QTableView::clicked, this, [this](const QModelIndex &index) {
        if (index.isValid())
            controller().onRowTapped(index.data(CustomerCallModel::IdRole).toInt());
    });
    // The chosen call's particulars come right after the list in the Tab order.
    setRowPanel(m_table, m_detail);
    content->addWidget(m_table, 1);
    column->addLayout(content, 1);

    // The overlays are children of body but not in its layout. Being created after the content,
    // they stack above it when they open. Their close requests only tell the controller, and the
    // resulting signal does the closing.
    m_payment = new PaymentOverlay(body);
    connect(m_payment, &PaymentOverlay::closeRequested, this, [this] { controller().closePaymentView(); });
    m_receipt = new ReceiptOverlay(body);
    connect(m_receipt, &ReceiptOverlay::closeRequested, this, [this] { controller().closeReceipt(); });
    // The controller may have started and changed before these widgets existed. Those signals had
    // nothing to draw on, so the current state is picked up here.
    redraw();
    followHeld();
    return body;
}

QWidget *CustomerCallSceneState::buildDetail(QWidget *parent)
{
    auto *panel = new QWidget(parent);
    panel->setObjectName(QStringLiteral("customerCallDetail"));
    panel->setAttribute(Qt::WA_StyledBackground);
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(12, 8, 12, 8);
    column->setSpacing(6);
    auto *top = new QHBoxLayout;
    top->setSpacing(16);
    m_badge = new RoundBadge(kBadgeSize, panel);
    m_badge->setObjectName(QStringLiteral("customerCallBadge"));
    top->addWidget(m_badge, 0, Qt::AlignTop);
    // The lines (with the payment's and the receipt's buttons) are made before the actions, so
    // the Tab order walks the panel as it reads.
    auto *lines = new QWidget(panel);
    // Stays empty until redraw() fills it for the selected call.
    m_lines = new QGridLayout(lines);
    m_lines->setContentsMargins(0, 0, 0, 0);
    m_lines->setHorizontalSpacing(24);
    m_lines->setVerticalSpacing(2);
    top->addWidget(lines, 1);
    column->addLayout(top);
    column->addWidget(buildActions(panel));
    return panel;
}

// Creates every action once, whether or not it applies. redraw() then shows the ones the
// controller offers for the selected call, so the handlers need no check of their own.
QWidget *CustomerCallSceneState::buildActions(QWidget *parent)
{
    auto *actions = new QWidget(parent);
    auto *flow = new FlowLayout(actions, 12, 6);
    // Badge width plus the spacing beside it, 64 + 16 = 80, so the actions begin under the text
    // lines and not under the badge. It has to change together with the spacing set in
    // buildDetail().
    flow->setContentsMargins(kBadgeSize + 16, 0, 0, 0);
    m_reApply = button(QStringLiteral("대기로 재접수"), "customerCallReApply", actions);
    connect(m_reApply, &QPushButton::clicked, this, [this] { controller().onReApplyCallSelected(); });
    flow->addWidget(m_reApply);
    m_refund = button(QStringLiteral("환불"), "customerCallRefund", actions);
    connect(m_refund, &QPushButton::clicked, this, [this] { controller().onCallRefundSelected(); });
    flow->addWidget(m_refund);

    // The driver line is built for the selected call (redraw).
    m_driverRow = new QWidget(actions);
    auto *driverBox = new QHBoxLayout(m_driverRow);
    driverBox->setContentsMargins(0, 0, 0, 0);
    flow->addWidget(m_driverRow);

    m_externalRow = new QWidget(actions);
    auto *ext = new QHBoxLayout(m_externalRow);
    ext->setContentsMargins(0, 0, 0, 0);
    ext->setSpacing(6);
    m_extName = new QLineEdit(m_externalRow);
    m_extName->setObjectName(QStringLiteral("customerCallExtName"));
    m_extName->setPlaceholderText(QStringLiteral("기사 이름 입력"));
    m_extPhone = new PhoneField(m_externalRow);
    m_extPhone->setObjectName(QStringLiteral("customerCallExtPhone"));
    m_extPhone->setPlaceholderText(QStringLiteral("기사 전화번호"));
    auto *save = button(QStringLiteral("외부배차 자료저장"), "customerCallExtSave", m_externalRow);
    // Shared by the save button and Enter in the phone field. The texts are read when it runs, not
    // when it is connected.
    const auto saveExternal = [this] { controller().onCallExternalBechaSelected(m_extName->text(), m_extPhone->text()); };
    connect(save, &QPushButton::clicked, this, saveExternal);
    // Enter in the name moves on to the phone number and does not save yet.
    connect(m_extName, &QLineEdit::returnPressed, m_extPhone, [this] { m_extPhone->setFocus(Qt::TabFocusReason); });
    connect(m_extPhone, &QLineEdit::returnPressed, this, saveExternal);
    ext->addWidget(m_extName);
    ext->addWidget(m_extPhone);
    ext->addWidget(save);
    flow->addWidget(m_externalRow);
    return actions;
}

// Rebuilds the detail panel from the controller's selected call. The text lines are made anew each
// time, while the action widgets are kept and only shown or hidden. The early return covers a
// change that arrives before buildBody() has made the panel.
void CustomerCallSceneState::redraw()
{
    if (!m_detail)
        return;
    const CallItem *item = controller().selectedCall();
    m_detail->setVisible(item != nullptr);
    // Deleted later and not at once, because this may be running inside a click of the payment or
    // receipt button that sits in one of these rows; destroying the sender during its own signal
    // would crash.
    for (const DetailLine &line : m_lineRows)
        line.row->deleteLater();
    m_lineRows.clear();
    // Both buttons lived in the rows just dropped. They are set again below only if the new call
    // offers them, so null means "not offered".
    m_pay = nullptr;
    m_receiptButton = nullptr;
    if (!item)
        return;
    m_badge->showState(QColor::fromRgba(item->getColor()), QString::fromStdString(item->getStateString()));

    const CustomerCallController::Actions shown = controller().actions();
    // Money and people on the left, the places and dates on the right.
    const std::vector<CallDetailLine> lines = callDetailLines(*item);
    int split = 0;
    while (split < int(lines.size()) && !lines[size_t(split)].text.startsWith(QStringLiteral("출발: ")))
        ++split;
    for (int i = 0; i < int(lines.size()); ++i) {
        const CallDetailLine &line = lines[size_t(i)];
        auto *row = new QWidget(m_lines->parentWidget());
        auto *box = new QHBoxLayout(row);
        box->setContentsMargins(0, 0, 0, 0);
        box->setSpacing(8);
        auto *label = new QLabel(line.text, row);
        label->setObjectName(QStringLiteral("customerCallLine"));
        // Set before the label is first shown, so the style sheet sees it when it styles the
        // label.
        label->setProperty("accent", line.kind == CallDetailLine::unpaid);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        box->addWidget(label);
        // The receipt beside what was paid, the payment beside what is not: each only when
        // the controller offers it (a payment made outside the gateway has no receipt here).
        if (line.kind == CallDetailLine::paid && shown.receipt) {
            m_receiptButton = button(QStringLiteral("영수증"), "customerCallReceipt", row);
            connect(m_receiptButton, &QPushButton::clicked, this, [this] { controller().onReceiptSelected(); });
            box->addWidget(m_receiptButton);
        } else if (line.kind == CallDetailLine::unpaid && shown.pay) {
            m_pay = button(QStringLiteral("결제"), "customerCallPay", row);
            connect(m_pay, &QPushButton::clicked, this, [this] { controller().onPaymentSelected(); });
            box->addWidget(m_pay);
        }
        box->addStretch(1);
        const bool left = i < split;
        m_lines->addWidget(row, left ? i : i - split, left ? 0 : 1);
        m_lineRows.push_back({row, label});
    }
    m_lines->setColumnStretch(0, 1);
    m_lines->setColumnStretch(1, 1);

    m_reApply->setVisible(shown.reApply);
    m_refund->setVisible(shown.refund);
    m_externalRow->setVisible(shown.externalRow);
    m_driverRow->setVisible(shown.driverRow);
    const int iddrcall = item->call.iddrcall;
    // The driver view is replaced only when another call is selected. For the same call it
    // survives redraws, so a change signal does not throw away what the user is doing in it.
    // Selecting call 10 builds a view, a change to call 10 keeps it, and selecting call 11
    // replaces it. While the row is hidden the old view stays, ready for its own call.
    if (shown.driverRow && (!m_driverView || m_driverCall != iddrcall)) {
        delete m_driverView;
        m_driverView = new DriverAssignmentView(controller().drivers(), controller().idbranch(), iddrcall, m_driverRow);
        m_driverCall = iddrcall;
        m_driverView->layout()->setContentsMargins(0, 0, 0, 0);
        m_driverRow->layout()->addWidget(m_driverView);
    }
}

// Brings the overlay in line with the controller, for opening as well as closing. On closing, the
// focus goes back to the list so that the keyboard keeps working there.
void CustomerCallSceneState::followPayment()
{
    if (controller().paymentViewOpen()) {
        // The result can arrive after this page is gone. The QPointer turns null then and the
        // result is dropped, where a plain this would dangle.
        m_payment->open(host(), controller().paymentViewArgs(),
                        [self = QPointer<CustomerCallSceneState>(this)](std::optional<PaymentResult> result,
                                                                        std::optional<QString> memo, int idpaymweb) {
                            if (self)
                                self->controller().onPaymentResult(std::move(result), std::move(memo), idpaymweb);
                        });
        return;
    }
    m_payment->close();
    m_table->setFocus(Qt::OtherFocusReason);
}

void CustomerCallSceneState::followReceipt()
{
    if (controller().receiptViewOpen()) {
        // paymentResult() is dereferenced without a check: the controller must hold a result
        // whenever receiptViewOpen() is true.
        m_receipt->open(host(), *controller().paymentResult(), controller().idcustomer());
        return;
    }
    m_receipt->close();
    m_table->setFocus(Qt::OtherFocusReason);
}

// Lists the payments still waiting to be settled, for example "처리되지 않은 결제: A, B ▶ 확인". With an
// empty list the button is hidden, so its leftover text is not seen.
void CustomerCallSceneState::followHeld()
{
    const QStringList held = controller().money().heldApprovals();
    m_held->setVisible(!held.isEmpty());
    m_held->setText(QStringLiteral("처리되지 않은 결제: ") + held.join(QStringLiteral(", ")) + QStringLiteral(" ▶ 확인"));
}

// This and the three accessors after it give nullptr until buildBody() has made the overlays.
QvrPaymentView *CustomerCallSceneState::paymentView() const
{
    return m_payment ? m_payment->view() : nullptr;
}

QWidget *CustomerCallSceneState::paymentOverlay() const
{
    return m_payment ? m_payment->shade() : nullptr;
}

ReceiptView *CustomerCallSceneState::receiptView() const
{
    return m_receipt ? m_receipt->view() : nullptr;
}

QWidget *CustomerCallSceneState::receiptOverlay() const
{
    return m_receipt ? m_receipt->shade() : nullptr;
}

// In the order the lines were made: the left column from top to bottom, then the right.
QStringList CustomerCallSceneState::detailTexts() const
{
    QStringList texts;
    for (const DetailLine &line : m_lineRows)
        texts << line.text->text();
    return texts;
}

// The pay and receipt buttons are null when not offered, and the next redraw() replaces them, so
// the pointer should not be kept. The other two exist once the body is built, but may be hidden.
QPushButton *CustomerCallSceneState::actionButton(Action action) const
{
    switch (action) {
    case Action::reApply: return m_reApply;
    case Action::refund: return m_refund;
    case Action::pay: return m_pay;
    case Action::receipt: return m_receiptButton;
    }
    return nullptr;
}

bool CustomerCallSceneState::focusNextPrevChild(bool next)
{
    // An open box keeps Tab inside it.
    for (QWidget *shade : {paymentOverlay(), receiptOverlay()})
        if (shade && shade->isVisible())
            return focusInOverlay(shade, focusWidget(), next);
    return MySceneState::focusNextPrevChild(next);
}

// The controller can refuse, and then nothing happens. Otherwise the page closes at once, or after
// a question when some registrations have an unknown outcome.
void CustomerCallSceneState::leave()
{
    if (!controller().mayLeave())
        return;
    // Looks up the navigator when it runs, because the answer to the question may come much later
    // than this call.
    const auto pop = [this] {
        if (AppNavigator *nav = navigator())
            nav->pop();
    };
    // A copy it registered that the desk does not know the outcome of: asked first.
    if (const QStringList unknown = controller().registrationsLeftUnknown(); !unknown.isEmpty()) {
        host().askYesNo(leaveWithUnknownRegistrationsText(unknown), {this, pop});
        return;
    }
    pop();
}

void CustomerCallSceneState::openBoard()
{
    // This page goes first; the board opens over the customer screen.
    AppNavigator *nav = navigator();
    if (!nav)
        return;
    // The navigator is held in a local, so the push does not have to ask a page that has already
    // been popped.
    nav->pop();
    nav->pushNamed(routeNameFor(SceneId::callList));
}

} // namespace tavlin
