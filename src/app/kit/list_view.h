#pragma once

#include "core/kit/list_roles.h"

#include <QStyledItemDelegate>

#include <functional>

class QAbstractItemModel;
class QAbstractItemView;
class QAbstractScrollArea;

namespace tavlin {

// Paints a row's colour across all its cells and a cell's badge.
class RowDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RowDelegate)

public:
    explicit RowDelegate(QAbstractItemView *view);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    QAbstractItemView *m_view;
};

// Lists scroll by dragging with the mouse as well as by wheel and scroll bar.
void enableDragScrolling(QAbstractScrollArea *area);

// A table view set up the way every list of the app is: rows selected whole, drag
// scrolling, RowDelegate, no grid, stretching last column, and the keys of a list:
// - Tab enters the list and leaves it, never cell by cell;
// - the arrows (in a list view of cards left and right too), Page Up/Down, Home and End move
//   the row and choose it: a row not chosen yet
//   gets the click a mouse would give it (clicked()); Space chooses too and never lets go;
// - Enter presses the row's first button, or chooses the row when it has none;
// - the current row's buttons (RowButtons) come right after the list in the Tab order: Tab
//   and Backtab walk them while the list keeps the focus, Enter or Space presses the one
//   walked to; the other rows' buttons are skipped, so Tab does not walk every row;
// - after rows come, go or move (a reload, a row put on top), the keys go on from the chosen
//   row, else from the highest new row, never from a row that slid under where they were.
// The chosen row is the one whose SelectedRowRole is true, or that the view selects.
void setUpListView(QAbstractItemView *view);

// The keys of a list alone (as above), for a list that keeps its own look and selection.
void setUpListKeys(QAbstractItemView *view);

// The current row's panel: a widget drawn with that row (its detail) whose inputs and
// buttons come right after the list in the Tab order, before the row's buttons; null when
// the current row shows none. Keys typed in the panel stay there: they never move the row.
void setRowPanel(QAbstractItemView *view, QWidget *panel);

// Enter on a row of view is a click on it (a card that opens as a press opens it) instead of
// a press on the row's first button.
void setEnterClicks(QAbstractItemView *view);

// Follows a model's rows for what is drawn beside them (a table's column widths): rebuild
// runs when rows come, go or move, redraw for each row whose data changed; both end with
// receiver.
void followRows(QAbstractItemModel &model, QObject *receiver, std::function<void()> rebuild,
                std::function<void(int row)> redraw);

} // namespace tavlin
