/*
 * Strips the text to digits during editing and puts the dashed form in on leaving. The dashes
 * survive because setText doesn't emit textEdited, so keepDigits doesn't run on them.
 */
#include "app/kit/fields/phone_field.h"

#include "app/keyboard_habits.h"

#include "common/public.h"
#include "core/kit/input_checks.h"

namespace tavlin {

PhoneField::PhoneField(QWidget *parent) : QLineEdit(parent)
{
    connect(this, &QLineEdit::textEdited, this, &PhoneField::keepDigits);
}

QString PhoneField::digits() const
{
    return phoneDigits(text());
}

void PhoneField::setDigits(const QString &digits)
{
    setText(formatPhoneNo(phoneDigits(digits)));
}

void PhoneField::keepDigits()
{
    const QString typed = text();
    const QString only = phoneDigits(typed);
    if (only == typed)
        return;
    // The cursor stays behind the same digit.
    const int digitsBefore = int(phoneDigits(typed.left(cursorPosition())).size());
    // setText moves the cursor to the end, so its place is counted beforehand: behind "010 12" it
    // returns to 5.
    setText(only);
    setCursorPosition(digitsBefore);
}

void PhoneField::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    if (entersOrLeavesField(event) && !text().trimmed().isEmpty())
        setDigits(text());
}

} // namespace tavlin
