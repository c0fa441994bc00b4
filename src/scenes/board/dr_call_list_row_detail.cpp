#include "scenes/board/dr_call_list_row_detail.h"

#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>

#include <algorithm>
#include <utility>

namespace tavlin {

RowDetailPlacer::RowDetailPlacer(QTableView *table, int rowHeight)
    : QObject(table), m_table(table), m_rowHeight(rowHeight)
{
    m_table->viewport()->installEventFilter(this);
    connect(m_table->verticalScrollBar(), &QScrollBar::valueChanged, this, &RowDetailPlacer::place);
    connect(m_table->horizontalScrollBar(), &QScrollBar::valueChanged, this, &RowDetailPlacer::place);
    connect(m_table->verticalHeader(), &QHeaderView::sectionResized, this, &RowDetailPlacer::place);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { reveal(now); });
}

void RowDetailPlacer::reveal(QWidget *focused)
{
    // A click's focus stays put: scrolled away, the button would not be under its release.
    if (!m_detail || !focused || !m_detail->isAncestorOf(focused) || m_row < 0 || m_held ||
        QApplication::mouseButtons() != Qt::NoButton)
        return;
    constexpr int kMargin = 4;
    const QRect at = QRect(focused->mapTo(m_table->viewport(), QPoint(0, 0)), focused->size())
                         .adjusted(-kMargin, -kMargin, kMargin, kMargin);
    const QRect seen = m_table->viewport()->rect();
    const auto scroll = [](QScrollBar *bar, int low, int high, int seenLow, int seenHigh) {
        if (high > seenHigh)
            bar->setValue(bar->value() + std::min(high - seenHigh, low - seenLow));
        else if (low < seenLow)
            bar->setValue(bar->value() - (seenLow - low));
    };
    scroll(m_table->verticalScrollBar(), at.top(), at.bottom(), seen.top(), seen.bottom());
    scroll(m_table->horizontalScrollBar(), at.left(), at.right(), seen.left(), seen.right());
}

void RowDetailPlacer::show(QWidget *detail, int row)
{
    if (m_detail && m_detail != detail)
        m_detail->removeEventFilter(this);
    m_detail = detail;
    if (!m_detail)
        row = -1;
    if (m_detail) {
        m_detail->setParent(m_table->viewport());
        m_detail->installEventFilter(this);
    }
    follow(row);
    if (m_row >= 0) {
        m_table->scrollTo(m_table->model()->index(m_row, 0));
        revealRow();
    }
}

void RowDetailPlacer::revealRow()
{
    if (m_row < 0 || m_held)
        return;
    // The row just grew: the list learns its new length only on its next turn, and until
    // then it cannot scroll down to the detail of a row near its end (End, the last call).
    m_table->doItemsLayout();
    QScrollBar *bar = m_table->verticalScrollBar();
    const int top = m_table->rowViewportPosition(m_row);
    const int bottom = top + m_table->rowHeight(m_row);
    const int seen = m_table->viewport()->height();
    // As far as the detail's end, never past the row's own line (a detail taller than the
    // list shows from its top).
    if (top < 0)
        bar->setValue(bar->value() + top);
    else if (bottom > seen)
        bar->setValue(bar->value() + std::min(bottom - seen, top));
}

void RowDetailPlacer::follow(int row)
{
    // The new row first: shrinking the old one places the detail again (sectionResized), and
    // that must not make the old row tall once more.
    const int old = std::exchange(m_row, m_detail ? row : -1);
    m_extra = 0;
    if (old >= 0 && old != m_row && old < m_table->model()->rowCount())
        setTall(old, 0);
    place();
}

void RowDetailPlacer::hold(bool held)
{
    if (m_held == held)
        return;
    m_held = held;
    if (m_held && m_row >= 0 && m_row < m_table->model()->rowCount())
        setTall(m_row, 0);
    m_extra = 0;
    place();
}

void RowDetailPlacer::setTall(int row, int extra)
{
    QHeaderView *rows = m_table->verticalHeader();
    if (rows->sectionSize(row) != m_rowHeight + extra)
        rows->resizeSection(row, m_rowHeight + extra);
}

void RowDetailPlacer::place()
{
    if (m_placing || !m_detail)
        return;
    m_placing = true;
    if (m_row < 0 || m_held) {
        m_detail->hide();
    } else {
        // A narrow list never squeezes the detail below what it needs: it is then as wide as
        // it needs and scrolls sideways with the columns.
        const int width = std::max(m_table->viewport()->width(), m_detail->minimumSizeHint().width());
        const int height = m_detail->hasHeightForWidth() ? m_detail->heightForWidth(width)
                                                         : m_detail->sizeHint().height();
        if (height != m_extra || m_table->verticalHeader()->sectionSize(m_row) != m_rowHeight + height) {
            m_extra = height;
            setTall(m_row, height);
        }
        const int top = m_table->rowViewportPosition(m_row) + m_rowHeight;
        m_detail->setGeometry(-m_table->horizontalScrollBar()->value(), top, width, height);
        m_detail->show();
        m_detail->raise();
    }
    m_placing = false;
}

bool RowDetailPlacer::eventFilter(QObject *watched, QEvent *event)
{
    const bool viewportResized = watched == m_table->viewport() && event->type() == QEvent::Resize;
    const bool detailChanged = watched == m_detail && event->type() == QEvent::LayoutRequest;
    if (viewportResized || detailChanged)
        place();
    // A click on the detail's own ground stays there: passed on, the list would take it
    // for a click on the row and close the detail.
    if (watched == m_detail) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            return true;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace tavlin
