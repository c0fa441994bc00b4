/*
 * Filters the text at each edit and reformats it when editing finishes, through the helpers of
 * number_text.h. Both write back with setText, which doesn't emit textEdited, so the filter isn't
 * run again by its own correction.
 */
#include "app/kit/fields/number_field.h"

#include "core/kit/number_text.h"

namespace tavlin {

NumberField::NumberField(bool decimal, QWidget *parent) : QLineEdit(parent), m_decimal(decimal)
{
    setAlignment(Qt::AlignCenter);
    setInputMethodHints(decimal ? Qt::ImhFormattedNumbersOnly : Qt::ImhDigitsOnly);
    // Connected first, so every later listener sees the kept or reformatted text.
    connect(this, &QLineEdit::textEdited, this, [this](const QString &text) {
        const QString kept = keepNumberCharacters(text, m_decimal);
        if (kept != text)
            setText(kept);
    });
    connect(this, &QLineEdit::editingFinished, this, [this] {
        const QString shown = reformatNumberField(text(), m_decimal);
        if (shown != text())
            setText(shown);
    });
}

} // namespace tavlin
