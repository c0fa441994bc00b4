#pragma once

#include "app/kit/form_panel.h"
#include "core/staff/man_staff_form.h"
#include "core/staff/man_staff_model.h"

#include <QFrame>

#include <array>

class QLabel;
class QLineEdit;
class QModelIndex;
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

// One member's card: name and login, phone, "변경" and "삭제", and a tag per right held.
// A press anywhere else on the card selects it.
class StaffCard final : public QFrame
{
    Q_OBJECT

public:
    enum class Action { select, change, remove };

    explicit StaffCard(QWidget *parent = nullptr);

    int idstaff() const { return m_idstaff; }
    void showRow(const QModelIndex &row);
    QLabel *title() const { return m_title; }
    QPushButton *changeButton() const { return m_change; }
    QPushButton *removeButton() const { return m_remove; }

signals:
    void actionRequested(tavlin::StaffCard::Action action, int idstaff);

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    int m_idstaff = 0;
    QLabel *m_title;
    QLabel *m_tel;
    QPushButton *m_change;
    QPushButton *m_remove;
    std::array<QLabel *, size_t(StaffRightSlot::count)> m_tags{};
};

} // namespace tavlin
