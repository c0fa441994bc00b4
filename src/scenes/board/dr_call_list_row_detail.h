#pragma once

#include <QObject>
#include <QPointer>

class QTableView;
class QWidget;

namespace tavlin {

// Draws one widget under one row of a table, inside the list as the row's lower part: the
// row's height grows by the widget's height, the widget follows the row through scrolling,
// resizing and list changes, and the row with its whole widget is scrolled into view when
// shown.
// The list scrolls to whichever of the widget's controls takes the keyboard.
class RowDetailPlacer final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RowDetailPlacer)

public:
    // rowHeight: the height of every row without a widget; the delegate draws the row's
    // cells in that top part.
    RowDetailPlacer(QTableView *table, int rowHeight);

    // The widget (made a child of the table's viewport) now belongs under `row`; none
    // or a row below 0 takes it away. Scrolls the row into view when it changed.
    void show(QWidget *detail, int row);
    // The list changed: the widget's row is now `row` (below 0: gone from the list).
    void follow(int row);
    int row() const { return m_row; }
    // Held: the widget stays out of sight and its row one line high, whatever is resized,
    // scrolled or placed meanwhile.
    void hold(bool held);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();
    void setTall(int row, int extra);
    void reveal(QWidget *focused);
    // Scrolls the row with its whole widget into sight, the row's own line first.
    void revealRow();

    QTableView *m_table;
    int m_rowHeight;
    QPointer<QWidget> m_detail;
    int m_row = -1;
    int m_extra = 0;
    bool m_placing = false;
    bool m_held = false;
};

} // namespace tavlin
