#pragma once

#include "app/kit/card_delegate.h"
#include "app/kit/form_panel.h"
#include "core/staff/man_staff_form.h"
#include "core/staff/man_staff_model.h"

#include <array>

class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QRadioButton;

namespace tavlin {

class PhoneField;

// The add panel (login id, name, phone, two passwords, four rights) or the edit panel
// (read-only login id, name, phone, four rights) of the staff screen.
class StaffPanel final : public FormPanel
{
    Q_OBJECT

public:
    enum class Kind { add, edit };

    StaffPanel(Kind kind, QWidget *parent = nullptr);

    StaffForm form() const;
    void fill(const StaffForm &form);
    void clearPasswords();
    void focusField(StaffField field);
    QLineEdit *field(StaffField field) const;
    // The "있음" choice of a right.
    QRadioButton *grantButton(StaffRightSlot slot) const { return m_grant[size_t(slot)]; }
    QPushButton *confirmButton() const { return m_confirm; }
    QPushButton *cancelButton() const { return m_cancel; }

private:
    QLineEdit *addLine(const QString &label, const QString &hint, QLineEdit *line);
    void addRight(StaffRightSlot slot);

    QWidget *m_grid;
    int m_cells = 0;
    QLineEdit *m_loginId;
    QLineEdit *m_name;
    PhoneField *m_phone;
    QLineEdit *m_pwd = nullptr;
    QLineEdit *m_pwdConfirm = nullptr;
    std::array<QRadioButton *, size_t(StaffRightSlot::count)> m_grant{};
    std::array<QRadioButton *, size_t(StaffRightSlot::count)> m_deny{};
    QPushButton *m_confirm;
    QPushButton *m_cancel;
};

// The members' cards: name and login, phone, "변경" and "삭제", and a tag per right held.
// Every card is as wide as its four tags; a long name elides.
class StaffCards final : public CardDelegate
{
    Q_OBJECT

public:
    enum Button { change, remove };

    explicit StaffCards(QListView *view);

protected:
    void paintContent(QPainter *painter, const QRect &inside, const QModelIndex &row) const override;
    QSize contentSize(const QModelIndex &row, int width) const override;
    QRect buttonStrip(const QRect &inside, const QModelIndex &row) const override;

private:
    QWidget *tag(StaffRightSlot slot) const;
    int lineHeight(const QString &name) const;
};

} // namespace tavlin
