#include "scenes/board/dr_call_list_payments.h"

#include "app/kit/flow_layout.h"
#include "core/desk/registration_look_up.h"
#include "scenes/board/scene_dr_call_list.h"
#include "scenes/receipt/receipt_overlay.h"
#include "scenes/payment/payment_overlay.h"
#include "scenes/receipt/widget_receipt.h"

#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace tavlin {

namespace {

// A strip's height, its borders in: one row of chips at least; at most three, or four for the
// strip of what the desk left for the operator, and more while the list it yields room from
// keeps its own rows in sight (past them it scrolls): beside an editor at the smallest window,
// six calls left unknown, a held payment and the card payments' chips.
constexpr int kOneRow = 36;
constexpr int kMostRows = 3;
constexpr int kMostDeskRows = 4;
// Between chips, across and down.
constexpr int kChipGap = 8;
constexpr int kRowGap = 5;
// A 접수 확인 chip's name at most, as wide as a mobile phone's whatever its digits: three of
// them share a row beside an editor at the smallest window.
int unknownChipNameWidth(const QFontMetrics &metrics)
{
    int widest = 0;
    for (const QChar c : QStringLiteral("0123456789-"))
        widest = std::max(widest, metrics.horizontalAdvance(c));
    return widest * int(QStringLiteral("010-0000-0000").size());
}

// Grows the strip with its chips' rows as they come and go or the width changes: a chip on a
// row below the first would otherwise wait, hidden, until the operator scrolls.
class StripFit final : public QObject
{
public:
    StripFit(QWidget *strip, QScrollArea *scroll, QWidget *chipBox, QWidget *yields, int keeps)
        : QObject(strip), m_strip(strip), m_scroll(scroll), m_chipBox(chipBox), m_yields(yields), m_keeps(keeps)
    {
        chipBox->installEventFilter(this);
        scroll->viewport()->installEventFilter(this);
        if (yields)
            yields->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // A height set inside the board's own layout pass (the list narrowed by an editor) is
        // not laid out again: it is set once that pass is over.
        if ((event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize) && !m_fitting) {
            m_fitting = true;
            QMetaObject::invokeMethod(this, &StripFit::fit, Qt::QueuedConnection);
        }
        return false;
    }

private:
    void fit()
    {
        m_fitting = false;
        const int borders = m_strip->height() - m_strip->contentsRect().height();
        QLayout *chips = m_chipBox->layout();
        const int rows = chips->heightForWidth(m_scroll->viewport()->width());
        // The rows as the chips stand in this style and font.
        int chipHeight = 0;
        for (int i = 0; i < chips->count(); ++i)
            if (const QWidget *chip = chips->itemAt(i)->widget(); chip && !chip->isHidden())
                chipHeight = std::max(chipHeight, chip->sizeHint().height());
        const QMargins around = chips->contentsMargins();
        const int mostRows = m_yields ? kMostDeskRows : kMostRows;
        int most = around.top() + around.bottom() + mostRows * chipHeight + (mostRows - 1) * kRowGap + borders;
        if (m_yields)
            most = std::max(most, m_strip->height() + m_yields->height() - m_keeps);
        m_strip->setFixedHeight(std::clamp(rows + borders, kOneRow, std::max(kOneRow, most)));
    }

    QWidget *m_strip;
    QScrollArea *m_scroll;
    QWidget *m_chipBox;
    QPointer<QWidget> m_yields;
    int m_keeps = 0;
    bool m_fitting = false;
};

} // namespace

QWidget *makeChipStrip(QWidget *parent, const QString &emptyText, QWidget **chipBox, QLabel **empty, QWidget *yields,
                       int keeps)
{
    auto *strip = new QFrame(parent);
    strip->setObjectName(QStringLiteral("drCallListCallerStrip"));
    strip->setFixedHeight(kOneRow);
    auto *scroll = new QScrollArea(strip);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    *chipBox = new QWidget(scroll);
    (*chipBox)->setObjectName(QStringLiteral("drCallListCallerChips"));
    auto *chips = new FlowLayout(*chipBox, kChipGap, kRowGap);
    chips->setContentsMargins(8, 5, 8, 5);
    *empty = new QLabel(emptyText, *chipBox);
    chips->addWidget(*empty);
    scroll->setWidget(*chipBox);
    auto *layout = new QVBoxLayout(strip);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
    new StripFit(strip, scroll, *chipBox, yields, keeps);
    return strip;
}

DrCallListPayments::DrCallListPayments(DrCallListSceneState &board)
    : QObject(&board), m_board(board),
      m_money(board.host(),
              [&board](const QString &path, const json::JsonOut &body, Callback<QvrResult> done) {
                  board.host().commands().requestToQvrServer(path, body, std::move(done));
              },
              board.controller(), this)
{
    connect(&m_money, &DrCallListMoney::unusedCardPaymentsChanged, this, &DrCallListPayments::redrawStrip);
    connect(&m_money.money(), &CallMoney::heldChanged, this, &DrCallListPayments::redrawStrip);
    connect(&UnknownRegistrations::events(), &UnknownRegistrationEvents::changed, this,
            &DrCallListPayments::redrawStrip);
    connect(&m_money, &DrCallListMoney::overlaysChanged, this, &DrCallListPayments::followOverlays);
    connect(&m_money, &DrCallListMoney::customerPaymentRequested, this, [this](const UnusedCardPaymentItem &item) {
        SceneArguments arguments;
        arguments.idcustomer = item.idcustomer;
        arguments.idbranch = item.idbranch;
        arguments.telno = QString::fromStdString(item.phoneNo);
        arguments.idpaymentresult = item.idpaymentresult;
        m_board.goTo(SceneId::customerPayment, arguments);
    });
    bindDetailActions();
}

