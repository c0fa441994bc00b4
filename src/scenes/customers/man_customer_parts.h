#pragma once

#include "app/kit/form_panel.h"
#include "core/customers/man_customer_controller.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace tavlin {

class LimitedTextEdit;

// The edit panel of the customer screen: 이름, 이메일 and 내부메모 on one line, "정보 변경"
// and "취소" under a divider. Enter in 이름 goes to 내부메모, which keeps Enter for new lines
// (Ctrl+Enter saves); Enter in 이메일 saves.
class CustomerEditPanel final : public FormPanel
{
    Q_OBJECT

public:
    explicit CustomerEditPanel(QWidget *parent = nullptr);

    CustomerEditForm form() const;
    void fill(const CustomerEditForm &form, MemoFace face);
    QWidget *field(CustomerField field) const;
    QLineEdit *nameField() const { return m_name; }
    QLineEdit *emailField() const { return m_email; }
    LimitedTextEdit *memoField() const { return m_memo; }
    QPushButton *confirmButton() const { return m_confirm; }
    QPushButton *cancelButton() const { return m_cancel; }

private:
    QLineEdit *m_name;
    QLineEdit *m_email;
    LimitedTextEdit *m_memo;
    QPushButton *m_confirm;
    QPushButton *m_cancel;
};

// The push panel: 수신 (the selected customer's phone), 제목 and 내용, "푸시알림 보내기" and
// "취소". Enter in 제목 goes to 내용; Ctrl+Enter there sends.
class CustomerPushPanel final : public FormPanel
{
    Q_OBJECT

public:
    explicit CustomerPushPanel(QWidget *parent = nullptr);

    void showReceiver(const QString &telno);
    QString title() const;
    QString content() const;
    QWidget *field(CustomerField field) const;
    QLabel *receiver() const { return m_receiver; }
    QLineEdit *titleField() const { return m_title; }
    LimitedTextEdit *contentField() const { return m_content; }
    QPushButton *confirmButton() const { return m_confirm; }
    QPushButton *cancelButton() const { return m_cancel; }

private:
    QLabel *m_receiver;
    QLineEdit *m_title;
    LimitedTextEdit *m_content;
    QPushButton *m_confirm;
    QPushButton *m_cancel;
};

// The "관리" cell of a customer's row: "마일리지", "호출기록", "카드결제기록", "푸시알림" and
// "정보변경".
class CustomerRowButtons final : public QWidget
{
    Q_OBJECT

public:
    using Action = ManCustomerController::RowAction;

    CustomerRowButtons(int idcustomer, QWidget *parent = nullptr);

    int idcustomer() const { return m_idcustomer; }
    QPushButton *button(Action action) const;

signals:
    void actionRequested(tavlin::ManCustomerController::RowAction action, int idcustomer);

private:
    int m_idcustomer;
    QList<QPushButton *> m_buttons;
};

} // namespace tavlin
