/*
 * Shows a customer's card and app payments as a list under a panel with the selected payment's
 * particulars, and opens a receipt over both. The controller is made on first use and owns the
 * payments and the selection; row clicks and buttons go to it, and its change signal brings
 * everything back through one redraw that refills the model and the panel. Payment gateway
 * requests leave through a function supplied here, built so that an answer is still handled after
 * the page is gone. Leaving is subject to the controller's consent.
 */
#include "scenes/customers/scene_customer_payment.h"

#include "app/app_navigator.h"
#include "app/kit/list_view.h"
#include "app/screen_base/overlay.h"
#include "app/kit/round_badge.h"
#include "common/public.h"
#include "core/home/data_home.h"
#include "scenes/customers/customer_payment_model.h"
#include "scenes/receipt/receipt_overlay.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QLabel>
#include <QPushButton>
#include <QPointer>
#include <QScrollArea>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tavlin {

namespace {

constexpr int kBadgeSize = 64;

// The order is shared by kLineLabels, the values array in redraw and m_values, all indexed by
// these numbers, so a new line must take the same place in each. It also sets the position in the
// grid built by buildDetail.
enum Line { Id, Call, Issuer, Phone, Item, Amount, Vat, Installment, Regdate, Canceldate, LineCount };

const char *const kLineLabels[LineCount] = {"관리번호:", "연관호출(콜)번호:", "카드사/페이:", "전화번호:", "아이템명:",
                                            "금액:",     "VAT:",             "할부:",        "등록일:",   "결제취소일:"};

QString text(const std::string &value)
{
    return QString::fromStdString(value);
}

} // namespace

CustomerPaymentScene::CustomerPaymentScene(SceneId sceneId, const SceneArguments &arguments)
    : MyScene(sceneId), idcustomer(arguments.idcustomer.value_or(0)),
      idpaymentresult(arguments.idpaymentresult.value_or(0))
{
}

MySceneState *CustomerPaymentScene::createState() const
{
    return new CustomerPaymentSceneState;
}

CustomerPaymentSceneState::CustomerPaymentSceneState() = default;
CustomerPaymentSceneState::~CustomerPaymentSceneState() = default;

// Made on the first call, and the same object is returned afterwards. redraw reads m_controller
// directly instead, so that drawing never creates one.
CustomerPaymentController &CustomerPaymentSceneState::controller()
{
    if (!m_controller) {
        const auto &scene = sceneAs<CustomerPaymentScene>();
        m_controller = std::make_unique<CustomerPaymentController>(
            *this,
            [this](const QString &path, const json::JsonOut &body, Callback<QvrResult> done) {
                // Unlike requestToQvrServer, the answer still reaches a cancel that outlives
                // the screen, which records it on the server.
                showProgress();
                // The reply may come after this state is destroyed, so the lambda holds it through
                // a QPointer and touches the progress display only while it lives. path is
                // captured by copy because the reference passed in need not last until the reply.
                httpQvrRequest(path, QByteArray::fromStdString(json::dump(body)),
                               [self = QPointer<CustomerPaymentSceneState>(this), path,
                                done = std::move(done)](QvrResult r) {
                                   if (self)
                                       self->hideProgress();
                                   // An answer whose receiver is gone is recorded together with
                                   // its path. This has to come before done is called, since r is
                                   // moved into it and can't be read afterwards.
                                   if (!done.receiverAlive())
                                       DataHome::recordUnclaimedGatewayAnswer(path, r);
                                   done(std::move(r));
                               });
            },
            scene.idcustomer, scene.idpaymentresult);
        connect(m_controller.get(), &CustomerPaymentController::changed, this, &CustomerPaymentSceneState::redraw);
        connect(m_controller.get(), &CustomerPaymentController::receiptChanged, this,
                &CustomerPaymentSceneState::followReceipt);
    }
    return *m_controller;
}

void CustomerPaymentSceneState::onInitState()
{
    controller().start();
}

void CustomerPaymentSceneState::build()
{
    MySceneState::build();
    // Given once the body is in the window: before, the focus was lost to the title bar.
    m_table->setFocus(Qt::OtherFocusReason);
}

