/*
 * Draws push buttons into a view's rows and turns mouse presses on them into the pressed signal.
 * One hidden QPushButton supplies their style, font and sizes. The same layout serves painting and
 * hit testing, so a click lands on the button seen under it. An event filter on the viewport
 * remembers the button held down until the release, which counts only when it ends on that same
 * button.
 */
#include "app/kit/row_buttons.h"

#include "app/colors.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStyledItemDelegate>
#include <QTableView>

namespace tavlin {

namespace {

// Around the buttons in a table's cell; a card keeps its own margins.
constexpr int kCellMargin = 4;
constexpr int kSpacing = 4;

// The table column of the buttons: the row's own look (its colour), then the buttons.
class ButtonsColumn final : public QStyledItemDelegate
{
public:
    ButtonsColumn(QTableView *view, RowButtons *buttons) : QStyledItemDelegate(buttons), m_view(view), m_buttons(buttons)
    {
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // itemDelegate() is the view's general delegate, not this column's, so the call does not
        // come back here. It paints first, as the buttons lie on top of the row's colour.
        if (QAbstractItemDelegate *rows = m_view->itemDelegate())
            rows->paint(painter, option, index);
        m_buttons->paint(painter, index, option.rect);
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QSize buttons = m_buttons->size(index);
        // A row that shows no button has an empty size and takes the plain cell's hint.
        if (buttons.isEmpty())
            return QStyledItemDelegate::sizeHint(option, index);
        // Adds the side margins that the table's Place takes off again, and the 2 of height that
        // layout leaves free.
        return buttons + QSize(2 * kCellMargin, 2);
    }

private:
    QTableView *m_view;
    RowButtons *m_buttons;
};

} // namespace

RowButtons::RowButtons(QTableView *view, int column, const QStringList &labels, Look look)
    : RowButtons(view, labels, look, [](const QModelIndex &, const QRect &cell) {
          return cell.adjusted(kCellMargin, 0, -kCellMargin, 0);
      })
{
    // The delegated constructor left 0 here, which suits cards; indexOf and buttonAt need the
    // table's real column.
    m_column = column;
    // The view does not own its delegates; the RowButtons passed as parent deletes this one.
    view->setItemDelegateForColumn(column, new ButtonsColumn(view, this));
}

RowButtons::RowButtons(QAbstractItemView *view, const QStringList &labels, Look look, Place place)
    : QObject(view), m_view(view), m_column(0), m_labels(labels), m_align(look.align), m_place(std::move(place)),
      m_face(new QPushButton(view))
{
    m_face->setObjectName(look.name);
    m_face->setFocusPolicy(Qt::NoFocus);
    m_face->hide();
    // The style sheet may give the buttons another font or padding: measured again then.
    m_face->installEventFilter(this);
    view->viewport()->installEventFilter(this);
}

RowButtons *RowButtons::of(const QAbstractItemView *view)
{
    // Only direct children are searched, which is where the constructor puts a RowButtons. If a
    // view has several, one of them is returned.
    return view ? view->findChild<RowButtons *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

QModelIndex RowButtons::indexOf(int row) const
{
    return m_view->model()->index(row, m_column);
}

QList<int> RowButtons::shownOf(int row) const
{
    QList<int> shown;
    const QModelIndex index = indexOf(row);
    // A row outside the model gives an invalid index and so an empty list. Without a Shown
    // function each button is shown.
    for (int which = 0; index.isValid() && which < count(); ++which)
        if (!m_shown || m_shown(index, which))
            shown << which;
    return shown;
}

QSize RowButtons::size(const QModelIndex &row) const
{
    if (m_sizes.isEmpty()) {
        // Polishing sends m_face a Polish event, on which the filter clears m_sizes, so it has to
        // come before the sizes are stored.
        m_face->ensurePolished();
        for (const QString &label : m_labels) {
            m_face->setText(label);
            m_sizes << m_face->sizeHint();
        }
    }
    QSize room;
    for (const int which : shownOf(row.row())) {
        if (!room.isEmpty())
            room.rwidth() += kSpacing;
        room = {room.width() + m_sizes[which].width(), std::max(room.height(), m_sizes[which].height())};
    }
    return room;
}

QList<QRect> RowButtons::layout(const QModelIndex &row, const QRect &rect) const
{
    // One rect per label, by button: a hidden button keeps a null rect, which contains no point.
    QList<QRect> rects(count());
    const QRect strip = m_place(row, rect);
    // This call also fills m_sizes, which the loop below reads by index, so it has to come first.
    const QSize room = size(row);
    // Buttons wider than the strip start at its left edge whatever the alignment. QRect::right()
    // is left + width - 1, hence the + 1 when aligning right.
    int x = strip.left();
    if (m_align & Qt::AlignHCenter)
        x += std::max(0, (strip.width() - room.width()) / 2);
    else if (m_align & Qt::AlignRight)
        x = std::max(strip.left(), strip.right() + 1 - room.width());
    for (const int which : shownOf(row.row())) {
        const QSize size = m_sizes[which];
        // A strip 30 high cuts a button of 40 to 28, while one of 24 keeps its height.
        const int height = std::min(size.height(), strip.height() - 2);
        rects[which] = QRect(x, strip.center().y() - height / 2, size.width(), height);
        x += size.width() + kSpacing;
    }
    return rects;
}

QRect RowButtons::buttonRect(int row, int which) const
{
    const QModelIndex index = indexOf(row);
    return index.isValid() ? layout(index, m_view->visualRect(index)).value(which) : QRect();
}

std::pair<int, int> RowButtons::buttonAt(const QPoint &at) const
{
    // Three answers are possible: {-1, -1} off the rows or in another column, {row, -1} beside the
    // buttons, and {row, which} on one.
    const QModelIndex index = m_view->indexAt(at);
    if (!index.isValid() || index.column() != m_column)
        return {-1, -1};
    const QList<QRect> rects = layout(index, m_view->visualRect(index));
    for (int which = 0; which < rects.size(); ++which)
        if (rects[which].contains(at))
            return {index.row(), which};
    return {index.row(), -1};
}

void RowButtons::redrawRow(int row)
{
    if (row >= 0)
        m_view->viewport()->update(m_view->visualRect(indexOf(row)));
}

void RowButtons::setKeyed(int which)
{
    if (m_keyed == which)
        return;
    m_keyed = which;
    // Only the current row draws the ring, so no other row needs a repaint.
    redrawRow(m_view->currentIndex().row());
}

void RowButtons::press(int row, int which)
{
    // Asked again at this point, as the row may have gone or stopped showing the button since the
    // mouse went down.
    if (shownOf(row).contains(which))
        emit pressed(which, row);
}

void RowButtons::paint(QPainter *painter, const QModelIndex &row, const QRect &rect) const
{
    // layout comes before the font is read, since measuring may polish m_face and so change its
    // font.
    const QList<QRect> rects = layout(row, rect);
    const bool keyedRow = m_view->hasFocus() && row.row() == m_view->currentIndex().row();
    painter->save();
    painter->setFont(m_face->font());
    for (const int which : shownOf(row.row())) {
        QStyleOptionButton button;
        button.initFrom(m_face);
        // m_face stands for each button in turn, so its own focus and hover must not show; the
        // pressed look comes from m_down instead.
        button.state |= QStyle::State_Enabled | QStyle::State_Raised;
        button.state &= ~(QStyle::State_HasFocus | QStyle::State_MouseOver);
        if (m_down == std::pair(row.row(), which))
            button.state = (button.state | QStyle::State_Sunken) & ~QStyle::State_Raised;
        button.rect = rects[which];
        button.text = m_labels[which];
        // Passing m_face as the widget lets style sheet rules match its object name.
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
    // The second press of two quick clicks arrives as a double click; left out, it would not press
    // the button.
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
        // While a button is held the view gets no moves, so it cannot start selecting or dragging
        // rows.
        return m_down.first >= 0;
    case QEvent::MouseButtonRelease: {
        if (m_down.first < 0)
            return false;
        const auto down = m_down;
        // Cleared before press emits, so a slot that opens a dialog does not leave the button
        // drawn as held.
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
