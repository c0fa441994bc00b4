/*
 * Shows the card payment panel and passes what the user does to a QvrPaymentViewState, which holds
 * the amount, the installments, the card entry, the memo and the payment stage. The constructor
 * makes the state first, because the sections read from it while they are built. After that the
 * state speaks through signals: changed redraws amount, buttons and waiting overlay,
 * cardEntryChanged refills the card boxes, and the others move the keyboard or load the memo. The
 * state can go before the panel does, so m_state is a QPointer and the button handlers test it.
 */
#include "scenes/payment/widget_payment_qvr.h"

#include "app/app_style.h"
#include "app/kit/flow_layout.h"
#include "app/kit/fields/move_on.h"
#include "app/kit/fields/select_all_on_focus.h"
#include "core/payment/qvr_payment_state.h"

#include <QClipboard>
#include <QDebug>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tavlin {

namespace {

// Gives the state the application's clipboard behind the QvrClipboard interface, so that the state
// itself needs no QGuiApplication.
class SystemClipboard final : public QvrClipboard
{
public:
    QString text() const override { return QGuiApplication::clipboard()->text(); }
    void setText(const QString &text) override { QGuiApplication::clipboard()->setText(text); }
};

QLabel *sectionTitle(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("qvrSectionTitle"));
    return label;
}

QLabel *warning(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("qvrWarning"));
    // Without wrapping, these long sentences would set the least width of the column, which has no
    // horizontal scroll bar.
    label->setWordWrap(true);
    return label;
}

// Object names by box index. The order has to match CardBox, since buildCard uses the same index
// for the name, for CardBox(i) and for m_cardBoxes.
constexpr std::array<const char *, 6> kBoxNames = {"cardNo1", "cardNo2", "cardNo3",
                                                   "cardNo4", "expiryMonth", "expiryYear"};

} // namespace

QvrPaymentView::QvrPaymentView(ScreenHost &host, QvrPaymentArgs args,
                               QvrPaymentResultFn onResult, QWidget *parent)
    : QFrame(parent), m_host(new ChildHost(host, this))
{
    qDebug().noquote() << "=======QvrPaymentViewState - initState";
    QvrPaymentViewState::Services services;
    services.clipboard = std::make_unique<SystemClipboard>();
    // The state gets the opener's host and the life of the opener's screen, not the child host, so
    // it is not bound to this panel. args and onResult are moved away here and must not be read
    // below.
    m_state = new QvrPaymentViewState(host, std::move(services), std::move(args), std::move(onResult),
                                      host.screen().life());
    m_state->setPanel(this);

    setObjectName(QStringLiteral("qvrPayment"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("qvrScroll"));
    // The column takes the width of the viewport, so only its height can call for scrolling.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Each stop scrolls itself into sight: the column is no stop of its own.
    scroll->setFocusPolicy(Qt::NoFocus);
    auto *column = new QWidget(scroll);
    column->setObjectName(QStringLiteral("qvrColumn"));
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(16, 4, 16, 16);
    layout->setSpacing(10);

    m_amount = new QLabel(column);
    m_amount->setObjectName(QStringLiteral("qvrAmount"));
    m_amount->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_amount);
    layout->addWidget(buildInstallments());
    layout->addWidget(buildCard());
    layout->addWidget(buildDirectPay());
    layout->addWidget(buildMemo());
    layout->addStretch();
    scroll->setWidget(column);
    outer->addWidget(scroll);
    m_scroll = scroll;
    // The overlay shares the outer layout with the scroll area; redrawWaiting shows one of the two
    // at a time.
    m_waitingOverlay = buildWaitingOverlay();
    outer->addWidget(m_waitingOverlay);

    connect(m_state, &QvrPaymentViewState::changed, this, &QvrPaymentView::redraw);
    connect(m_state, &QvrPaymentViewState::cardEntryChanged, this, &QvrPaymentView::showCardEntry);
    connect(m_state, &QvrPaymentViewState::focusRequested, this,
            [this](CardBox box) { boxOrPay(box)->setFocus(Qt::OtherFocusReason); });
    connect(m_state, &QvrPaymentViewState::memoTextLoaded, this, [this](const QString &text) {
        // Loading a text is not an edit: without the blocker, textChanged would send it straight
        // back to setMemoText as if the user had typed it.
        const QSignalBlocker block(m_memo);
        m_memo->setPlainText(text);
    });
    // Comes last because redraw touches widgets of several sections, among them the overlay's
    // labels, and all of them have to exist.
    redraw();
}