QWidget *CustomerPaymentSceneState::buildBody()
{
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("customerPaymentBody"));
    body->setAttribute(Qt::WA_StyledBackground);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildTopBar(body));

    auto *content = new QVBoxLayout;
    content->setContentsMargins(12, 8, 12, 12);
    content->setSpacing(8);
    m_detail = buildDetail(body);
    content->addWidget(m_detail);

    // The model belongs to this state rather than to the body, so building the body again would
    // reuse it.
    if (!m_model)
        m_model = new CustomerPaymentModel(this);
    m_table = new QTableView(body);
    m_table->setObjectName(QStringLiteral("customerPaymentList"));
    m_table->setModel(m_model);
    setUpListView(m_table);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setAlternatingRowColors(true);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // The dates keep their whole width; the other columns share the rest.
    m_table->ensurePolished();
    // Measured after ensurePolished, so that the font of the style sheet counts. The sample has
    // the full length of a date with its time, and 24 pixels are added as room around it.
    const int dateWidth = m_table->fontMetrics().horizontalAdvance(QStringLiteral("2026-12-15 00:00:00")) + 24;
    // A stretched last section would override the fixed width if a date column stood last.
    m_table->horizontalHeader()->setStretchLastSection(false);
    // The per-column mode must follow the call that set Stretch for the whole header, which would
    // otherwise overwrite it.
    for (int column : {int(CustomerPaymentModel::Regdate), int(CustomerPaymentModel::Canceldate)}) {
        m_table->horizontalHeader()->setSectionResizeMode(column, QHeaderView::Fixed);
        m_table->horizontalHeader()->resizeSection(column, dateWidth);
    }
    m_table->horizontalHeader()->setMinimumSectionSize(48);
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Qt's own selection is off; the click reports the payment's id, and the controller decides
    // what is selected.
    connect(m_table, &QTableView::clicked, this, [this](const QModelIndex &index) {
        if (index.isValid())
            controller().tap(m_model->rowAt(index.row()).id());
    });
    content->addWidget(m_table, 1);
    column->addLayout(content, 1);

    // Built after the panel and the table because Qt stacks a later child above its earlier
    // siblings.
    buildReceiptOverlay(body);
    // Changes signalled before the model existed were dropped by redraw's guard, so whatever the
    // controller already holds is drawn here.
    redraw();
    return body;
}

