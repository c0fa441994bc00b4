#pragma once

#include <QLineEdit>

namespace tavlin {

// A number field (amounts, limits, rates; distances with decimal): keeps only digits (and
// the first "." for decimal) while typed or pasted, and shows the value with thousands
// separators on Enter or when it loses the focus; an empty field stays empty. Read it back
// with readWholeField / readDecimalField (core/kit/number_text.h), which drop the ",".
class NumberField final : public QLineEdit
{
    Q_OBJECT

public:
    explicit NumberField(bool decimal = false, QWidget *parent = nullptr);

private:
    bool m_decimal;
};

} // namespace tavlin