void DrCallListPayments::bindDetailActions()
{
    const auto bind = [this](DetailAction action, void (DrCallListMoney::*run)(const DrCallItem &)) {
        m_board.bindDetailAction(action, [this, run](const DrCallItemPtr &row) { (m_money.*run)(*row); });
    };
    bind(DetailAction::cancel, &DrCallListMoney::onCallCancelSelected);
    bind(DetailAction::refund, &DrCallListMoney::onCallRefundSelected);
    bind(DetailAction::pay, &DrCallListMoney::onPaymentSelected);
    bind(DetailAction::receipt, &DrCallListMoney::onReceiptSelected);
}

QWidget *DrCallListPayments::buildStrip(QWidget *parent, QWidget *list, int listKeeps)
{
    QWidget *box = nullptr;
    QLabel *empty = nullptr;
    QWidget *strip = makeChipStrip(parent, kNoUnusedCardPaymentText, &box, &empty, list, listKeeps);
    m_chipBox = box;
    m_empty = empty;
    redrawStrip();
    return strip;
}

void DrCallListPayments::redrawStrip()
{
    if (!m_chipBox)
        return;
    for (const QPointer<QPushButton> &chip : std::exchange(m_chips, {}))
        delete chip.data();
    const auto add = [this](const QString &text, const char *name, std::function<void()> press) {
        auto *chip = new QPushButton(text, m_chipBox);
        chip->setObjectName(QLatin1String(name));
        chip->setCursor(Qt::PointingHandCursor);
        connect(chip, &QPushButton::clicked, this, std::move(press));
        m_chipBox->layout()->addWidget(chip);
        m_chips.append(chip);
    };
    // What the desk left for the operator comes first, the calls whose registration is
    // unknown before all: their look-up, and a way to let one go (their replies in). Named
    // short, so that several share a row beside an open editor and the payments' chips stay
    // in sight; the whole name on the tooltip and in every alert of the look. Chips that would
    // read alike (one caller's calls) read whole: the operator tells them apart.
    const QString lookUp = QStringLiteral("접수 확인 ");
    for (const quint64 key : UnknownRegistrations::lookable()) {
        add(lookUp, "drCallListUnknownChip", [this, key] { lookUpLeftOver(m_board.host(), this, {key}, true); });
        QPushButton *chip = m_chips.back();
        chip->ensurePolished();
        const QFontMetrics metrics = chip->fontMetrics();
        const int nameWidth = unknownChipNameWidth(metrics);
        const QString name = UnknownRegistrations::shortNameOf(
            key, nameWidth, [&metrics](const QString &text) { return metrics.horizontalAdvance(text); });
        chip->setText(metrics.elidedText(lookUp + name, Qt::ElideRight, metrics.horizontalAdvance(lookUp) + nameWidth));
        chip->setToolTip(lookUp + UnknownRegistrations::nameOf(key));
    }
    QStringList faces;
    for (const QPointer<QPushButton> &chip : std::as_const(m_chips))
        faces << chip->text();
    for (const QPointer<QPushButton> &chip : std::as_const(m_chips))
        if (faces.count(chip->text()) > 1)
            chip->setText(chip->toolTip());
    // What a chain left: pressing it asks again.
    const QStringList held = m_money.money().heldApprovals();
    const std::vector<quint64> holders = m_money.money().heldHolders();
    for (qsizetype i = 0; i < held.size() && i < qsizetype(holders.size()); ++i)
        add(QStringLiteral("미처리 결제 ") + held[i], "drCallListHeldChip",
            [this, holder = holders[size_t(i)]] { m_money.money().resolveHolder(holder); });
    for (const UnusedCardPaymentItem &item : m_money.unusedCardPaymentChips())
        add(unusedCardPaymentChipText(item), "drCallListPaymentChip",
            [this, item] { m_money.onUnusedCardPaymentItemSelected(item); });
    m_empty->setVisible(m_chips.isEmpty());
}

void DrCallListPayments::buildOverlays(QWidget *body)
{
    m_payment = new PaymentOverlay(body);
    connect(m_payment, &PaymentOverlay::closeRequested, &m_money, &DrCallListMoney::closePaymentOverlay);
    m_receipt = new ReceiptOverlay(body);
    connect(m_receipt, &ReceiptOverlay::closeRequested, &m_money, &DrCallListMoney::closeReceiptOverlay);
    followOverlays();
}

void DrCallListPayments::followOverlays()
{
    if (!m_payment)
        return;
    if (const auto &args = m_money.paymentOverlay(); !args)
        m_payment->close();
    else if (!m_payment->isOpen())
        m_payment->open(m_board.host(), *args,
                        [self = QPointer<DrCallListPayments>(this), run = m_money.paymentRun()](
                            std::optional<PaymentResult> result, std::optional<QString> memo, int idpaymweb) {
                            if (self)
                                self->m_money.onPaymentResult(run, std::move(result), std::move(memo), idpaymweb);
                        });
    // The receipt is drawn above the payment.
    const auto &receipt = m_money.receiptOverlay();
    if (!receipt)
        m_receipt->close();
    else if (!m_receipt->view() || m_receipt->view()->isHidden())
        m_receipt->open(m_board.host(), receipt->payment, receipt->idcustomer);
}

} // namespace tavlin
