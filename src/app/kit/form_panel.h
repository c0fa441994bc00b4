#pragma once

#include "core/screen_base/callback.h"
#include "core/kit/input_checks.h"

#include <QDialog>
#include <QFrame>
#include <QList>
#include <QPointer>

class QLineEdit;
class QPushButton;

namespace tavlin {

class ScreenHost;

// The add or edit panel of a management screen, or the body of a FormDialog. Its fields are
// added in road order: Enter moves to the next field and, on the last, confirms; the focus
// never stops on a button. A multi-line field keeps Enter for its lines and confirms on
// Ctrl+Enter. Closing keeps what was typed.
//
//     auto *panel = new FormPanel(this);
//     panel->addField(m_name); panel->addField(m_phone);
//     panel->setButtons(confirmButton, cancelButton);
//     panel->onConfirm({this, [this] { m_controller.addStaffSelect(...); }});
//     panel->open();
class FormPanel : public QFrame
{
    Q_OBJECT

public:
    explicit FormPanel(QWidget *parent = nullptr);

    void addField(QWidget *field);
    const QList<QPointer<QWidget>> &fields() const { return m_fields; }
    void setButtons(QPushButton *confirm, QPushButton *cancel);
    void onConfirm(Callback<> answer) { m_onConfirm = std::move(answer).boundTo(this); }
    void onCancel(Callback<> answer) { m_onCancel = std::move(answer).boundTo(this); }

    // Shows the panel with the focus in its first field.
    void open();
    void closePanel() { hide(); }
    bool isOpen() const { return isVisible(); }

    void confirm();
    void cancel();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QList<QPointer<QWidget>> m_fields;
    Callback<> m_onConfirm;
    Callback<> m_onCancel;
};

// A form in its own window, deleted when closed; its body is a FormPanel whose confirm
// answers and closes the dialog; its cancel answers onCancel and closes it (Esc closes it
// without an answer).
class FormDialog : public QDialog
{
    Q_OBJECT

public:
    explicit FormDialog(QWidget *parent, const QString &title);

    FormPanel *panel() const { return m_panel; }
    void onConfirm(Callback<> answer);
    void onCancel(Callback<> answer);
    // Opens window-modal; the dialog deletes itself when closed.
    void open() override;

private:
    FormPanel *m_panel;
};

// One check of a form field: the widget adapter of passInputChecks.
struct FieldCheck
{
    bool passed = true;
    QString message;
    QWidget *field = nullptr;
};

// Runs the checks in order; the first failure is alerted through host and, after the
// alert is closed, its field takes the focus. True when every check passed.
bool passFieldChecks(ScreenHost &host, const QList<FieldCheck> &checks);

// A password field: masked, without suggestions or automatic capitals.
QLineEdit *newPasswordLine(const QString &hint = {});

} // namespace tavlin
