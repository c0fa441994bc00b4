/*
 * Builds the input panels and the per-row buttons of the customer screen. The panels only hold
 * widgets and text: the owner puts data in with fill() or showReceiver(), reads it back through
 * form(), title() and content(), and finds the widget behind a CustomerField with field(). Both
 * constructors lay out their inputs, add the shared foot, and then register fields and buttons
 * with FormPanel, which needs the fields in the order Enter should walk them. The row buttons keep
 * no state beyond a customer id and report clicks as a signal.
 */
#include "scenes/customers/man_customer_parts.h"

#include "app/kit/fields/limited_text_edit.h"
#include "common/public.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavlin {

namespace {

constexpr int kTitleMaxLength = 500;
constexpr int kContentMaxLength = 1000;

QLabel *caption(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("manCustomerLabel"));
    return label;
}

// The divider and the two buttons at the foot of a panel.
void addFoot(QVBoxLayout *column, QWidget *panel, QPushButton *confirm, QPushButton *cancel)
{
    auto *divider = new QFrame(panel);
    divider->setObjectName(QStringLiteral("manCustomerDivider"));
    divider->setFrameShape(QFrame::HLine);
    column->addWidget(divider);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    // The constructors create these buttons without a parent, so the panel takes ownership here.
    for (QPushButton *button : {confirm, cancel}) {
        button->setParent(panel);
        button->setObjectName(QStringLiteral("manCustomerPanelButton"));
        buttons->addWidget(button);
    }
    // A style sheet reads a dynamic property when the widget is polished, so it is set while the
    // panel is still being built. Setting it later would need a repolish to show.
    confirm->setProperty("accent", true);
    column->addLayout(buttons);
}

} // namespace

CustomerEditPanel::CustomerEditPanel(QWidget *parent)
    : FormPanel(parent), m_name(new QLineEdit(this)), m_email(new QLineEdit(this)),
      m_memo(new LimitedTextEdit(kCustomerMemoLimit, 3, 5, this)),
      m_confirm(new QPushButton(QStringLiteral("정보 변경"))), m_cancel(new QPushButton(QStringLiteral("취소")))
{
    setObjectName(QStringLiteral("manCustomerPanel"));
    auto *column = new QVBoxLayout(this);
    auto *line = new QHBoxLayout;
    m_name->setObjectName(QStringLiteral("manCustomerField"));
    m_name->setPlaceholderText(QStringLiteral("이름 입력"));
    m_email->setObjectName(QStringLiteral("manCustomerField"));
    m_email->setPlaceholderText(QStringLiteral("이메일 입력"));
    m_memo->setObjectName(QStringLiteral("manCustomerMemo"));
    // Captions have stretch 0 and keep their own width. Name, email and memo share the rest 1:1:2,
    // so the memo gets about half of it.
    line->addWidget(caption(QStringLiteral("이름"), this), 0, Qt::AlignTop);
    line->addWidget(m_name, 1, Qt::AlignTop);
    line->addWidget(caption(QStringLiteral("이메일"), this), 0, Qt::AlignTop);
    line->addWidget(m_email, 1, Qt::AlignTop);
    line->addWidget(caption(QStringLiteral("내부메모"), this), 0, Qt::AlignTop);
    auto *memo = new QVBoxLayout;
    memo->addWidget(m_memo);
    memo->addWidget(makeCharCounter(m_memo, this, true));
    line->addLayout(memo, 2);
    column->addLayout(line);
    addFoot(column, this, m_confirm, m_cancel);
    // 이름 -> 내부메모 (its own Enter makes lines) ... 이메일 saves.
    addField(m_name);
    addField(m_memo);
    addField(m_email);
    setButtons(m_confirm, m_cancel);
}

CustomerEditForm CustomerEditPanel::form() const
{
    // The memo is returned as it stands in the box, even while the box is disabled. A caller that
    // filled the panel with a face other than shown has to remember that itself.
    return {m_name->text(), m_email->text(), m_memo->toPlainText()};
}

// Replaces all the inputs, whatever was typed before. The memo can be edited only with
// MemoFace::shown. For the other faces the reason is given as placeholder text, which Qt draws
// only while the box is empty, so form.memo has to be empty for the user to see it.
void CustomerEditPanel::fill(const CustomerEditForm &form, MemoFace face)
{
    m_name->setText(form.name);
    m_email->setText(form.email);
    m_memo->setPlainText(form.memo);
    m_memo->setEnabled(face == MemoFace::shown);
    switch (face) {
    case MemoFace::shown: m_memo->setPlaceholderText(QStringLiteral("내용 입력")); break;
    case MemoFace::withheld: m_memo->setPlaceholderText(QStringLiteral("콜관리 권한이 있어야 볼 수 있습니다")); break;
    case MemoFace::unreadable: m_memo->setPlaceholderText(QStringLiteral("내부메모를 읽을 수 없습니다")); break;
    }
}