// m_state is not deleted here: it keeps the life it was given in the constructor, so a payment
// under way can outlast the panel.
QvrPaymentView::~QvrPaymentView()
{
    qDebug().noquote() << "=======QvrPaymentViewState - dispose";
}

std::optional<QString> QvrPaymentView::memo() const
{
    return m_state ? m_state->memo() : std::nullopt;
}

// The state is started when the panel is shown, not when it is built. Each show event calls
// start() again, also after the panel was merely hidden.
void QvrPaymentView::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    if (m_state)
        m_state->start();
}

QWidget *QvrPaymentView::buildInstallments()
{
    m_installmentBox = new QWidget(this);
    auto *layout = new QVBoxLayout(m_installmentBox);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(sectionTitle(QStringLiteral("・할부선택"), m_installmentBox));
    auto *buttons = new QWidget(m_installmentBox);
    auto *flow = new FlowLayout(buttons, 6, 6);
    const auto &items = m_state->installments();
    // The index ties three things together: the item in installments(), the button at the same
    // place in m_installmentButtons, and the number given to selectInstallment. redraw goes
    // through the items by that index too, so the list must keep its order and must not grow after
    // this.
    for (int i = 0; i < int(items.size()); ++i) {
        auto *button = new QPushButton(items[std::size_t(i)].label, buttons);
        button->setObjectName(QStringLiteral("qvrInstallment"));
        connect(button, &QPushButton::clicked, this, [this, i] {
            if (m_state)
                m_state->selectInstallment(i);
        });
        flow->addWidget(button);
        m_installmentButtons.push_back(button);
    }
    layout->addWidget(buttons);
    return m_installmentBox;
}

QWidget *QvrPaymentView::buildCard()
{
    auto *box = new QWidget(this);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(sectionTitle(QStringLiteral("・신용카드번호로 결제"), box));
    layout->addWidget(warning(QStringLiteral("(카드번호와 유효기간을 통째로 복사해서 녹색 번호칸에 "
                                             "붙여넣기하면 한번에 모두 적용됩니다.)"),
                              box));

    for (std::size_t i = 0; i < m_cardBoxes.size(); ++i) {
        auto *edit = new QLineEdit(box);
        edit->setObjectName(QLatin1String(kBoxNames[i]));
        edit->setProperty("cardBox", true);
        edit->setInputMethodHints(Qt::ImhDigitsOnly);
        const CardBox which = CardBox(i);
        // cardNo1 has no limit of its own, so a card number and expiry pasted there in one piece
        // reach editCardBox whole; a limit of 4 would cut them first. expiryMonth is left without
        // a limit here as well.
        if (which == CardBox::cardNo2 || which == CardBox::cardNo3 || which == CardBox::cardNo4)
            edit->setMaxLength(4);
        else if (which == CardBox::expiryYear)
            edit->setMaxLength(2);
        selectAllOnFocus(edit);
        // textEdited fires for typing and pasting but not for setText, so showCardEntry can refill
        // the boxes without coming back here. editCardBox may name the box to go to next; with no
        // answer the keyboard stays, and the answer none leads to the pay button.
        connect(edit, &QLineEdit::textEdited, this, [this, which](const QString &text) {
            if (!m_state)
                return;
            if (const auto focus = m_state->editCardBox(which, text))
                moveOnTo(boxOrPay(*focus));
        });
        // Enter goes on to the next box by number, from cardNo1 (0) to cardNo2 (1) and so forth.
        // From expiryYear (5) the sum has to be CardBox::none, for which boxOrPay gives the pay
        // button.
        connect(edit, &QLineEdit::returnPressed, this,
                [this, which] { boxOrPay(CardBox(std::size_t(which) + 1))->setFocus(Qt::OtherFocusReason); });
        m_cardBoxes[i] = edit;
    }
    m_cardBoxes[0]->setProperty("pasteBox", true);
    m_cardBoxes[4]->setPlaceholderText(QStringLiteral("월"));
    m_cardBoxes[5]->setPlaceholderText(QStringLiteral("년"));

    auto *numberRow = new QHBoxLayout;
    auto *numberLabel = new QLabel(QStringLiteral("카드번호"), box);
    numberLabel->setObjectName(QStringLiteral("qvrRowLabel"));
    numberRow->addWidget(numberLabel);
    for (std::size_t i = 0; i < 4; ++i)
        numberRow->addWidget(m_cardBoxes[i], 1);
    layout->addLayout(numberRow);

    auto *expiryRow = new QHBoxLayout;
    auto *expiryLabel = new QLabel(QStringLiteral("유효기간"), box);
    expiryLabel->setObjectName(QStringLiteral("qvrRowLabel"));
    expiryRow->addWidget(expiryLabel);
    expiryRow->addWidget(m_cardBoxes[4], 1);
    expiryRow->addWidget(new QLabel(QStringLiteral(" / "), box));
    expiryRow->addWidget(m_cardBoxes[5], 1);
    auto *copy = new QPushButton(QStringLiteral("카드번호 복사"), box);
    copy->setObjectName(QStringLiteral("qvrCopyCard"));
    connect(copy, &QPushButton::clicked, this, [this] {
        if (m_state)
            m_state->copyCardNumbers();
    });
    expiryRow->addWidget(copy, 2);
    layout->addLayout(expiryRow);

    m_pay = new QPushButton(QStringLiteral("결제하기"), box);
    m_pay->setObjectName(QStringLiteral("qvrPay"));
    connect(m_pay, &QPushButton::clicked, this, [this] {
        if (m_state)
            m_state->onCardPaymentPressed();
    });
    layout->addWidget(m_pay);

    // Shown only while an approved payment is neither registered nor cancelled.
    m_resolve = new QPushButton(box);
    // The button has no text yet; redraw sets it together with the visibility, according to the
    // stage.
    m_resolve->setObjectName(QStringLiteral("qvrResolve"));
    connect(m_resolve, &QPushButton::clicked, this, [this] {
        if (m_state)
            m_state->resolve();
    });
    layout->addWidget(m_resolve);
    return box;
}

