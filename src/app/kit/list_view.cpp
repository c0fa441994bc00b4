#include "app/kit/list_view.h"

#include "app/colors.h"
#include "app/keyboard_habits.h"
#include "app/kit/row_buttons.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QScroller>
#include <QTableView>

#include <algorithm>

namespace tavlin {

namespace {

QColor colorOf(const QVariant &value)
{
    if (value.typeId() == QMetaType::UInt)
        return QColor::fromRgba(value.toUInt());
    return value.value<QColor>();
}

// The keys of a list, whatever draws its rows (a table's cells, a list's cards).
const char *const kListKeysName = "listKeys";

class RowKeys final : public QObject
{
public:
    explicit RowKeys(QAbstractItemView *view) : QObject(view), m_view(view)
    {
        setObjectName(QLatin1String(kListKeysName));
        view->setFocusPolicy(Qt::StrongFocus);
        view->setTabKeyNavigation(false);
        view->installEventFilter(this);
        if (view->selectionModel())
            connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                    [this] {
                        if (!m_repointing)
                            m_newRow = QPersistentModelIndex();
                        keyButton(-1);
                        orderPanel();
                    });
        if (QAbstractItemModel *model = view->model()) {
            connect(model, &QAbstractItemModel::rowsInserted, this,
                    [this](const QModelIndex &parent, int first) {
                        if (!parent.isValid())
                            repoint(first);
                    });
            connect(model, &QAbstractItemModel::rowsRemoved, this, [this] { repoint(-1); });
            connect(model, &QAbstractItemModel::rowsMoved, this, [this] { repoint(-1); });
            connect(model, &QAbstractItemModel::modelReset, this, [this] { repoint(-1); });
            connect(model, &QAbstractItemModel::layoutChanged, this, [this] { repoint(-1); });
        }
    }

    static RowKeys *of(QWidget *view)
    {
        return static_cast<RowKeys *>(
            view->findChild<QObject *>(QLatin1String(kListKeysName), Qt::FindDirectChildrenOnly));
    }

    void setPanel(QWidget *panel)
    {
        m_panel = panel;
        orderPanel();
    }

    void setEnterClicks() { m_enterClicks = true; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_view)
            return false;
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
            // Back from what follows the list: its last drawn button. A dialog's coming and going
            // leaves the keys where they were.
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            if (reason == Qt::BacktabFocusReason && event->type() == QEvent::FocusIn)
                keyButton(drawnButtons(current()) - 1);
            else if (entersOrLeavesField(event))
                keyButton(-1);
            if (event->type() == QEvent::FocusIn)
                orderPanel();
            return false;
        }
        if (event->type() != QEvent::KeyPress)
            return false;
        // A key the row's panel left unused comes up to the list: it is the panel's.
        if (const QWidget *focus = m_view->window()->focusWidget();
            focus && focus != m_view && m_view->isAncestorOf(focus))
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        const int at = current();
        if (stepDrawn(*key, at))
            return true;
        if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        const int count = rows();
        int to = -1;
        // Cards run in a line that wraps: left and right walk them as up and down do.
        const bool cards = qobject_cast<QListView *>(m_view) != nullptr;
        switch (key->key()) {
        case Qt::Key_Tab:
            // A panel made since (a reload) must be in the Tab order before it moves.
            orderPanel();
            return false;
        // The first arrow chooses the row the list merely points at (a view's current row on entry).
        case Qt::Key_Down: to = !isChosen(at) ? std::max(at, 0) : at + 1; break;
        case Qt::Key_Up: to = !isChosen(at) ? std::max(at, 0) : at - 1; break;
        case Qt::Key_Right:
            if (!cards)
                return false;
            to = !isChosen(at) ? std::max(at, 0) : at + 1;
            break;
        case Qt::Key_Left:
            if (!cards)
                return false;
            to = !isChosen(at) ? std::max(at, 0) : at - 1;
            break;
        case Qt::Key_PageDown: to = at + pageRows(); break;
        case Qt::Key_PageUp: to = at - pageRows(); break;
        case Qt::Key_Home: to = 0; break;
        case Qt::Key_End: to = count - 1; break;
        case Qt::Key_Space:
            if (at >= 0 && keyedButton() >= 0)
                pressDrawn(at, keyedButton());
            else if (at >= 0)
                choose(at);
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (at >= 0 && keyedButton() >= 0)
                pressDrawn(at, keyedButton());
            else if (at >= 0)
                activate(at);
            return true;
        default:
            return false;
        }
        if (count > 0)
            choose(std::clamp(to, 0, count - 1));
        return true;
    }

