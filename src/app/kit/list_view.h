#pragma once

#include "core/kit/list_roles.h"

#include <QList>
#include <QPointer>
#include <QStyledItemDelegate>

#include <functional>

class QAbstractItemModel;
class QLayout;
class QAbstractItemView;
class QAbstractScrollArea;
class QScrollArea;

namespace tavlin {

// Paints a row's colour across all its cells and a cell's badge.
class RowDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RowDelegate)

public:
    explicit RowDelegate(QAbstractItemView *view);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    QAbstractItemView *m_view;
};

// Lists scroll by dragging with the mouse as well as by wheel and scroll bar.
void enableDragScrolling(QAbstractScrollArea *area);

// Shows a model's highlight (a bool role of the row, kept by the model rather than by the
// view's clicks) as the view's selection of that row.
void showRowHighlight(QAbstractItemView *view, int row, int highlightRole);

// A table view set up the way every list of the app is: rows selected whole, drag
// scrolling, RowDelegate, no grid, stretching last column, and the keys of a list:
// - Tab enters the list and leaves it, never cell by cell;
// - the arrows, Page Up/Down, Home and End move the row and choose it: a row not chosen yet
//   gets the click a mouse would give it (clicked()); Space chooses too and never lets go;
// - Enter presses the row's first button, or chooses the row when it has none;
// - the current row's buttons come right after the list in the Tab order (the other rows'
//   buttons take no focus, so Tab does not walk every row).
// The chosen row is the one whose SelectedRowRole is true, or that the view selects.
void setUpListView(QAbstractItemView *view);

// The keys of a list alone (as above), for a list that keeps its own look and selection.
void setUpListKeys(QAbstractItemView *view);

// The current row's panel: a widget drawn with that row (its detail) whose inputs and
// buttons come right after the list in the Tab order, before the row's buttons; null when
// the current row shows none. Keys typed in the panel stay there: they never move the row.
void setRowPanel(QAbstractItemView *view, QWidget *panel);

// A list drawn as widgets of its own (cards): rebuild runs when rows come, go or move,
// redraw for each row whose data changed; both end with receiver.
void followRows(QAbstractItemModel &model, QObject *receiver, std::function<void()> rebuild,
                std::function<void(int row)> redraw);

// What a list of cards tells its keys: card gives the widget of a row (or null); choose does
// what a press on the card does; activate, when set, is Enter's (else the card's first button,
// or choosing the card when it has none).
struct CardRoad
{
    std::function<QWidget *(int row)> card;
    std::function<void(int row)> choose;
    std::function<void(int row)> activate;
};

// Gives a list of cards in area, one per row of model, the keys of setUpListView: the area
// takes the focus for the list; the arrows (left and right too, the cards wrap), Page Up/Down,
// Home and End choose a card, Space never lets the chosen card go, Enter is the card's first
// action, and only the chosen card's buttons take the focus, right after the list. The chosen
// card is the row whose SelectedRowRole is true. Call it after the screen follows the model's
// rows (followRows), so its cards exist when the keys look at them.
void setUpCardList(QScrollArea *area, QAbstractItemModel &model, CardRoad road);

// Takes a card list's widgets out of layout and empties cards. A card may be the sender of
// the press that led here: each goes once the press is done.
void dropCards(QList<QPointer<QWidget>> &cards, QLayout *layout);
template <class Card> void dropCards(QList<QPointer<Card>> &cards, QLayout *layout)
{
    QList<QPointer<QWidget>> widgets;
    for (const QPointer<Card> &card : std::as_const(cards))
        widgets << QPointer<QWidget>(card.data());
    cards.clear();
    dropCards(widgets, layout);
}

} // namespace tavlin