QWidget *CustomerPaymentSceneState::buildTopBar(QWidget *parent)
{
    auto *bar = new QWidget(parent);
    bar->setObjectName(QStringLiteral("customerPaymentTopBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    auto *line = new QHBoxLayout(bar);
    line->setContentsMargins(8, 4, 8, 4);
    auto *back = new QToolButton(bar);
    back->setObjectName(QStringLiteral("customerPaymentBack"));
    back->setText(QStringLiteral("←"));
    back->setAutoRaise(true);
    auto *title = new QLabel(QStringLiteral("고객 카드/페이 결제 관리"), bar);
    title->setObjectName(QStringLiteral("customerPaymentTitle"));
    title->setAlignment(Qt::AlignCenter);
    auto *close = new QToolButton(bar);
    close->setObjectName(QStringLiteral("customerPaymentClose"));
    close->setText(QStringLiteral("✕"));
    close->setAutoRaise(true);
    line->addWidget(back);
    line->addWidget(title, 1);
    line->addWidget(close);
    for (QToolButton *button : {back, close})
        connect(button, &QToolButton::clicked, this, &CustomerPaymentSceneState::leave);
    return bar;
}

QWidget *CustomerPaymentSceneState::buildDetail(QWidget *parent)
{
    auto *panel = new QWidget(parent);
    panel->setObjectName(QStringLiteral("customerPaymentDetail"));
    panel->setAttribute(Qt::WA_StyledBackground);
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(16);
    m_badge = new RoundBadge(kBadgeSize, panel);
    row->addWidget(m_badge, 0, Qt::AlignVCenter);

    // Two columns of lines, labels in fixed columns, to keep the list tall on a small window.
    m_lines = new QGridLayout;
    m_lines->setHorizontalSpacing(8);
    m_lines->setVerticalSpacing(2);
    constexpr int kPerColumn = 5;
    // Emptied first, so that m_values[i] is the label of line i even if the panel is built again.
    m_values.clear();
    for (int i = 0; i < LineCount; ++i) {
        auto *label = new QLabel(QString::fromUtf8(kLineLabels[i]), panel);
        label->setObjectName(QStringLiteral("customerPaymentLabel"));
        auto *value = new QLabel(panel);
        value->setObjectName(QStringLiteral("customerPaymentValue"));
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // A line takes a label column and a value column, and a third column separates the two
        // halves. Vat is 6, so it lands in row 1 with its label in column 3 and its value in
        // column 4. An eleventh line would start a third block at column 6.
        const int r = i % kPerColumn;
        const int c = (i / kPerColumn) * 3;
        m_lines->addWidget(label, r, c);
        // The call number shares its cell with the two action buttons. Its value label still goes
        // into m_values below, so redraw can fill it like the others.
        if (i == Call) {
            auto *line = new QHBoxLayout;
            line->setSpacing(6);
            line->addWidget(value);
            m_cancelButton = new QPushButton(QStringLiteral("결제 취소"), panel);
            m_cancelButton->setObjectName(QStringLiteral("customerPaymentCancel"));
            m_receiptButton = new QPushButton(QStringLiteral("영수증"), panel);
            m_receiptButton->setObjectName(QStringLiteral("customerPaymentReceipt"));
            for (QPushButton *b : {m_cancelButton, m_receiptButton}) {
                b->setAutoDefault(false);
                line->addWidget(b);
            }
            line->addStretch(1);
            m_lines->addLayout(line, r, c + 1);
        } else {
            m_lines->addWidget(value, r, c + 1);
        }
        // This caption is kept because redraw hides it along with its value for a payment that
        // isn't cancelled.
        if (i == Canceldate)
            m_cancelDateLabel = label;
        m_values.push_back(value);
    }
    // Column 2 is the gap between the two halves; column 5, the values of the second half, takes
    // the spare width.
    m_lines->setColumnMinimumWidth(2, 32);
    m_lines->setColumnStretch(5, 1);
    row->addLayout(m_lines, 1);
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { controller().cancelPaymentSelected(); });
    connect(m_receiptButton, &QPushButton::clicked, this, [this] { controller().receiptSelected(); });
    return panel;
}

void CustomerPaymentSceneState::buildReceiptOverlay(QWidget *parent)
{
    // The overlay isn't closed here: the controller is told, and followReceipt closes it when
    // receiptChanged arrives.
    m_receipt = new ReceiptOverlay(parent);
    connect(m_receipt, &ReceiptOverlay::closeRequested, this, [this] { controller().closeReceipt(); });
}

void CustomerPaymentSceneState::redraw()
{
    // buildBody makes the panel before the model, so a set m_model also means that the panel, its
    // badge and its labels exist. Keep that order, or the lines below could meet null pointers.
    if (!m_model || !m_controller)
        return;
    m_model->setRows(m_controller->payments());
    const PaymentItem *item = m_controller->selectedItem();
    // With nothing selected the panel is hidden and its labels keep their old text, which is
    // replaced before it is shown for another payment.
    m_detail->setVisible(item != nullptr);
    if (!item)
        return;
    const PaymentResult &r = item->result;
    m_badge->showState(CustomerPaymentModel::badgeColor(*item),
                       item->cancelled() ? QStringLiteral("취소") : QStringLiteral("완료"));
    // Listed in the order of Line. An idpayment of 0 means there is no linked call and reads "없음".
    const QString values[LineCount] = {
        QString::number(r.idpaymentresult),
        item->idpayment == 0 ? QStringLiteral("없음") : QString::number(item->idpayment),
        text(PaymentResult::issuercodeToString(r.issuerCode)),
        formatPhoneNo(text(r.phoneNo)),
        text(r.item),
        formatNumber(0, double(r.amount)) + QStringLiteral(" 원"),
        formatNumber(0, double(r.vat)) + QStringLiteral(" 원"),
        text(PaymentResult::installmentToString(r.installment)),
        text(r.regdate),
        text(r.canceldate),
    };
    for (int i = 0; i < LineCount; ++i)
        m_values[size_t(i)]->setText(values[i]);
    m_cancelDateLabel->setVisible(item->cancelled());
    m_values[Canceldate]->setVisible(item->cancelled());
    // A held cancellation keeps its button: pressing it settles that payment.
    m_cancelButton->setVisible(m_controller->showsCancel() || !m_controller->heldApproval().isEmpty());
    m_receiptButton->setVisible(m_controller->showsReceipt());
}

// The receipt opens only when the controller both wants it shown and has a result for it. In the
// other case it closes, and the focus goes back to the list so that the arrow keys work again.
void CustomerPaymentSceneState::followReceipt()
{
    if (m_controller->showReceipt() && m_controller->shownResult()) {
        m_receipt->open(*this, *m_controller->shownResult(), m_controller->idcustomer());
        return;
    }
    m_receipt->close();
    if (m_table)
        m_table->setFocus(Qt::OtherFocusReason);
}

bool CustomerPaymentSceneState::focusNextPrevChild(bool next)
{
    // The open receipt keeps Tab inside it.
    if (m_receipt && m_receipt->isOpen())
        return focusInOverlay(m_receipt->shade(), focusWidget(), next);
    return MySceneState::focusNextPrevChild(next);
}

// The controller can refuse, and then the page simply stays. Unlike the mileage page, this one
// pops without a result.
void CustomerPaymentSceneState::leave()
{
    if (!controller().mayLeave())
        return;
    if (AppNavigator *nav = navigator())
        nav->pop();
}

} // namespace tavlin
