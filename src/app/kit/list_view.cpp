#include "app/kit/list_view.h"

#include "app/colors.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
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

// The keys of a list, whatever draws its rows (setUpListView, setUpCardList): holder is the
// widget that takes the focus for the whole list.
const char *const kListKeysName = "listKeys";

class ListKeys : public QObject
{
public:
    explicit ListKeys(QWidget *holder) : QObject(holder), m_holder(holder)
    {
        setObjectName(QLatin1String(kListKeysName));
        holder->setFocusPolicy(Qt::StrongFocus);
        holder->installEventFilter(this);
    }

protected:
    virtual int rows() const = 0;
    // The row the keys start from, or -1.
    virtual int current() const = 0;
    // Rows a Page Up or Down moves.
    virtual int pageRows() const = 0;
    // Makes row current and shown; a row not chosen yet gets the click a mouse would give it.
    virtual void choose(int row) = 0;
    // The row's own buttons in order, shown ones only.
    virtual QList<QAbstractButton *> buttonsOf(int row) const = 0;
    // Enter: the row's first button, or choosing the row when it has none.
    virtual void activate(int row)
    {
        if (QAbstractButton *first = buttonsOf(row).value(0))
            first->click();
        else
            choose(row);
    }
    // Whether row is the chosen one, not merely the one the keys start from.
    virtual bool isChosen(int row) const { return row >= 0; }
    // Keys a list may take besides these (the cards' Left and Right); the row moved to, or -1.
    virtual int moveFor(int /*key*/, int /*current*/) const { return -1; }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_holder)
            return false;
        if (event->type() == QEvent::FocusIn) {
            offerButtons(current());
            return false;
        }
        if (event->type() != QEvent::KeyPress)
            return false;
        // A key the row's panel or buttons left unused comes up to the list: it is theirs.
        if (const QWidget *focus = m_holder->window()->focusWidget();
            focus && focus != m_holder && m_holder->isAncestorOf(focus))
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        const int count = rows();
        const int at = current();
        int to = -1;
        switch (key->key()) {
        case Qt::Key_Tab:
            // The buttons made since (a reload) must be in the Tab order before it moves.
            offerButtons(at);
            return false;
        // The first arrow chooses the row the list merely points at (a view's current row on entry).
        case Qt::Key_Down: to = !isChosen(at) ? std::max(at, 0) : at + 1; break;
        case Qt::Key_Up: to = !isChosen(at) ? std::max(at, 0) : at - 1; break;
        case Qt::Key_PageDown: to = at + pageRows(); break;
        case Qt::Key_PageUp: to = at - pageRows(); break;
        case Qt::Key_Home: to = 0; break;
        case Qt::Key_End: to = count - 1; break;
        case Qt::Key_Space:
            if (at >= 0)
                choose(at);
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (at >= 0)
                activate(at);
            return true;
        default:
            to = moveFor(key->key(), at);
            if (to < 0)
                return false;
            break;
        }
        if (count > 0)
            choose(std::clamp(to, 0, count - 1));
        return true;
    }

    // Only the current row's buttons take the focus, right after the list in the Tab order.
    void offerButtons(int row)
    {
        for (const QPointer<QAbstractButton> &b : std::as_const(m_offered))
            if (b && !b->hasFocus())
                b->setFocusPolicy(Qt::NoFocus);
        m_offered.clear();
        QWidget *before = m_holder;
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

    QWidget *m_holder;

public:
    static ListKeys *of(QWidget *holder)
    {
        return static_cast<ListKeys *>(
            holder->findChild<QObject *>(QLatin1String(kListKeysName), Qt::FindDirectChildrenOnly));
    }

    void setPanel(QWidget *panel)
    {
        m_panel = panel;
        offerButtons(current());
    }

private:
    QList<QPointer<QAbstractButton>> m_offered;
    QPointer<QWidget> m_panel;
};

class RowKeys final : public ListKeys
{
public:
    explicit RowKeys(QAbstractItemView *view) : ListKeys(view), m_view(view)
    {
        view->setTabKeyNavigation(false);
        if (view->selectionModel())
            connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                    [this](const QModelIndex &now) { offerButtons(now.row()); });
    }

protected:
    int rows() const override { return m_view->model() ? m_view->model()->rowCount() : 0; }
    int current() const override { return m_view->currentIndex().row(); }
    bool isChosen(int row) const override
    {
        if (row < 0)
            return false;
        return firstCell(row).data(SelectedRowRole).toBool() || m_view->selectionModel()->isRowSelected(row);
    }
    int pageRows() const override
    {
        return std::max(1, m_view->viewport()->height() / std::max(1, m_view->sizeHintForRow(0)));
    }

    void choose(int row) override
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

    QList<QAbstractButton *> buttonsOf(int row) const override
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

