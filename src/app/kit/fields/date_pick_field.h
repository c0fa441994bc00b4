#pragma once

#include <QDateEdit>
#include <QPointer>

class QCalendarWidget;

namespace tavlin {

// A date field ("yyyy-MM-dd") whose click anywhere opens its month picker, opening on the
// field's date; a picked day is written into the field and the picker closes. The keyboard
// types into the field as usual, and Alt+Down or F4 opens the picker too.
class DatePickField final : public QDateEdit
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DatePickField)

public:
    explicit DatePickField(QWidget *parent = nullptr);

    void openPicker();
    // The open picker, or none.
    QCalendarWidget *picker() const;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QPointer<QCalendarWidget> m_picker;
};

} // namespace tavlin
