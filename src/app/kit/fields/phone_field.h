#pragma once

#include <QLineEdit>

namespace tavlin {

// A phone number field: holds digits only while typed or pasted ("010 1234 5678",
// "(02)123-4567" and "010.1234.5678" become their digits) and shows the dashed form
// (formatPhoneNo) once the operator leaves it (a dialog coming and going is no leaving).
// digits() is what is checked and sent.
class PhoneField final : public QLineEdit
{
    Q_OBJECT

public:
    explicit PhoneField(QWidget *parent = nullptr);

    QString digits() const;
    // Shows digits dashed, as after leaving the field.
    void setDigits(const QString &digits);

protected:
    void focusOutEvent(QFocusEvent *event) override;

private:
    void keepDigits();
};

} // namespace tavlin