QWidget *QvrPaymentView::buildMemo()
{
    auto *box = new QWidget(this);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *titleRow = new QHBoxLayout;
    titleRow->addWidget(sectionTitle(QStringLiteral("・고객 내부메모"), box));
    titleRow->addStretch();
    auto *copy = new QPushButton(QStringLiteral("선택복사"), box);
    copy->setObjectName(QStringLiteral("qvrMemoCopy"));
    auto *save = new QPushButton(QStringLiteral("메모저장"), box);
    save->setObjectName(QStringLiteral("qvrMemoSave"));
    titleRow->addWidget(copy);
    titleRow->addWidget(save);
    layout->addLayout(titleRow);

    m_memo = new QPlainTextEdit(box);
    m_memo->setObjectName(QStringLiteral("qvrMemo"));
    m_memo->setPlaceholderText(QStringLiteral("고객 내부메모 내용"));
    const int line = m_memo->fontMetrics().lineSpacing();
    // Room for three lines and 16 pixels more: with a line spacing of 20 the field is 76 high. A
    // longer memo scrolls inside it.
    m_memo->setFixedHeight(line * 3 + 16);
    layout->addWidget(m_memo);
    layout->addWidget(warning(QStringLiteral("*주의! 카드번호와 유효기간의 저장은 매우 위험합니다. "
                                             "관련사고의 모든 책임은 사용자에게 있습니다."),
                              box));

    // The state follows each edit, so the save button below needs to hand over no text.
    connect(m_memo, &QPlainTextEdit::textChanged, this, [this] {
        if (m_state)
            m_state->setMemoText(m_memo->toPlainText());
    });
    connect(copy, &QPushButton::clicked, this, [this] {
        // The cursor keeps its selection when the click takes the focus to the button.
        // selectionStart is not greater than selectionEnd, whichever way the text was marked; with
        // nothing marked, nothing is copied.
        const QTextCursor cursor = m_memo->textCursor();
        if (m_state && cursor.hasSelection())
            m_state->copyMemoSelection(cursor.selectionStart(), cursor.selectionEnd());
    });
    connect(save, &QPushButton::clicked, this, [this] {
        if (m_state)
            m_state->updateCustomerPrivateMemoSelected();
    });
    return box;
}

