#pragma once

#include "app/kit/row_buttons.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTableView>

namespace tavlin::testing {

// A mouse click where a list draws button `which` of row (RowButtons); false when the list
// draws no such button.
inline bool clickRowButton(QTableView *view, int row, int which)
{
    RowButtons *buttons = RowButtons::of(view);
    if (!buttons || row < 0 || row >= view->model()->rowCount() || which < 0 || which >= buttons->count())
        return false;
    view->scrollTo(view->model()->index(row, 0));
    const QPointF at = buttons->buttonRect(row, which).center();
    const QPointF global = view->viewport()->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &press);
    QApplication::sendEvent(view->viewport(), &release);
    return true;
}

} // namespace tavlin::testing
