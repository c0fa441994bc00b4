/*
 * Gives item views their row behaviour: painting with row colours and badges, scrolling by drag,
 * and keys that move through the rows, choose them and reach their buttons. setUpListView puts
 * these together, while RowKeys, an event filter owned by the view, can also be installed alone.
 * Painting and keys both ask the model's roles whether a row is chosen, so a model may keep its
 * own choice beside the view's selection. A choice made by key ends in the view's clicked signal,
 * the same path a mouse click takes.
 */
#include "app/list_view.h"

#include "app/colors.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScroller>
#include <QTableView>

#include <algorithm>

namespace tavlin {

namespace {

QColor colorOf(const QVariant &value)
{
    // A role may hold its colour as a QRgb number, which is an unsigned int, or as a QColor. An
    // unset role gives an invalid colour, and paint then fills nothing.
    if (value.typeId() == QMetaType::UInt)
        return QColor::fromRgba(value.toUInt());
    return value.value<QColor>();
}

const char *const kRowKeysName = "listKeys";

// Steers one view by keys. Beside moving and choosing, it keeps the Tab order running from the
// view through the stops of an optional panel to the button widgets of the current row, and takes
// the Tab stop from the buttons of the row left behind.
class RowKeys final : public QObject
{
public:
    explicit RowKeys(QAbstractItemView *view) : QObject(view), m_view(view)
    {
        setObjectName(QLatin1String(kRowKeysName));
        // Otherwise the view would use Tab to walk its cells and the focus would not move on to
        // the buttons.
        view->setTabKeyNavigation(false);
        view->setFocusPolicy(Qt::StrongFocus);
        view->installEventFilter(this);
        // This follows the selection model the view has now, and setModel installs a new one, so
        // the model should be set before the keys.
        if (view->selectionModel())
            connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                    [this](const QModelIndex &now) { offerButtons(now.row()); });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_view)
            return false;
        if (event->type() == QEvent::FocusIn) {
            // The row's widgets may have been replaced while the focus was elsewhere.
            offerButtons(m_view->currentIndex().row());
            return false;
        }
        if (event->type() != QEvent::KeyPress)
            return false;
        // A key the row's panel or buttons left unused comes up to the list: it is theirs.
        if (const QWidget *focus = m_view->window()->focusWidget(); focus && focus != m_view && m_view->isAncestorOf(focus))
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        // Keys of the number pad carry KeypadModifier and are accepted. With Shift, Ctrl or Alt
        // the key is left to the view.
        if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        const int rows = m_view->model() ? m_view->model()->rowCount() : 0;
        const int current = m_view->currentIndex().row();
        // A viewport of 400 with rows of 30 gives a page of 13. The inner max avoids dividing by
        // zero or by the -1 of a view without a model; the outer one makes a page at least one
        // row.
        const int page = std::max(1, m_view->viewport()->height() / std::max(1, m_view->sizeHintForRow(0)));
        int to = -1;
        switch (key->key()) {
        case Qt::Key_Tab:
            // The buttons made since (a reload) must be in the Tab order before it moves.
            offerButtons(current);
            // Not consumed, so Qt itself moves the focus along the order just set.
            return false;
        // The first arrow chooses the row the view merely points at (Qt's current row on entry).
        case Qt::Key_Down: to = !isChosen(current) ? std::max(current, 0) : current + 1; break;
        // On row 4, not yet chosen, the first Up chooses 4 and the next one 3.
        case Qt::Key_Up: to = !isChosen(current) ? std::max(current, 0) : current - 1; break;
        case Qt::Key_PageDown: to = current + page; break;
        case Qt::Key_PageUp: to = current - page; break;
        case Qt::Key_Home: to = 0; break;
        case Qt::Key_End: to = rows - 1; break;
        case Qt::Key_Space:
            if (current >= 0)
                choose(current);
            // Consumed even without a current row, so the view does not act on Space as well.
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (current < 0)
                return true;
            // Enter presses the row's first button if it has one, and chooses the row otherwise;
            // Space only chooses.
            if (QAbstractButton *first = buttonsOf(current).value(0))
                first->click();
            else
                choose(current);
            return true;
        default:
            return false;
        }
        // Of 10 rows, a page of 13 down from row 8 gives 21 and lands on 9; Up from row 0 gives -1
        // and stays on 0. An empty list is left out because clamp needs its upper bound not below
        // the lower one.
        if (rows > 0)
            choose(std::clamp(to, 0, rows - 1));
        return true;
    }

public:
    static RowKeys *of(QAbstractItemView *view)
    {
        // RowKeys has no Q_OBJECT, so it is looked up by name as a plain QObject. The cast holds
        // only while no other direct child of the view bears that name.
        return static_cast<RowKeys *>(
            view->findChild<QObject *>(QLatin1String(kRowKeysName), Qt::FindDirectChildrenOnly));
    }