private:
    int rows() const { return m_view->model() ? m_view->model()->rowCount() : 0; }
    // The row the keys start from, or -1.
    int current() const { return m_view->currentIndex().row(); }
    // Whether row is the chosen one, not merely the one the keys start from.
    bool isChosen(int row) const
    {
        if (row < 0)
            return false;
        return firstCell(row).data(SelectedRowRole).toBool() || m_view->selectionModel()->isRowSelected(row);
    }
    // Rows a Page Up or Down moves.
    int pageRows() const
    {
        return std::max(1, m_view->viewport()->height() / std::max(1, m_view->sizeHintForRow(0)));
    }

    // After rows came (from `added` on), went or moved: the keys go on from the chosen row, or
    // else from the highest row new since they last moved, never from a row that only slid
    // under the place they pointed at (Enter there would open another row than the one drawn).
    void repoint(int added)
    {
        int to = -1;
        if (isChosen(current())) {
            to = current();
        } else {
            for (int row = 0; row < rows() && to < 0; ++row)
                if (isChosen(row))
                    to = row;
        }
        if (to < 0 && added >= 0) {
            const bool newAbove = m_newRow.isValid() && m_newRow.row() == current() && current() < added;
            to = newAbove ? current() : added;
        }
        if (to < 0)
            return;
        if (to != current()) {
            m_repointing = true;
            m_view->selectionModel()->setCurrentIndex(firstCell(to), QItemSelectionModel::NoUpdate);
            m_repointing = false;
        }
        if (added >= 0 && to == added)
            m_newRow = firstCell(to);
    }

    // Makes row current and shown; a row not chosen yet gets the click a mouse would give it.
    void choose(int row)
    {
        const QModelIndex at = firstCell(row);
        if (!at.isValid())
            return;
        QItemSelectionModel *selection = m_view->selectionModel();
        selection->setCurrentIndex(at, QItemSelectionModel::NoUpdate);
        m_view->scrollTo(at);
        if (isChosen(row))
            return;
        if (m_view->selectionMode() != QAbstractItemView::NoSelection)
            selection->select(at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        emit m_view->clicked(at);
    }

    // Enter: the row's first button, or choosing the row when it has none (or the list's
    // Enter is a click).
    void activate(int row)
    {
        if (m_enterClicks) {
            m_view->selectionModel()->setCurrentIndex(firstCell(row), QItemSelectionModel::NoUpdate);
            emit m_view->clicked(firstCell(row));
        } else if (drawnButtons(row) > 0) {
            pressDrawn(row, 0);
        } else {
            choose(row);
        }
    }

    // The row's drawn buttons (RowButtons), counted in the order the row shows them: how many
    // it has, the one the keys point at (-1: the list itself), pointing at one, pressing one.
    QList<int> shownOf(int row) const
    {
        const RowButtons *buttons = RowButtons::of(m_view);
        return buttons && row >= 0 && row < rows() ? buttons->shownOf(row) : QList<int>();
    }
    int drawnButtons(int row) const { return int(shownOf(row).size()); }
    int keyedButton() const
    {
        const RowButtons *buttons = RowButtons::of(m_view);
        return buttons ? int(shownOf(current()).indexOf(buttons->keyed())) : -1;
    }
    void keyButton(int which)
    {
        if (RowButtons *buttons = RowButtons::of(m_view))
            buttons->setKeyed(shownOf(current()).value(which, -1));
    }
    void pressDrawn(int row, int which)
    {
        if (RowButtons *buttons = RowButtons::of(m_view))
            buttons->press(row, shownOf(row).value(which, -1));
    }

    // Tab and Backtab walk the row's drawn buttons, right after the list, before leaving it.
    bool stepDrawn(const QKeyEvent &key, int at)
    {
        const bool back = key.key() == Qt::Key_Backtab
                          || (key.key() == Qt::Key_Tab && key.modifiers() == Qt::ShiftModifier);
        if ((key.key() != Qt::Key_Tab || key.modifiers() != Qt::NoModifier) && !back)
            return false;
        const int count = at >= 0 ? drawnButtons(at) : 0;
        const int keyed = keyedButton();
        if (count == 0)
            return false;
        if (back) {
            if (keyed < 0)
                return false;
            keyButton(keyed - 1);
            return true;
        }
        if (keyed + 1 < count) {
            keyButton(keyed + 1);
            return true;
        }
        keyButton(-1);
        return false;
    }

    // The panel's own stops come right after the list in the Tab order.
    void orderPanel()
    {
        QWidget *before = m_view;
        if (m_panel)
            for (QWidget *w : m_panel->findChildren<QWidget *>())
                if ((w->focusPolicy() & Qt::TabFocus) && !w->focusProxy()) {
                    QWidget::setTabOrder(before, w);
                    before = w;
                }
    }

    QModelIndex firstCell(int row) const
    {
        QAbstractItemModel *model = m_view->model();
        const auto *table = qobject_cast<QTableView *>(m_view);
        for (int column = 0; table && column < model->columnCount(); ++column)
            if (!table->isColumnHidden(column))
                return model->index(row, column);
        return model->index(row, 0);
    }

    QAbstractItemView *m_view;
    QPointer<QWidget> m_panel;
    bool m_enterClicks = false;
    // The new row the keys were pointed at after rows came, until they move.
    QPersistentModelIndex m_newRow;
    bool m_repointing = false;
};

} // namespace

RowDelegate::RowDelegate(QAbstractItemView *view) : QStyledItemDelegate(view), m_view(view) {}

void RowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                        const QModelIndex &index) const
{
    const QColor rowColor =
        index.data(SelectedRowRole).toBool() ? highlightRowColor : colorOf(index.data(RowColorRole));
    if (rowColor.isValid() && !(option.state & QStyle::State_Selected))
        painter->fillRect(option.rect, rowColor);

    // Rows are chosen whole and the ring marks the list: no cell of the row stands out as current.
    QStyleOptionViewItem toned(option);
    toned.state &= ~QStyle::State_HasFocus;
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

void setUpListView(QAbstractItemView *view)
{
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setItemDelegate(new RowDelegate(view));
    enableDragScrolling(view);
    setUpListKeys(view);
    if (auto *table = qobject_cast<QTableView *>(view)) {
        table->setShowGrid(false);
        table->verticalHeader()->hide();
        table->horizontalHeader()->setStretchLastSection(true);
    }
}

void setUpListKeys(QAbstractItemView *view)
{
    if (!RowKeys::of(view))
        new RowKeys(view);
}

void setRowPanel(QAbstractItemView *view, QWidget *panel)
{
    if (RowKeys *keys = RowKeys::of(view))
        keys->setPanel(panel);
}

void setEnterClicks(QAbstractItemView *view)
{
    if (RowKeys *keys = RowKeys::of(view))
        keys->setEnterClicks();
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
