#pragma once

#include "app/kit/form_panel.h"
#include "core/drivers/man_driver_controller.h"

#include <QWidget>

#include <array>

class QLineEdit;
class QPushButton;

namespace tavlin {

class PhoneField;

// The add panel ("기사 등록") or the edit panel ("정보 변경") of the driver screen: name and
// phone on the first line, registration code, insurer and policy number on the second.
class DriverPanel final : public FormPanel
{
    Q_OBJECT

public:
    enum class Kind { add, edit };

    explicit DriverPanel(Kind kind, QWidget *parent = nullptr);

    DriverForm form() const;
    void fill(const DriverForm &form);
    void focusField(DriverField field);
    QLineEdit *field(DriverField field) const { return m_fields[size_t(field)]; }
    QPushButton *confirmButton() const { return m_confirm; }
    QPushButton *cancelButton() const { return m_cancel; }

private:
    std::array<QLineEdit *, 5> m_fields{};
    PhoneField *m_phone;
    QPushButton *m_confirm;
    QPushButton *m_cancel;
};

// The "관리" cell of a driver row: "변경" and "삭제".
class DriverRowButtons final : public QWidget
{
    Q_OBJECT

public:
    enum class Action { change, remove };

    DriverRowButtons(int iddriver, QWidget *parent = nullptr);

    int iddriver() const { return m_iddriver; }
    QPushButton *changeButton() const { return m_change; }
    QPushButton *removeButton() const { return m_remove; }

signals:
    void actionRequested(tavlin::DriverRowButtons::Action action, int iddriver);

private:
    int m_iddriver;
    QPushButton *m_change;
    QPushButton *m_remove;
};

} // namespace tavlin