private:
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
};

class CardKeys final : public ListKeys
{
public:
    CardKeys(QScrollArea *area, QAbstractItemModel &model, CardRoad road)
        : ListKeys(area), m_area(area), m_model(model), m_road(std::move(road))
    {
        // After the screen's own rebuild: the new cards' buttons wait for their offer.
        connect(&model, &QAbstractItemModel::modelReset, this, [this] { adopt(); });
        connect(&model, &QAbstractItemModel::rowsMoved, this, [this] { adopt(); });
        connect(&model, &QAbstractItemModel::rowsInserted, this, [this] { adopt(); });
        connect(&model, &QAbstractItemModel::rowsRemoved, this, [this] { adopt(); });
        connect(&model, &QAbstractItemModel::dataChanged, this, [this] { offerButtons(current()); });
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *now) {
            // A dialog's focus, or a card going away with it, leaves the list its claim.
            if (!now || now->window() != m_area->window() || (holds(old) && !old->isVisible()))
                return;
            m_keyboardInList = holds(now);
        });
        adopt();
    }

protected:
    int rows() const override { return m_model.rowCount(); }
    int current() const override
    {
        for (int row = 0; row < m_model.rowCount(); ++row)
            if (m_model.index(row, 0).data(SelectedRowRole).toBool())
                return row;
        return -1;
    }
    int pageRows() const override
    {
        const QWidget *card = m_road.card(std::max(0, current()));
        return std::max(1, m_area->viewport()->height() / std::max(1, card ? card->height() : 1));
    }
    int moveFor(int key, int at) const override
    {
        // Cards wrap in rows: left and right walk them as up and down do.
        if (key == Qt::Key_Right)
            return at < 0 ? 0 : at + 1;
        if (key == Qt::Key_Left)
            return at < 0 ? 0 : at - 1;
        return -1;
    }

    void choose(int row) override
    {
        if (row != current())
            m_road.choose(row);
        // Once the card has its new size.
        QMetaObject::invokeMethod(
            this,
            [this, row] {
                if (QWidget *card = m_road.card(row))
                    m_area->ensureWidgetVisible(card, 0, 0);
            },
            Qt::QueuedConnection);
    }

    void activate(int row) override
    {
        if (m_road.activate)
            m_road.activate(row);
        else
            ListKeys::activate(row);
    }

    QList<QAbstractButton *> buttonsOf(int row) const override
    {
        QList<QAbstractButton *> buttons;
        if (QWidget *card = row >= 0 && row < rows() ? m_road.card(row) : nullptr)
            for (QAbstractButton *b : card->findChildren<QAbstractButton *>())
                if (!b->isHidden())
                    buttons << b;
        return buttons;
    }

private:
    bool holds(const QWidget *w) const { return w && (w == m_area || m_area->isAncestorOf(w)); }

    void adopt()
    {
        for (int row = 0; row < rows(); ++row)
            if (QWidget *card = m_road.card(row))
                for (QAbstractButton *b : card->findChildren<QAbstractButton *>())
                    b->setFocusPolicy(Qt::NoFocus);
        offerButtons(current());
        // The keyboard was in a card that went (or its window is with a dialog, the wait): it
        // comes back to the list.
        const QWidget *held = m_area->window()->focusWidget();
        if (m_keyboardInList && m_area->isVisible() && !(holds(held) && held->isVisible()))
            m_area->setFocus(Qt::OtherFocusReason);
    }

    QScrollArea *m_area;
    QAbstractItemModel &m_model;
    CardRoad m_road;
    bool m_keyboardInList = false;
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
    setUpListKeys(view);
    if (auto *table = qobject_cast<QTableView *>(view)) {
        table->setShowGrid(false);
        table->verticalHeader()->hide();
        table->horizontalHeader()->setStretchLastSection(true);
    }
}

void setUpListKeys(QAbstractItemView *view)
{
    if (!ListKeys::of(view))
        new RowKeys(view);
}

void setRowPanel(QAbstractItemView *view, QWidget *panel)
{
    if (ListKeys *keys = ListKeys::of(view))
        keys->setPanel(panel);
}

void setUpCardList(QScrollArea *area, QAbstractItemModel &model, CardRoad road)
{
    new CardKeys(area, model, std::move(road));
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
