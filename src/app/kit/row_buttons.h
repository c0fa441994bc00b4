#pragma once

#include <QList>
#include <QObject>
#include <QRect>
#include <QStringList>

#include <functional>

class QAbstractItemView;
class QModelIndex;
class QPainter;
class QPushButton;
class QTableView;

namespace tavlin {

// A row's own buttons ("변경", "삭제") drawn with the row: no widget per row. They sit in one
// column of a table view, or inside a card that the view's delegate draws (CardDelegate). A
// click on one, or Enter or Space on the one the list's keys point at (setUpListView: Tab
// walks the current row's buttons right after the list), says which button of which row; the
// click neither clicks nor selects the row. The buttons are drawn as push buttons named
// `name`, so the style sheets dress them as the app's buttons.
//
//     auto *manage = new RowButtons(m_table, ManNoticeModel::Manage,
//                                   {QStringLiteral("변경"), QStringLiteral("삭제")});
//     connect(manage, &RowButtons::pressed, this, [this](int button, int row) { ... });
class RowButtons final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RowButtons)

public:
    struct Look
    {
        QString name = QStringLiteral("rowButton");
        Qt::Alignment align = Qt::AlignLeft;
    };
    // Where a row's buttons sit inside the rect the view gives the row (its card).
    using Place = std::function<QRect(const QModelIndex &row, const QRect &rect)>;
    // Whether a row shows button `which` (an answered report has no "변경").
    using Shown = std::function<bool(const QModelIndex &row, int which)>;

    // In a table's column: the column's cells hold the buttons.
    RowButtons(QTableView *view, int column, const QStringList &labels, Look look);
    RowButtons(QTableView *view, int column, const QStringList &labels) : RowButtons(view, column, labels, Look{}) {}
    // Inside rows the view's own delegate draws: that delegate calls paint.
    RowButtons(QAbstractItemView *view, const QStringList &labels, Look look, Place place);

    // The row buttons of a view, or null.
    static RowButtons *of(const QAbstractItemView *view);

    int count() const { return int(m_labels.size()); }
    const QStringList &labels() const { return m_labels; }
    void setShown(Shown shown) { m_shown = std::move(shown); }
    // The buttons row shows, in order.
    QList<int> shownOf(int row) const;
    // Where button `which` of row is drawn, in the view's viewport; empty when the row lacks it.
    QRect buttonRect(int row, int which) const;
    // The room the buttons a row shows take side by side.
    QSize size(const QModelIndex &row) const;

    // The button the keys point at (drawn with the focus), or -1 for none; it belongs to the
    // view's current row.
    int keyed() const { return m_keyed; }
    void setKeyed(int which);
    // What a press on button `which` of row does.
    void press(int row, int which);

    // Draws row's buttons in the rect the view gives the row.
    void paint(QPainter *painter, const QModelIndex &row, const QRect &rect) const;

signals:
    void pressed(int which, int row);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QModelIndex indexOf(int row) const;
    // The shown buttons' rects inside the row's rect, by button.
    QList<QRect> layout(const QModelIndex &row, const QRect &rect) const;
    // The button at a viewport point: {row, which}, which -1 for none.
    std::pair<int, int> buttonAt(const QPoint &at) const;
    void redrawRow(int row);

    QAbstractItemView *m_view;
    int m_column;
    QStringList m_labels;
    Qt::Alignment m_align;
    Place m_place;
    Shown m_shown;
    // Never shown: what the style sheets dress, and the buttons' sizes.
    QPushButton *m_face;
    mutable QList<QSize> m_sizes;
    int m_keyed = -1;
    // The button held down by the mouse: {row, which}.
    std::pair<int, int> m_down{-1, -1};
};

} // namespace tavlin
