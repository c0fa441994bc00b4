#include "app/kit/row_buttons.h"

#include "app/colors.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QTableView>

namespace tavlin {

namespace {

constexpr int kMargin = 4;
constexpr int kSpacing = 4;

} // namespace

RowButtons::RowButtons(QTableView *view, int column, const QStringList &labels, Look look)
    : QStyledItemDelegate(view), m_view(view), m_column(column), m_labels(labels), m_align(look.align),
      m_face(new QPushButton(view))
{
    m_face->setObjectName(look.name);
    m_face->setFocusPolicy(Qt::NoFocus);
    m_face->hide();
    // The style sheet may give the buttons another font or padding: measured again then.
    m_face->installEventFilter(this);
    view->setItemDelegateForColumn(column, this);
    view->viewport()->installEventFilter(this);
}

RowButtons *RowButtons::of(const QTableView *view)
{
    const QAbstractItemModel *model = view ? view->model() : nullptr;
    for (int column = 0; model && column < model->columnCount(); ++column)
        if (auto *buttons = qobject_cast<RowButtons *>(view->itemDelegateForColumn(column)))
            return buttons;
    return nullptr;
}

QList<QRect> RowButtons::layout(const QRect &cell) const
{
    if (m_sizes.isEmpty()) {
        m_face->ensurePolished();
        for (const QString &label : m_labels) {
            m_face->setText(label);
            m_sizes << m_face->sizeHint();
        }
    }
    int width = 2 * kMargin + kSpacing * std::max(0, count() - 1);
    for (const QSize &size : m_sizes)
        width += size.width();
    int x = cell.left() + kMargin;
    if (m_align & Qt::AlignHCenter)
        x = cell.left() + std::max(kMargin, (cell.width() - width) / 2 + kMargin);
    QList<QRect> rects;
    for (const QSize &size : m_sizes) {
        const int height = std::min(size.height(), cell.height() - 2);
        rects << QRect(x, cell.center().y() - height / 2, size.width(), height);
        x += size.width() + kSpacing;
    }
    return rects;
}

QRect RowButtons::buttonRect(int row, int which) const
{
    const QModelIndex cell = m_view->model()->index(row, m_column);
    return layout(m_view->visualRect(cell)).value(which);
}

std::pair<int, int> RowButtons::buttonAt(const QPoint &at) const
{
    const QModelIndex cell = m_view->indexAt(at);
    if (!cell.isValid() || cell.column() != m_column)
        return {-1, -1};
    const QList<QRect> rects = layout(m_view->visualRect(cell));
    for (int which = 0; which < rects.size(); ++which)
        if (rects[which].contains(at))
            return {cell.row(), which};
    return {cell.row(), -1};
}

void RowButtons::redrawRow(int row)
{
    if (row >= 0)
        m_view->viewport()->update(m_view->visualRect(m_view->model()->index(row, m_column)));
}

void RowButtons::setKeyed(int which)
{
    if (m_keyed == which)
        return;
    m_keyed = which;
    redrawRow(m_view->currentIndex().row());
}

void RowButtons::press(int row, int which)
{
    if (row >= 0 && row < m_view->model()->rowCount() && which >= 0 && which < count())
        emit pressed(which, row);
}

void RowButtons::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The row's own look (its colour) under the buttons.
    if (QAbstractItemDelegate *rows = m_view->itemDelegate())
        rows->paint(painter, option, index);
    const QList<QRect> rects = layout(option.rect);
    const bool keyedRow = m_view->hasFocus() && index.row() == m_view->currentIndex().row();
    painter->save();
    painter->setFont(m_face->font());
    for (int which = 0; which < rects.size(); ++which) {
        QStyleOptionButton button;
        button.initFrom(m_face);
        button.state |= QStyle::State_Enabled | QStyle::State_Raised;
        button.state &= ~(QStyle::State_HasFocus | QStyle::State_MouseOver);
        if (m_down == std::pair(index.row(), which))
            button.state = (button.state | QStyle::State_Sunken) & ~QStyle::State_Raised;
        button.rect = rects[which];
        button.text = m_labels[which];
        m_face->style()->drawControl(QStyle::CE_PushButton, &button, painter, m_face);
        if (keyedRow && which == m_keyed) {
            // The ring the focused buttons wear elsewhere.
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(QPen(accentButtonTextColor, 2));
            painter->setBrush(Qt::NoBrush);
            painter->drawRoundedRect(QRectF(rects[which]).adjusted(-1, -1, 1, 1), 4, 4);
        }
    }
    painter->restore();
}

QSize RowButtons::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QList<QRect> rects = layout(QRect(0, 0, 0, 1000));
    if (rects.isEmpty())
        return QStyledItemDelegate::sizeHint(option, index);
    int height = 0;
    for (const QRect &r : rects)
        height = std::max(height, r.height());
    return {rects.last().right() + 1 + kMargin, height + 2};
}

bool RowButtons::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_face) {
        if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange
            || event->type() == QEvent::Polish)
            m_sizes.clear();
        return false;
    }
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const auto hit = buttonAt(mouse->position().toPoint());
        if (hit.second < 0 || mouse->button() != Qt::LeftButton)
            return false;
        // The press is the button's: the row is neither clicked nor selected by it.
        m_down = hit;
        redrawRow(hit.first);
        return true;
    }
    case QEvent::MouseMove:
        return m_down.first >= 0;
    case QEvent::MouseButtonRelease: {
        if (m_down.first < 0)
            return false;
        const auto down = m_down;
        m_down = {-1, -1};
        redrawRow(down.first);
        if (buttonAt(static_cast<QMouseEvent *>(event)->position().toPoint()) == down)
            press(down.first, down.second);
        return true;
    }
    default:
        return false;
    }
}

} // namespace tavlin
