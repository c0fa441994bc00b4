/*
 * Keeps a button group to a single Tab stop and lets the arrow keys move the choice. Each button's
 * toggled signal runs followChecked, which leaves Tab focus on just the button stop() picks and
 * points the holder at it. Arrow keys caught by the filter go to step, whose click checks the next
 * button and so moves the stop along.
 */
#include "app/kit/radio_group.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QSignalBlocker>

namespace tavlin {

namespace {

bool choosable(const QAbstractButton *choice)
{
    // isHidden, unlike isVisible, still accepts a choice whose page has not been shown yet.
    return choice->isEnabled() && !choice->isHidden() && !choice->testAttribute(Qt::WA_TransparentForMouseEvents);
}

} // namespace

RadioGroup::RadioGroup(QObject *parent) : QButtonGroup(parent) {}

void RadioGroup::add(QAbstractButton *choice, int id)
{
    addButton(choice, id);
    choice->installEventFilter(this);
    connect(choice, &QAbstractButton::toggled, this, &RadioGroup::followChecked);
    followChecked();
}

void RadioGroup::showChecked(int id)
{
    // Silences the group's own signals only; a button's toggled still reaches followChecked.
    const QSignalBlocker quiet(this);
    if (QAbstractButton *choice = button(id)) {
        choice->setChecked(true);
        return;
    }
    // An exclusive group refuses to uncheck its checked button, so the rule is lifted while an
    // unknown id clears the choice.
    setExclusive(false);
    for (QAbstractButton *choice : buttons())
        choice->setChecked(false);
    setExclusive(true);
    followChecked();
}

void RadioGroup::setHolder(QWidget *holder)
{
    m_holder = holder;
    followChecked();
}

QAbstractButton *RadioGroup::stop() const
{
    if (QAbstractButton *checked = checkedButton())
        return checked;
    const QList<QAbstractButton *> all = buttons();
    for (QAbstractButton *choice : all)
        if (choosable(choice))
            return choice;
    // Nothing is choosable: the first button, or null in an empty group.
    return all.value(0);
}

void RadioGroup::followChecked()
{
    QAbstractButton *entry = stop();
    for (QAbstractButton *choice : buttons()) {
        const Qt::FocusPolicy policy = choice->focusPolicy();
        choice->setFocusPolicy(choice == entry ? Qt::FocusPolicy(policy | Qt::TabFocus)
                                               : Qt::FocusPolicy(policy & ~Qt::TabFocus));
    }
    if (m_holder)
        m_holder->setFocusProxy(entry);
}

void RadioGroup::step(QAbstractButton *from, int by)
{
    const QList<QAbstractButton *> all = buttons();
    const qsizetype count = all.size();
    const qsizetype at = all.indexOf(from);
    for (qsizetype i = 1; i < count; ++i) {
        // Adding count keeps the index from staying negative: of 3 choices, 0 by -1 gives -1, then
        // 2. The walk ends before it comes back to from.
        QAbstractButton *next = all[((at + by * i) % count + count) % count];
        if (!choosable(next))
            continue;
        next->setFocus(by > 0 ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        next->click();
        return;
    }
}

bool RadioGroup::eventFilter(QObject *watched, QEvent *event)
{
    auto *choice = qobject_cast<QAbstractButton *>(watched);
    if (!choice || choice->group() != this)
        return false;
    if (event->type() == QEvent::FocusOut) {
        // A press let go beside the choice took the stop without choosing: give it back.
        followChecked();
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    switch (key->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up: step(choice, -1); return true;
    case Qt::Key_Right:
    case Qt::Key_Down: step(choice, 1); return true;
    default: return false;
    }
}

} // namespace tavlin