    void setPanel(QWidget *panel)
    {
        m_panel = panel;
        offerButtons(m_view->currentIndex().row());
    }

private:
    // The row's first column that is not hidden, as a hidden cell has no place to scroll to. Views
    // other than tables use column 0.
    QModelIndex firstCell(int row) const
    {
        QAbstractItemModel *model = m_view->model();
        const auto *table = qobject_cast<QTableView *>(m_view);
        for (int column = 0; table && column < model->columnCount(); ++column)
            if (!table->isColumnHidden(column))
                return model->index(row, column);
        return model->index(row, 0);
    }

    bool isChosen(int row) const
    {
        if (row < 0)
            return false;
        const QModelIndex at = firstCell(row);
        // Either source counts: the model's own mark or the view's selection.
        return at.data(SelectedRowRole).toBool() || m_view->selectionModel()->isRowSelected(row);
    }

    void choose(int row)
    {
        const QModelIndex at = firstCell(row);
        if (!at.isValid())
            return;
        QItemSelectionModel *selection = m_view->selectionModel();
        // NoUpdate moves the current row without touching the selection, so isChosen below still
        // sees the state from before. The move also fires currentRowChanged, which offers the new
        // row's buttons.
        selection->setCurrentIndex(at, QItemSelectionModel::NoUpdate);
        m_view->scrollTo(at);
        // A row already chosen is only scrolled to; clicked is not emitted for it again.
        if (isChosen(row))
            return;
        if (m_view->selectionMode() != QAbstractItemView::NoSelection)
            selection->select(at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        emit m_view->clicked(at);
    }

    // Finds only real buttons inside index widgets, not those RowButtons paints. isHidden asks
    // whether the button itself was hidden, so buttons still count while the window is not yet
    // shown.
    QList<QAbstractButton *> buttonsOf(int row) const
    {
        QList<QAbstractButton *> buttons;
        QAbstractItemModel *model = m_view->model();
        if (!model || row < 0 || row >= model->rowCount())
            return buttons;
        for (int column = 0; column < model->columnCount(); ++column)
            if (QWidget *cell = m_view->indexWidget(model->index(row, column)))
                for (QAbstractButton *b : cell->findChildren<QAbstractButton *>())
                    if (!b->isHidden())
                        buttons << b;
        return buttons;
    }

    void offerButtons(int row)
    {
        // A reload may have deleted some of these, which their QPointer shows as null. The button
        // that has the focus keeps its policy.
        for (const QPointer<QAbstractButton> &b : std::as_const(m_offered))
            if (b && !b->hasFocus())
                b->setFocusPolicy(Qt::NoFocus);
        m_offered.clear();
        // Each setTabOrder puts its second widget right after the first, so before moves along the
        // chain: with a panel field P and buttons A and B the order is view, P, A, B.
        QWidget *before = m_view;
        // The panel's own stops keep their focus policy; they are only put in order.
        if (m_panel)
            for (QWidget *w : m_panel->findChildren<QWidget *>())
                if ((w->focusPolicy() & Qt::TabFocus) && !w->focusProxy()) {
                    QWidget::setTabOrder(before, w);
                    before = w;
                }
        for (QAbstractButton *b : buttonsOf(row)) {
            b->setFocusPolicy(Qt::TabFocus);
            QWidget::setTabOrder(before, b);
            before = b;
            m_offered << b;
        }
    }

    QAbstractItemView *m_view;
    // The buttons the last offerButtons made Tab stops, kept so that the next call can undo it.
    QList<QPointer<QAbstractButton>> m_offered;
    QPointer<QWidget> m_panel;
};

} // namespace

RowDelegate::RowDelegate(QAbstractItemView *view) : QStyledItemDelegate(view), m_view(view) {}

void RowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                        const QModelIndex &index) const
{
    // The mark of a chosen row wins over the row's own colour.
    const QColor rowColor =
        index.data(SelectedRowRole).toBool() ? highlightRowColor : colorOf(index.data(RowColorRole));
    if (rowColor.isValid() && !(option.state & QStyle::State_Selected))
        painter->fillRect(option.rect, rowColor);

    // Rows are chosen whole and the ring marks the list: no cell of the row stands out as current.
    QStyleOptionViewItem toned(option);
    toned.state &= ~QStyle::State_HasFocus;
    // Text is used in plain rows and HighlightedText in selected ones, so both are set to keep the
    // tone in either state.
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
    // With the cell's right edge at 199 and a badge text 30 wide, badgeWidth is 42: the cell's
    // text ends at 151 and the badge runs from 155 to 196.
    textOption.rect.setRight(option.rect.right() - badgeWidth - 6);
    QStyledItemDelegate::paint(painter, textOption, index);

    const QRect face(option.rect.right() - badgeWidth - 2,
                     option.rect.center().y() - metrics.height() / 2 - 1, badgeWidth,
                     metrics.height() + 2);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // A radius of half the height makes the ends half circles.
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
    // paint takes the text's width + 12 for the badge and 6 more for the gap, 18 in all, so 20
    // leaves 2 to spare.
    if (!badge.isEmpty())
        size.rwidth() += QFontMetrics(option.font).horizontalAdvance(badge) + 20;
    return size;
}

void enableDragScrolling(QAbstractScrollArea *area)
{
    QScroller::grabGesture(area->viewport(), QScroller::LeftMouseButtonGesture);
    // This is a copy, so the changes take effect only when it is set back below.
    QScrollerProperties properties = QScroller::scroller(area->viewport())->scrollerProperties();
    // A click stays a click: the drag starts only after a real move.
    properties.setScrollMetric(QScrollerProperties::DragStartDistance, 0.004);
    // With both factors at zero the content stops at its ends instead of being pulled past them.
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
    // Select and Deselect without Clear touch this row alone, so several rows can stay highlighted
    // at once.
    view->selectionModel()->select(range, at.data(highlightRole).toBool() ? QItemSelectionModel::Select
                                                                          : QItemSelectionModel::Deselect);
}

void setUpListView(QAbstractItemView *view)
{
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // This replaces only the general delegate: a column with its own, such as one set by
    // RowButtons, keeps it.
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
    // A view that has its keys already is left as it is, so repeated calls add no second filter.
    if (!RowKeys::of(view))
        new RowKeys(view);
}

void setRowPanel(QAbstractItemView *view, QWidget *panel)
{
    // Without RowKeys on the view the panel is ignored, so the keys have to be set up first.
    if (RowKeys *keys = RowKeys::of(view))
        keys->setPanel(panel);
}

void dropCards(QList<QPointer<QWidget>> &cards, QLayout *layout)
{
    // The pointers are guarded because a card may have been deleted elsewhere already.
    for (const QPointer<QWidget> &card : std::as_const(cards)) {
        if (card) {
            layout->removeWidget(card);
            // deleteLater waits for the event loop, so the card is hidden now or it would stay on
            // screen until then. The delay lets a button inside the card cause its own removal.
            card->hide();
            card->deleteLater();
        }
    }
    cards.clear();
}

void followRows(QAbstractItemModel &model, QObject *receiver, std::function<void()> rebuild,
                std::function<void(int row)> redraw)
{
    // Any change in the number or order of rows rebuilds everything, since row numbers held by the
    // receiver may no longer fit. The receiver is the context, so the connections end with it.
    QObject::connect(&model, &QAbstractItemModel::modelReset, receiver, rebuild);
    QObject::connect(&model, &QAbstractItemModel::rowsInserted, receiver, rebuild);
    QObject::connect(&model, &QAbstractItemModel::rowsRemoved, receiver, rebuild);
    QObject::connect(&model, &QAbstractItemModel::rowsMoved, receiver, rebuild);
    QObject::connect(&model, &QAbstractItemModel::dataChanged, receiver,
                     [redraw = std::move(redraw)](const QModelIndex &from, const QModelIndex &to) {
                         // A change from row 3 to row 5 redraws 3, 4 and 5, whichever columns or
                         // roles changed.
                         for (int row = from.row(); row <= to.row(); ++row)
                             redraw(row);
                     });
}

} // namespace tavlin
