/*
 * Walks the keyboard through a form and hands its outcome to stored callbacks. The panel filters
 * the key presses of its registered fields, so Enter focuses the next usable field or ends in
 * confirm(), which the confirm button reaches too. FormDialog wraps such a panel and gives it
 * callbacks that run the caller's answer and then close the window.
 */
#include "app/kit/form_panel.h"

#include "core/screen_base/screen_host.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavlin {

FormPanel::FormPanel(QWidget *parent) : QFrame(parent)
{
    setAttribute(Qt::WA_StyledBackground);
}

void FormPanel::addField(QWidget *field)
{
    // Only registers the field for the keyboard; its place in a layout is up to the caller.
    m_fields << field;
    field->installEventFilter(this);
}

void FormPanel::setButtons(QPushButton *confirmButton, QPushButton *cancelButton)
{
    if (confirmButton) {
        // In a dialog an auto-default button would be clicked by an Enter that no field has taken.
        confirmButton->setAutoDefault(false);
        connect(confirmButton, &QPushButton::clicked, this, &FormPanel::confirm);
    }
    if (cancelButton) {
        cancelButton->setAutoDefault(false);
        connect(cancelButton, &QPushButton::clicked, this, &FormPanel::cancel);
    }
}

void FormPanel::open()
{
    show();
    raise();
    for (const QPointer<QWidget> &field : m_fields) {
        if (field && field->isEnabled()) {
            field->setFocus(Qt::OtherFocusReason);
            break;
        }
    }
}

void FormPanel::confirm()
{
    m_onConfirm();
}

void FormPanel::cancel()
{
    m_onCancel();
}

bool FormPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QFrame::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return QFrame::eventFilter(watched, event);
    // A multi-line field keeps its Enter; Ctrl+Enter there confirms.
    if (watched->inherits("QPlainTextEdit") || watched->inherits("QTextEdit")) {
        if (!(key->modifiers() & Qt::ControlModifier))
            return false;
        confirm();
        return true;
    }
    const qsizetype at = m_fields.indexOf(QPointer<QWidget>(static_cast<QWidget *>(watched)));
    // With three fields and the second disabled, Enter at index 0 passes over 1 and focuses 2;
    // Enter at 2 finds no next field and confirms.
    for (qsizetype next = at + 1; next < m_fields.size(); ++next) {
        if (m_fields[next] && m_fields[next]->isEnabled() && m_fields[next]->isVisible()) {
            m_fields[next]->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    confirm();
    return true;
}

FormDialog::FormDialog(QWidget *parent, const QString &title)
    : QDialog(parent), m_panel(new FormPanel(this))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(title);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_panel);
}

void FormDialog::onConfirm(Callback<> answer)
{
    Callback<> bound = std::move(answer).boundTo(this);
    // The answer runs before accept(), while the fields can still be read. Calling onConfirm on
    // the panel itself would replace this wrapper, and confirming would then leave the dialog
    // open.
    m_panel->onConfirm({this, [this, bound = std::move(bound)] {
                            bound();
                            accept();
                        }});
}

void FormDialog::onCancel(Callback<> answer)
{
    Callback<> bound = std::move(answer).boundTo(this);
    m_panel->onCancel({this, [this, bound = std::move(bound)] {
                           bound();
                           reject();
                       }});
}

void FormDialog::open()
{
    QDialog::open();
    m_panel->open();
}

bool passFieldChecks(ScreenHost &host, const QList<FieldCheck> &checks)
{
    QList<InputCheck> ordered;
    for (qsizetype i = 0; i < checks.size(); ++i)
        ordered.append({checks[i].passed, checks[i].message, int(i)});
    QList<QPointer<QWidget>> fields;
    for (const FieldCheck &check : checks)
        fields << check.field;
    // The callback can run after this function has returned, so it holds its own list of fields; a
    // field deleted meanwhile gives null and no focus.
    return passInputChecks(host, ordered, [fields](int at) {
        if (QWidget *field = fields.value(at))
            field->setFocus(Qt::OtherFocusReason);
    });
}

QLineEdit *newPasswordLine(const QString &hint)
{
    // Made without a parent: it belongs to the caller until a layout or parent takes it.
    auto *line = new QLineEdit;
    line->setEchoMode(QLineEdit::Password);
    line->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    line->setPlaceholderText(hint);
    return line;
}

} // namespace tavlin
