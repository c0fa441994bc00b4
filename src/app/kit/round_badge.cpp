/*
 * Draws centred bold text on a filled circle in a fixed square; showState stores both and
 * schedules the repaint.
 */
#include "app/kit/round_badge.h"

#include <QPainter>

namespace tavlin {

RoundBadge::RoundBadge(int size, QWidget *parent) : QWidget(parent)
{
    setFixedSize(size, size);
}

void RoundBadge::showState(const QColor &color, const QString &text)
{
    m_color = color;
    m_text = text;
    update();
}

void RoundBadge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_color);
    // One pixel in on each side, so the smoothed edge is not cut: size 40 gives a 38-pixel circle.
    painter.drawEllipse(rect().adjusted(1, 1, -1, -1));
    painter.setPen(palette().color(QPalette::WindowText));
    QFont bold = font();
    bold.setBold(true);
    painter.setFont(bold);
    painter.drawText(rect(), Qt::AlignCenter, m_text);
}

} // namespace tavlin