void QvrPaymentView::redraw()
{
    if (!m_state)
        return;
    redrawWaiting();
    m_amount->setText(m_state->amountText());
    m_installmentBox->setVisible(m_state->showsInstallments());
    const auto &items = m_state->installments();
    for (std::size_t i = 0; i < items.size(); ++i)
        setStyleProperty(m_installmentButtons[i], "selected", items[i].selected);

    using Stage = QvrPaymentViewState::Stage;
    const Stage stage = m_state->stage();
    // These three stages need a decision by the user, and each has its own text below. Two of them
    // name the approval number; for outcomeUnknown the button only confirms that the payment was
    // checked with the payment company.
    m_resolve->setVisible(stage == Stage::cancelFailed || stage == Stage::outcomeUnknown
                          || stage == Stage::recordUnknown);
    if (stage == Stage::cancelFailed)
        m_resolve->setText(QStringLiteral("결제취소 다시 시도 (승인번호 %1)").arg(m_state->unresolvedApproval()));
    else if (stage == Stage::recordUnknown)
        m_resolve->setText(QStringLiteral("서버 결제기록 확인 (승인번호 %1)").arg(m_state->unresolvedApproval()));
    else if (stage == Stage::outcomeUnknown)
        m_resolve->setText(QStringLiteral("결제사 확인 완료"));
}

void QvrPaymentView::showCardEntry()
{
    if (!m_state)
        return;
    const CardEntry &entry = m_state->cardEntry();
    for (std::size_t i = 0; i < m_cardBoxes.size(); ++i) {
        // Only boxes that differ are written, because setText puts the cursor at the end and drops
        // the undo history. If a box shows "1234" and the entry holds "1234", the user can go on
        // typing in its middle.
        if (m_cardBoxes[i]->text() != entry.boxes[i]) {
            m_cardBoxes[i]->setText(entry.boxes[i]);
            m_cardBoxes[i]->deselect();
        }
    }
}

// Each value but none is used as an index without a check, so it has to lie between 0 and 5. The
// cast gives both branches the common type QWidget.
QWidget *QvrPaymentView::boxOrPay(CardBox box) const
{
    return box == CardBox::none ? static_cast<QWidget *>(m_pay) : m_cardBoxes[std::size_t(box)];
}

void QvrPaymentView::focusFirstCardBox()
{
    m_cardBoxes[0]->setFocus(Qt::OtherFocusReason);
}

// Three outcomes: an alert while the state refuses, the way out of an open web payment, or
// closeRequested. The first message is the general one and stands for a payment in progress; the
// branches replace it when the stage, or an app payment still held, tells the user what to finish
// first. With the state gone nothing can refuse, and closeRequested follows at once.
void QvrPaymentView::requestClose()
{
    using Stage = QvrPaymentViewState::Stage;
    if (m_state && !m_state->mayClose()) {
        QString message = QStringLiteral("결제가 진행 중입니다. 결제가 끝난 후에 닫으세요.");
        if (m_state->stage() == Stage::cancelFailed || m_state->stage() == Stage::recordUnknown)
            message = QStringLiteral("승인번호 %1의 결제가 처리되지 않았습니다. 처리를 마친 후에 닫으세요.")
                          .arg(m_state->unresolvedApproval());
        else if (m_state->stage() == Stage::outcomeUnknown)
            message = QStringLiteral("결과를 확인하지 못한 결제가 있습니다. 결제사에서 확인한 후 "
                                     "\"결제사 확인 완료\"를 누르세요.");
        else if (m_state->webPayment().holdsAppPayment())
            message = QStringLiteral("등록하지 못한 고객 앱결제가 있습니다. 결제상태조회로 등록한 후에 닫으세요.");
        m_host->alert(message);
        return;
    }
    // An open web payment is never dropped by closing: its id goes back with the call.
    if (m_state && m_state->webPayment().idpaymweb() != 0) {
        // closeRequested is not emitted on this path; leaving is handed to the web payment, as
        // with the overlay's own leave button.
        m_state->webPayment().leaveWithoutWaiting();
        return;
    }
    emit closeRequested();
}

} // namespace tavlin
