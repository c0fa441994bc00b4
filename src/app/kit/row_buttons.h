#pragma once

#include <QPointer>
#include <QStringList>
#include <QStyledItemDelegate>

class QPushButton;
class QTableView;

namespace tavlin {

// A row's own buttons ("변경", "삭제") in one column of a table view, drawn by this column's
// delegate: no widget per row. A click on one, or Enter or Space on the one the list's keys
// point at (setUpListView: Tab walks the current row's buttons right after the list), says
// which button of which row. The buttons are drawn as push buttons named `name`, so the
// style sheets dress them as the app's buttons.
//
//     auto *manage = new RowButtons(m_table, ManNoticeModel::Manage,
//                                   {QStringLiteral("변경"), QStringLiteral("삭제")});
//     connect(manage, &RowButtons::pressed, this, [this](int button, int row) { ... });
class RowButtons final : public QStyledItemDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RowButtons)

public:
    struct Look
    {
        QString name = QStringLiteral("rowButton");
        Qt::Alignment align = Qt::AlignLeft;
    };

    RowButtons(QTableView *view, int column, const QStringList &labels, Look look);
    RowButtons(QTableView *view, int column, const QStringList &labels) : RowButtons(view, column, labels, Look{}) {}

    // The row buttons of a view's column, or null.
    static RowButtons *of(const QTableView *view);

    int count() const { return int(m_labels.size()); }
    const QStringList &labels() const { return m_labels; }
    // Where button `which` of row is drawn, in the view's viewport.
    QRect buttonRect(int row, int which) const;

    // The button the keys point at (drawn with the focus), or -1 for none; it belongs to the
    // view's current row.
    int keyed() const { return m_keyed; }
    void setKeyed(int which);
    // What a press on button `which` of row does.
    void press(int row, int which);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

signals:
    void pressed(int which, int row);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The buttons' rects inside a cell.
    QList<QRect> layout(const QRect &cell) const;
    // The button at a viewport point: {row, which}, which -1 for none.
    std::pair<int, int> buttonAt(const QPoint &at) const;
    void redrawRow(int row);

    QTableView *m_view;
    int m_column;
    QStringList m_labels;
    Qt::Alignment m_align;
    // Never shown: what the style sheets dress, and the buttons' sizes.
    QPushButton *m_face;
    mutable QList<QSize> m_sizes;
    int m_keyed = -1;
    // The button held down by the mouse: {row, which}.
    std::pair<int, int> m_down{-1, -1};
};

} // namespace tavlin
