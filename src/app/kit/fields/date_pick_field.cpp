/*
 * Opens a popup calendar under a date field in place of the built-in one, by left click, F4 or
 * Alt+Down. A picked day goes through setDate, then the popup closes and deletes itself.
 */
#include "app/kit/fields/date_pick_field.h"

#include <QCalendarWidget>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>

namespace tavlin {

DatePickField::DatePickField(QWidget *parent) : QDateEdit(parent)
{
    setCalendarPopup(false);
    setButtonSymbols(QAbstractSpinBox::NoButtons);
    setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
}

QCalendarWidget *DatePickField::picker() const
{
    return m_picker;
}

void DatePickField::openPicker()
{
    // m_picker is a QPointer: it turns null once the closed calendar is deleted, and that lets the
    // next one open.
    if (m_picker)
        return;
    auto *picker = new QCalendarWidget(this);
    picker->setWindowFlags(Qt::Popup);
    picker->setAttribute(Qt::WA_DeleteOnClose);
    picker->setLocale(QLocale(QLocale::Korean, QLocale::SouthKorea));
    // Range before date, so the calendar offers the days the field accepts.
    picker->setDateRange(minimumDate(), maximumDate());
    picker->setSelectedDate(date());
    picker->setGridVisible(true);
    connect(picker, &QCalendarWidget::clicked, this, [this, picker](QDate day) {
        setDate(day);
        picker->close();
    });
    // clicked is the mouse's pick; activated also brings the Enter key's.
    connect(picker, &QCalendarWidget::activated, this, [this, picker](QDate day) {
        setDate(day);
        picker->close();
    });
    picker->adjustSize();
    picker->move(mapToGlobal(QPoint(0, height())));
    m_picker = picker;
    picker->show();
    picker->setFocus(Qt::PopupFocusReason);
}

void DatePickField::mousePressEvent(QMouseEvent *event)
{
    QDateEdit::mousePressEvent(event);
    if (event->button() == Qt::LeftButton)
        openPicker();
}

void DatePickField::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F4 || (event->key() == Qt::Key_Down && event->modifiers() & Qt::AltModifier)) {
        openPicker();
        return;
    }
    QDateEdit::keyPressEvent(event);
}

} // namespace tavlin