// Gives nullptr for the fields that belong to the push panel, so callers have to check the result.
// The cases are listed without a default, which lets the compiler warn when CustomerField grows.
QWidget *CustomerEditPanel::field(CustomerField field) const
{
    switch (field) {
    case CustomerField::name: return m_name;
    case CustomerField::email: return m_email;
    case CustomerField::memo: return m_memo;
    case CustomerField::title:
    case CustomerField::content: break;
    }
    return nullptr;
}

CustomerPushPanel::CustomerPushPanel(QWidget *parent)
    : FormPanel(parent), m_receiver(new QLabel(this)), m_title(new QLineEdit(this)),
      m_content(new LimitedTextEdit(kContentMaxLength, 3, 5, this)),
      m_confirm(new QPushButton(QStringLiteral("푸시알림 보내기"))), m_cancel(new QPushButton(QStringLiteral("취소")))
{
    setObjectName(QStringLiteral("manCustomerPanel"));
    auto *column = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    m_receiver->setObjectName(QStringLiteral("manCustomerReceiver"));
    m_title->setObjectName(QStringLiteral("manCustomerField"));
    m_title->setPlaceholderText(QStringLiteral("제목 입력"));
    // QLineEdit enforces this limit itself: longer text, pasted or set by code, is cut to 500
    // characters.
    m_title->setMaxLength(kTitleMaxLength);
    m_content->setObjectName(QStringLiteral("manCustomerMemo"));
    m_content->setPlaceholderText(QStringLiteral("내용 입력"));
    grid->addWidget(caption(QStringLiteral("수신"), this), 0, 0);
    grid->addWidget(m_receiver, 0, 1);
    grid->addWidget(caption(QStringLiteral("제목"), this), 0, 2);
    grid->addWidget(m_title, 0, 3);
    grid->addWidget(caption(QStringLiteral("내용"), this), 0, 4, Qt::AlignTop);
    grid->addWidget(m_content, 0, 5);
    // Only the title and content columns grow, in a ratio of 1 to 2; captions and the receiver
    // keep their size.
    grid->setColumnStretch(3, 1);
    grid->setColumnStretch(5, 2);
    column->addLayout(grid);
    addFoot(column, this, m_confirm, m_cancel);
    addField(m_title);
    addField(m_content);
    setButtons(m_confirm, m_cancel);
}

void CustomerPushPanel::showReceiver(const QString &telno)
{
    // The label holds only the formatted number. The panel does not keep telno, so code that needs
    // the plain digits must get them elsewhere.
    m_receiver->setText(formatPhoneNo(telno));
}

QString CustomerPushPanel::title() const
{
    return m_title->text();
}

QString CustomerPushPanel::content() const
{
    return m_content->toPlainText();
}

QWidget *CustomerPushPanel::field(CustomerField field) const
{
    switch (field) {
    case CustomerField::title: return m_title;
    case CustomerField::content: return m_content;
    case CustomerField::name:
    case CustomerField::memo:
    case CustomerField::email: break;
    }
    return nullptr;
}

CustomerRowButtons::CustomerRowButtons(int idcustomer, QWidget *parent)
    : QWidget(parent), m_idcustomer(idcustomer)
{
    setObjectName(QStringLiteral("manCustomerRowButtons"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(2, 1, 2, 1);
    row->setSpacing(4);
    // button() uses int(action) as an index into m_buttons, which is filled in this order. The
    // entries therefore have to follow the values of RowAction, counted from 0; a swapped pair
    // would still emit the right action but button() would return the wrong widget.
    const std::pair<Action, const char *> buttons[] = {
        {Action::mileage, "마일리지"}, {Action::callHistory, "호출기록"}, {Action::payments, "카드결제기록"},
        {Action::push, "푸시알림"},   {Action::edit, "정보변경"},
    };
    for (const auto &[action, text] : buttons) {
        auto *button = new QPushButton(QString::fromUtf8(text), this);
        button->setObjectName(QStringLiteral("manCustomerRowButton"));
        button->setAutoDefault(false);
        // A click leaves the keyboard focus where it was, and Tab passes over the buttons instead
        // of stopping at each one in every row.
        button->setFocusPolicy(Qt::NoFocus);
        connect(button, &QPushButton::clicked, this, [this, action] { emit actionRequested(action, m_idcustomer); });
        row->addWidget(button);
        m_buttons << button;
    }
    row->addStretch(1);
}

QPushButton *CustomerRowButtons::button(Action action) const
{
    // value() gives nullptr for an index outside the list.
    return m_buttons.value(int(action));
}

} // namespace tavlin
