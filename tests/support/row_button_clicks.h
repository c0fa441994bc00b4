#pragma once

#include "app/kit/row_buttons.h"
#include "qt_test_helpers.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QMouseEvent>
#include <QScroller>

namespace tavlin::testing {

// A left click at a point of a list's viewport. A list that can scroll by dragging holds a
// press back a moment and then gives it to the widget under the pointer on the screen, which
// offscreen may be another window: the click here goes straight to the list.
inline void clickInList(QAbstractItemView *view, QPointF at)
{
    QScroller *scroller = QScroller::hasScroller(view->viewport()) ? QScroller::scroller(view->viewport()) : nullptr;
    const QScrollerProperties kept = scroller ? scroller->scrollerProperties() : QScrollerProperties();
    if (scroller) {
        QScrollerProperties now = kept;
        now.setScrollMetric(QScrollerProperties::MousePressEventDelay, 0.0);
        scroller->setScrollerProperties(now);
    }
    const QPointF global = view->viewport()->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &press);
    QApplication::sendEvent(view->viewport(), &release);
    if (scroller)
        scroller->setScrollerProperties(kept);
}

// A mouse click where a list draws button `which` of row (RowButtons); false when the list
// draws no such button, or never in sight. Columns fitted to their contents are laid out a
// moment after the rows come: until then a button may lie past the viewport's edge.
inline bool clickRowButton(QAbstractItemView *view, int row, int which)
{
    RowButtons *buttons = RowButtons::of(view);
    if (!buttons || row < 0 || row >= view->model()->rowCount() || !buttons->shownOf(row).contains(which))
        return false;
    view->scrollTo(view->model()->index(row, 0));
    const auto centre = [&] { return buttons->buttonRect(row, which).center(); };
    if (!waitFor([&] { return view->viewport()->rect().contains(centre()); }, 5000))
        return false;
    clickInList(view, centre());
    return true;
}

// A mouse click on a row (a card) near its top left corner, away from its buttons.
inline bool clickRow(QAbstractItemView *view, int row)
{
    const QModelIndex at = view->model()->index(row, 0);
    if (!at.isValid())
        return false;
    view->scrollTo(at);
    clickInList(view, view->visualRect(at).topLeft() + QPointF(4, 4));
    return true;
}

} // namespace tavlin::testing
