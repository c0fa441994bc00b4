/*
 * Shows a modal message with one or two buttons and turns the ways of ending it into one reported
 * result. Buttons and dismiss() go through choose(), which runs the matching callback, then
 * finish(), then close(); the destructor goes straight to finish(). They share m_finished as a
 * gate: until it is set closeEvent() refuses to close, and once it is set further choices are
 * ignored. openAlert() and alsoOnClosed() let a repeated alert share the dialog already open.
 */
#include "app/screen_base/alert_dialog.h"

#include "core/screen_base/slot_guard.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavlin {

QPushButton *dialogButton(const QString &text, bool accent, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QStringLiteral("dialogButton"));
    button->setProperty("accent", accent);
    // Enter then presses whichever of these buttons has the focus, ahead of the dialog's default.
    button->setAutoDefault(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

AlertDialog::AlertDialog(Kind kind, const QString &message, QWidget *parent,
                         std::function<void()> funcNo, std::function<void()> funcYes,
                         std::function<void(bool)> onClosed)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_funcNo(std::move(funcNo)),
      m_funcYes(std::move(funcYes)), m_onClosed(std::move(onClosed)), m_kind(kind), m_message(message)
{
    setWindowModality(Qt::WindowModal);
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(kind == Kind::alert ? QStringLiteral("alertDialog")
                                      : QStringLiteral("questionDialog"));
    setMinimumWidth(280);

    auto *title = new QLabel(QStringLiteral("알림"), this);
    title->setAlignment(Qt::AlignCenter);
    title->setObjectName(QStringLiteral("alertTitle"));
    auto *body = new QLabel(message, this);
    body->setObjectName(QStringLiteral("alertMessage"));
    body->setWordWrap(true);
    body->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    if (kind == Kind::alert) {
        m_confirm = dialogButton(QStringLiteral("확인"), false, this);
    } else {
        m_decline = dialogButton(QStringLiteral("아니오"), false, this);
        m_confirm = dialogButton(QStringLiteral("네"), true, this);
        buttons->addWidget(m_decline);
        buttons->addSpacing(20);
        connect(m_decline, &QPushButton::clicked, this, [this] { choose(Choice::no); });
    }
    buttons->addWidget(m_confirm);
    connect(m_confirm, &QPushButton::clicked, this, [this] { choose(Choice::yes); });

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 18, 24, 12);
    column->setSpacing(14);
    column->addWidget(title);
    column->addWidget(body);
    column->addLayout(buttons);
}

AlertDialog::~AlertDialog()
{
    // Destroyed with its window while still open: the answer is "nothing chosen".
    finish();
}

void AlertDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The button that Enter and Space press: "확인" on an alert, "아니오" on a question.
    QPushButton *focus = m_decline ? m_decline : m_confirm;
    focus->setDefault(true);
    focus->setFocus(Qt::OtherFocusReason);
}

void AlertDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept(); // only a button or code closes it
        return;
    }
    QDialog::keyPressEvent(event);
}

void AlertDialog::closeEvent(QCloseEvent *event)
{
    // A close asked by the window system; code closes through dismiss().
    if (!m_finished) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

AlertDialog *AlertDialog::openAlert(QWidget *window, const QString &message)
{
    if (!window)
        return nullptr;
    const auto dialogs = window->findChildren<AlertDialog *>(Qt::FindDirectChildrenOnly);
    // A finished dialog can still be among the children until its deferred deletion runs; it is
    // skipped because its listeners have already been told.
    for (AlertDialog *dialog : dialogs)
        if (dialog->m_kind == Kind::alert && !dialog->m_finished && dialog->m_message == message)
            return dialog;
    return nullptr;
}

void AlertDialog::alsoOnClosed(std::function<void(bool)> onClosed)
{
    if (!onClosed)
        return;
    if (!m_onClosed) {
        m_onClosed = std::move(onClosed);
        return;
    }
    // Both are folded into one function, so a third listener wraps this pair in turn and they run
    // in the order added. One added after finish() is not told.
    m_onClosed = [first = std::move(m_onClosed), second = std::move(onClosed)](bool result) {
        first(result);
        second(result);
    };
}

void AlertDialog::dismiss()
{
    choose(Choice::nothing);
}

void AlertDialog::choose(Choice choice)
{
    if (m_finished)
        return;
    m_choice = choice;
    if (choice == Choice::no && m_funcNo)
        runGuarded("funcNo", m_funcNo);
    if (choice == Choice::yes && m_funcYes)
        runGuarded("funcYes", m_funcYes);
    // finish() must precede close(), or closeEvent() would find m_finished unset and refuse.
    finish();
    close();
}

void AlertDialog::finish()
{
    if (m_finished)
        return;
    // Set before the callbacks, so that a callback which closes or destroys the dialog does not
    // make it report a second time.
    m_finished = true;
    // Closed without a button: funcNo still runs once.
    if (m_choice == Choice::nothing && m_funcNo)
        runGuarded("funcNo", m_funcNo);
    // True only for the confirming button. After dismiss() on a question funcNo has just run above
    // and the result is false; after "아니오" it already ran in choose() and is not repeated here.
    const bool result = m_choice == Choice::yes;
    if (m_onClosed)
        runGuarded("dialog result", [&] { m_onClosed(result); });
}

} // namespace tavlin
