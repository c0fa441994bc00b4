#pragma once

#include "core/list_roles.h"

#include <QStyledItemDelegate>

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

// Shows a model's highlight (a bool role of the row, kept by the model rather than by the
// view's clicks) as the view's selection of that row.
void showRowHighlight(QAbstractItemView *view, int row, int highlightRole);

// A table view set up the way every list of the app is: rows selected whole, drag
// scrolling, RowDelegate, no grid, stretching last column.
void setUpListView(QAbstractItemView *view);

} // namespace tavlin
