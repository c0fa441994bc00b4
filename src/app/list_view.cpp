#include "app/list_view.h"

#include "app/colors.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScroller>
#include <QTableView>

namespace tavlin {

namespace {

QColor colorOf(const QVariant &value)
{
    if (value.typeId() == QMetaType::UInt)
        return QColor::fromRgba(value.toUInt());
    return value.value<QColor>();
}

} // namespace

RowDelegate::RowDelegate(QAbstractItemView *view) : QStyledItemDelegate(view), m_view(view) {}

void RowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                        const QModelIndex &index) const
{
    const QColor rowColor =
        index.data(SelectedRowRole).toBool() ? highlightRowColor : colorOf(index.data(RowColorRole));
    if (rowColor.isValid() && !(option.state & QStyle::State_Selected))
        painter->fillRect(option.rect, rowColor);

    QStyleOptionViewItem toned(option);
    if (TextTone(index.data(TextToneRole).toInt()) == TextTone::negative) {
        toned.palette.setColor(QPalette::Text, redTextColor);
        toned.palette.setColor(QPalette::HighlightedText, redTextColor);
    }
    const QString badge = index.data(BadgeTextRole).toString();
    if (badge.isEmpty()) {
        QStyledItemDelegate::paint(painter, toned, index);
        return;
    }
    const QFontMetrics metrics(option.font);
    const int badgeWidth = metrics.horizontalAdvance(badge) + 12;
    QStyleOptionViewItem textOption(toned);
    textOption.rect.setRight(option.rect.right() - badgeWidth - 6);
    QStyledItemDelegate::paint(painter, textOption, index);

    const QRect face(option.rect.right() - badgeWidth - 2,
                     option.rect.center().y() - metrics.height() / 2 - 1, badgeWidth,
                     metrics.height() + 2);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(face, face.height() / 2.0, face.height() / 2.0);
    const QColor color = index.data(BadgeColorRole).value<QColor>();
    painter->fillPath(path, color.isValid() ? color : option.palette.highlight().color());
    painter->setPen(option.palette.highlightedText().color());
    painter->drawText(face, Qt::AlignCenter, badge);
    painter->restore();
}

QSize RowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    const QString badge = index.data(BadgeTextRole).toString();
    if (!badge.isEmpty())
        size.rwidth() += QFontMetrics(option.font).horizontalAdvance(badge) + 20;
    return size;
}

void enableDragScrolling(QAbstractScrollArea *area)
{
    QScroller::grabGesture(area->viewport(), QScroller::LeftMouseButtonGesture);
    QScrollerProperties properties = QScroller::scroller(area->viewport())->scrollerProperties();
    // A click stays a click: the drag starts only after a real move.
    properties.setScrollMetric(QScrollerProperties::DragStartDistance, 0.004);
    properties.setScrollMetric(QScrollerProperties::OvershootDragResistanceFactor, 0.0);
    properties.setScrollMetric(QScrollerProperties::OvershootScrollDistanceFactor, 0.0);
    QScroller::scroller(area->viewport())->setScrollerProperties(properties);
}

void showRowHighlight(QAbstractItemView *view, int row, int highlightRole)
{
    const QModelIndex at = view->model()->index(row, 0);
    if (!at.isValid())
        return;
    const QItemSelection range(at, at.siblingAtColumn(view->model()->columnCount() - 1));
    view->selectionModel()->select(range, at.data(highlightRole).toBool() ? QItemSelectionModel::Select
                                                                          : QItemSelectionModel::Deselect);
}

void setUpListView(QAbstractItemView *view)
{
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setItemDelegate(new RowDelegate(view));
    enableDragScrolling(view);
    if (auto *table = qobject_cast<QTableView *>(view)) {
        table->setShowGrid(false);
        table->verticalHeader()->hide();
        table->horizontalHeader()->setStretchLastSection(true);
    }
}

void dropCards(QList<QPointer<QWidget>> &cards, QLayout *layout)
{
    for (const QPointer<QWidget> &card : std::as_const(cards)) {
        if (card) {
            layout->removeWidget(card);
            card->hide();
            card->deleteLater();
        }
    }
    cards.clear();
}

void followRows(QAbstractItemModel &model, QObject *receiver, std::function<void()> rebuild,
                std::function<void(int row)> redraw)
{
    QObject::connect(&model, &QAbstractItemModel::modelReset, receiver, rebuild);
    QObject::connect(&model, &QAbstractItemModel::rowsInserted, receiver, rebuild);
    QObject::connect(&model, &QAbstractItemModel::rowsRemoved, receiver, rebuild);
    QObject::connect(&model, &QAbstractItemModel::rowsMoved, receiver, rebuild);
    QObject::connect(&model, &QAbstractItemModel::dataChanged, receiver,
                     [redraw = std::move(redraw)](const QModelIndex &from, const QModelIndex &to) {
                         for (int row = from.row(); row <= to.row(); ++row)
                             redraw(row);
                     });
}

} // namespace tavlin
