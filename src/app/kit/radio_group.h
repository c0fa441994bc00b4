#pragma once

#include <QButtonGroup>
#include <QPointer>

class QAbstractButton;

namespace tavlin {

// Radio choices kept by the keys as a Windows form keeps them: the group is one stop of the
// Tab order, entered by Tab or Shift+Tab on the checked choice (on the first when none is);
// the arrows move to the next or previous choice and choose it as a click does (idClicked),
// going round at the ends. A choice the mouse cannot take (hidden, disabled or transparent
// to the mouse) the arrows pass over. Every radio choice of the app is in one.
//
//     auto *popup = new RadioGroup(panel);
//     popup->add(new QRadioButton(QStringLiteral("사용안함"), panel), 0);
//     popup->add(new QRadioButton(QStringLiteral("사용"), panel), 1);
//     connect(popup, &QButtonGroup::idClicked, ...);   // chosen by mouse or key
//     popup->showChecked(stored);                       // shown, not reported
class RadioGroup final : public QButtonGroup
{
    Q_OBJECT

public:
    explicit RadioGroup(QObject *parent);

    // The next choice, in the order of the keys; a button added with addButton has none.
    void add(QAbstractButton *choice, int id);
    // Checks the choice of id, or none when no choice has it, without reporting a choice.
    void showChecked(int id);
    // A form's field made of the choices: the focus given to holder goes to the group's stop.
    void setHolder(QWidget *holder);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The choice that holds the group's Tab stop.
    QAbstractButton *stop() const;
    void followChecked();
    void step(QAbstractButton *from, int by);

    QPointer<QWidget> m_holder;
};

} // namespace tavlin
