/*
 * Lays items out left to right and wraps them onto new rows. arrange does the work for both the
 * height query and the real placement, so the two agree on where rows break.
 */
#include "app/kit/flow_layout.h"

#include <QWidget>

namespace tavlin {

FlowLayout::FlowLayout(QWidget *parent, int horizontalSpacing, int verticalSpacing)
    : QLayout(parent), m_hSpacing(horizontalSpacing), m_vSpacing(verticalSpacing)
{
}

FlowLayout::~FlowLayout()
{
    // The layout owns its items; takeAt hands an item over to its caller.
    qDeleteAll(m_items);
}

void FlowLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
}

QLayoutItem *FlowLayout::takeAt(int index)
{
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

int FlowLayout::heightForWidth(int width) const
{
    return arrange(QRect(0, 0, width, 0), false);
}

QSize FlowLayout::minimumSize() const
{
    QSize size;
    for (const QLayoutItem *item : m_items)
        size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const
{
    return minimumSize();
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect &rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    int x = area.x();
    int y = area.y();
    int rowHeight = 0;
    const auto wraps = [&area](int atX, const QSize &hint) {
        // QRect's right() is the last pixel inside, hence the + 1. The first item of a row never
        // wraps, even when it is wider than the area.
        return atX > area.x() && atX + hint.width() > area.right() + 1;
    };
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        QLayoutItem *item = m_items[i];
        // A hidden widget takes no place, nor the spacing after it.
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        if (wraps(x, hint)) {
            x = area.x();
            y += rowHeight + m_vSpacing;
            rowHeight = 0;
        }
        QSize size = hint;
        if (m_lastOfRowFills) {
            // In a width of 300 with spacing 10 and hints 100, 100 and 120, the third would end at
            // 220 + 120 = 340, so the second is last and grows to 300 - 110 = 190.
            const bool last = i + 1 == m_items.size() || wraps(x + hint.width() + m_hSpacing, m_items[i + 1]->sizeHint());
            if (last)
                size.setWidth(std::max(hint.width(), area.right() + 1 - x));
        }
        if (apply)
            item->setGeometry(QRect(QPoint(x, y), size));
        x += hint.width() + m_hSpacing;
        rowHeight = std::max(rowHeight, hint.height());
    }
    // Measured from rect's top, so the top margin is already in y.
    return y + rowHeight - rect.y() + contentsMargins().bottom();
}

} // namespace tavlin
