/*
 * Draws equal chips in a row and turns drags and Ctrl+arrow keys into move requests. A press on a
 * handle starts m_drag, moves shift its left edge, and paintEvent and mouseReleaseEvent both ask
 * dropPositionAt for the gap, so the drop lands where the marker stood. Both inputs end in
 * requestMove, which leaves m_labels alone; the order changes when setChips is called with new
 * labels.
 */
#include "app/kit/chip_row.h"

#include "app/colors.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace tavlin {

namespace {

constexpr int kPitch = ChipRow::kChipWidth + ChipRow::kGap;
constexpr int kHandleWidth = 40;
constexpr int kHandleHeight = 12;

} // namespace

ChipRow::ChipRow(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ChipRow::setChips(const QStringList &labels)
{
    m_labels = labels;
    // An empty list clamps to 0, as the inner max keeps the upper bound from falling to -1.
    m_current = std::clamp(m_current, 0, std::max(0, int(labels.size()) - 1));
    // The drag's index points into the old labels, so it can't outlive them.
    m_drag.reset();
    updateGeometry();
    update();
}

QSize ChipRow::sizeHint() const
{
    // An empty row keeps one chip's size, 104 by 46; three chips take 3 * 108 - 8 + 4 = 320
    // across.
    const int n = std::max<int>(1, int(m_labels.size()));
    // Two pixels around for the focus frame.
    return {n * kPitch - kGap + 4, kChipHeight + 4};
}

QRect ChipRow::chipRect(int index) const
{
    return {2 + index * kPitch, 2, kChipWidth, kChipHeight};
}

QRect ChipRow::handleRect(int index) const
{
    const QRect chip = chipRect(index);
    return {chip.center().x() - kHandleWidth / 2, chip.bottom() - kHandleHeight, kHandleWidth,
            kHandleHeight};
}

// Gap k has its middle at 108k - 2, and the division rounds to the nearest one. A chip 0 not yet
// moved has its centre at 52, which gives (52 - 2 + 4 + 54) / 108 = 1, the gap on its own right.
int ChipRow::dropPositionAt(int chipCentreX) const
{
    // The gap nearest to the dragged chip's centre.
    const int gap = (chipCentreX - 2 + kGap / 2 + kPitch / 2) / kPitch;
    return std::clamp(gap, 0, int(m_labels.size()));
}

void ChipRow::requestMove(int oldIndex, int dropPosition, int currentAfter)
{
    // Set before the signal, so an owner that calls setChips from its slot has the mark already on
    // the moved chip.
    m_current = currentAfter;
    emit moveRequested(oldIndex, dropPosition);
    update();
}

void ChipRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto drawChip = [&](const QRect &r, const QString &label, bool current, bool lifted) {
        p.setPen(QPen(current ? selectedCallBorderColor : borderColor, current ? 2 : 1));
        p.setBrush(lifted ? grayBackgroundColor : primaryBackgroundColor);
        p.drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        p.setPen(primaryTextColor);
        p.drawText(r.adjusted(0, 0, 0, -kHandleHeight / 2), Qt::AlignCenter, label);
        // The two-line handle at the middle of the bottom edge.
        p.setPen(QPen(primaryIconColor, 1.5));
        const int cx = r.center().x();
        const int y = r.bottom() - 8;
        p.drawLine(cx - 12, y, cx + 12, y);
        p.drawLine(cx - 12, y + 4, cx + 12, y + 4);
    };
    for (int i = 0; i < m_labels.size(); ++i) {
        if (m_drag && m_drag->index == i)
            continue;
        drawChip(chipRect(i), m_labels[i], hasFocus() && i == m_current && !m_drag, false);
    }
    // The lifted chip is painted last, over the others; its own place stays empty.
    if (m_drag) {
        const int gap = dropPositionAt(m_drag->left + kChipWidth / 2);
        const int x = 2 + gap * kPitch - kGap / 2;
        p.setPen(QPen(selectedCallBorderColor, 2));
        p.drawLine(x, 2, x, 2 + kChipHeight);
        QRect lifted = chipRect(m_drag->index);
        lifted.moveLeft(m_drag->left);
        drawChip(lifted, m_labels[m_drag->index], true, true);
    }
}

void ChipRow::keyPressEvent(QKeyEvent *event)
{
    const int n = int(m_labels.size());
    const bool move = event->modifiers() & Qt::ControlModifier;
    switch (event->key()) {
    case Qt::Key_Left:
        if (move && m_current > 0)
            requestMove(m_current, m_current - 1, m_current - 1);
        else if (!move && m_current > 0)
            --m_current;
        update();
        return;
    case Qt::Key_Right:
        // Gap m_current + 1 is the chip's own right side, so one place on is gap m_current + 2:
        // chip 1 goes into gap 3 and becomes chip 2.
        if (move && m_current + 1 < n)
            requestMove(m_current, m_current + 2, m_current + 1);
        else if (!move && m_current + 1 < n)
            ++m_current;
        update();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void ChipRow::mousePressEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    for (int i = 0; i < m_labels.size(); ++i) {
        if (chipRect(i).contains(at))
            m_current = i;
        // A little slack around the handle: it is small.
        if (event->button() == Qt::LeftButton && handleRect(i).adjusted(-6, -6, 6, 2).contains(at))
            m_drag = Drag{i, at.x() - chipRect(i).left(), chipRect(i).left()};
    }
    setFocus(Qt::MouseFocusReason);
    update();
}

void ChipRow::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_drag)
        return;
    const int last = std::max(0, int(m_labels.size()) - 1);
    // The chip may hang half its width past either end, enough for its centre to reach the first
    // and last gaps.
    m_drag->left = std::clamp(int(event->position().x()) - m_drag->grabOffset, 2 - kChipWidth / 2,
                              chipRect(last).left() + kChipWidth / 2);
    update();
}

void ChipRow::mouseReleaseEvent(QMouseEvent *)
{
    if (!m_drag)
        return;
    const Drag drag = *m_drag;
    // Ended before the request, so a repaint or setChips it causes finds no drag.
    m_drag.reset();
    const int gap = dropPositionAt(drag.left + kChipWidth / 2);
    // The gaps on both sides of the chip leave the order as it is.
    if (gap == drag.index || gap == drag.index + 1) {
        update();
        return;
    }
    // Taking the chip out shifts the later ones down: chip 0 into gap 2 ends at 1, chip 3 into gap
    // 1 ends at 1.
    requestMove(drag.index, gap, gap > drag.index ? gap - 1 : gap);
}

void ChipRow::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    update();
}

void ChipRow::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}

} // namespace tavlin
