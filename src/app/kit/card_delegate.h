#pragma once

#include "app/kit/row_buttons.h"

#include <QHash>
#include <QStyledItemDelegate>
#include <QVariantMap>

class QListView;

namespace tavlin {

// A list of cards drawn by one delegate over a QListView: no widget per card. Each card is
// painted on faces the style sheets dress: hidden widgets named as the card's parts
// ("manStaffCard", "manStaffCardTitle"), given the row's look properties ("selected" and
// what lookOf adds), whose backgrounds, borders, fonts and colours the card takes. The card's
// buttons are RowButtons drawn inside it. The list has the keys of every list
// (setUpListKeys; left and right walk the cards too), and the chosen card (SelectedRowRole)
// is the view's current row, so Tab walks its buttons. A click on a card is the view's
// clicked(); a click on a button is only the button's.
//
// A screen's card says what it shows: paintContent, contentSize and buttonStrip.
class CardDelegate : public QStyledItemDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CardDelegate)

public:
    struct Look
    {
        // The card's face.
        QString name;
        // Cards side by side, wrapping onto further lines, or one under the other across the
        // list's width.
        bool wrap = false;
        RowButtons::Look buttons;
    };

    CardDelegate(QListView *view, Look look, const QStringList &buttons);

    RowButtons *buttons() const { return m_buttons; }
    // The rect of row's card in the view's viewport.
    QRect cardRect(int row) const;
    // The cards are measured again (what they show changed beside the model's rows).
    void relayout();

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const final;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const final;

protected:
    // The look properties of a row's card besides "selected".
    virtual QVariantMap lookOf(const QModelIndex &) const { return {}; }
    // The card's content inside its border and padding.
    virtual void paintContent(QPainter *painter, const QRect &inside, const QModelIndex &row) const = 0;
    // The content's size: for cards across the list, its height at the width given; for
    // wrapping cards, the same size for every card.
    virtual QSize contentSize(const QModelIndex &row, int width) const = 0;
    // Where the buttons sit inside the card.
    virtual QRect buttonStrip(const QRect &inside, const QModelIndex &row) const = 0;

    QListView *view() const { return m_view; }
    // A face: the hidden widget named `name` with these look properties, dressed by the style
    // sheets (its font, palette, padding and size hints). A QFrame, or a QLabel showing text.
    QWidget *face(const QString &name, const QVariantMap &properties = {}, const QString &text = {}) const;
    // Paints a face's background and border in rect.
    static void drawFace(QPainter *painter, const QRect &rect, const QWidget *face);
    // Text in a face's font and colour: one line elided to rect, or, with Qt::TextWordWrap
    // in flags, wrapped across rect's width.
    static void drawText(QPainter *painter, const QRect &rect, const QWidget *face, const QString &text,
                         int flags = Qt::AlignLeft | Qt::AlignVCenter);
    // The height text takes wrapped across width in a face's font.
    static int wrappedHeight(const QWidget *face, const QString &text, int width);

private:
    QRect insideOf(const QRect &card) const;
    QVariantMap cardLook(const QModelIndex &row) const;
    // The chosen card becomes the view's current row.
    void followChosen();

    QListView *m_view;
    Look m_look;
    RowButtons *m_buttons;
    mutable QHash<QString, QWidget *> m_faces;
};

} // namespace tavlin
