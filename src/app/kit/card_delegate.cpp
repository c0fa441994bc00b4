/*
 * Draws the rows of a list view as cards. Their borders, fonts and colours come from hidden labels
 * that are polished once and cached by face, then used as patterns for painting. sizeHint and
 * paint take the same inset off the card, so content is measured for the room it is drawn in.
 * Model signals drive followChosen, which keeps the view's current index on the row the model
 * marks as selected. The view must have its model before the delegate is made.
 */
#include "app/kit/card_delegate.h"

#include "app/kit/list_view.h"
#include "core/kit/list_roles.h"

#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QStyleOption>
#include <QTextLayout>

#include <cmath>

namespace tavlin {

namespace {

// The card's border and the room inside it.
constexpr int kInset = 2 + 9;
// Between two cards.
constexpr int kGap = 12;

// Lays text out across width, wrapping at word boundaries (anywhere in a word longer than
// the line); returns the height taken.
int layOut(QTextLayout &layout, int width)
{
    // The line width is kept at 1 or more for a card with no room. Heights are summed as fractions
    // and rounded up at the end, so three lines of 16.4 take 50 pixels and the last is not cut.
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max(1, width));
        line.setPosition({0, y});
        y += line.height();
    }
    layout.endLayout();
    return int(std::ceil(y));
}

QString withLineBreaks(QString text)
{
    // QTextLayout does not break a line at a newline character, but does at a line separator.
    return text.replace(QLatin1Char('\n'), QChar::LineSeparator);
}

} // namespace

CardDelegate::CardDelegate(QListView *view, Look look, const QStringList &buttons)
    : QStyledItemDelegate(view), m_view(view), m_look(std::move(look)),
      m_buttons(new RowButtons(view, buttons, m_look.buttons, [this](const QModelIndex &row, const QRect &card) {
          return buttonStrip(insideOf(card), row);
      }))
{
    view->setItemDelegate(this);
    view->setViewMode(QListView::ListMode);
    view->setFlow(m_look.wrap ? QListView::LeftToRight : QListView::TopToBottom);
    view->setWrapping(m_look.wrap);
    // Wrapped cards share one size, which the view may take from a single card; full-width cards
    // each have their own height.
    view->setUniformItemSizes(m_look.wrap);
    // A resize lays the cards out again, which full-width cards need because their size hint is
    // derived from the viewport's width.
    view->setResizeMode(QListView::Adjust);
    // The view puts the spacing around each card, so two neighbours add up to kGap.
    view->setSpacing(kGap / 2);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The controller's choice is the one drawn (the card's border).
    view->setSelectionMode(QAbstractItemView::NoSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    enableDragScrolling(view);
    setUpListKeys(view);

    // The signals are connected to this model object once, here.
    QAbstractItemModel *model = view->model();
    Q_ASSERT(model);
    connect(model, &QAbstractItemModel::modelReset, this, &CardDelegate::followChosen);
    connect(model, &QAbstractItemModel::rowsInserted, this, &CardDelegate::followChosen);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &CardDelegate::followChosen);
    connect(model, &QAbstractItemModel::rowsMoved, this, &CardDelegate::followChosen);
    connect(model, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex &from, const QModelIndex &to) {
        followChosen();
        // A card may show more or less once chosen.
        for (int row = from.row(); row <= to.row(); ++row)
            emit sizeHintChanged(from.siblingAtRow(row));
    });
    followChosen();
}

// The rectangle is in viewport coordinates and so changes as the list scrolls.
QRect CardDelegate::cardRect(int row) const
{
    return m_view->visualRect(m_view->model()->index(row, 0));
}

// The view lays out all its rows on one sizeHintChanged, so the first row's index is enough. An
// empty model has no index to send and just gets the repaint.
void CardDelegate::relayout()
{
    if (m_view->model()->rowCount() > 0)
        emit sizeHintChanged(m_view->model()->index(0, 0));
    m_view->viewport()->update();
}

QRect CardDelegate::insideOf(const QRect &card) const
{
    return card.adjusted(kInset, kInset, -kInset, -kInset);
}

QVariantMap CardDelegate::cardLook(const QModelIndex &row) const
{
    QVariantMap look = lookOf(row);
    // Inserted last, so the model's role wins over a "selected" entry from lookOf.
    look.insert(QStringLiteral("selected"), row.data(SelectedRowRole).toBool());
    return look;
}

void CardDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    painter->save();
    drawFace(painter, option.rect, face(m_look.name, cardLook(index)));
    painter->restore();
    painter->save();
    // The clip holds for the content alone; it is lifted before the buttons are painted on top.
    painter->setClipRect(option.rect);
    paintContent(painter, insideOf(option.rect), index);
    painter->restore();
    m_buttons->paint(painter, index, option.rect);
}

QSize CardDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const
{
    // A wrapping card is as wide as its content, but no narrower than its face's minimum width:
    // content of 180 by 40 with a minimum of 150 gives 202 by 62.
    if (m_look.wrap) {
        const QSize content = contentSize(index, 0);
        return {std::max(content.width() + 2 * kInset, face(m_look.name)->minimumWidth()),
                content.height() + 2 * kInset};
    }
    // A viewport 400 wide with spacing 6 gives a card of 388 and content of 366. The lower bound
    // leaves the content one pixel in a very narrow view.
    const int width = std::max(2 * kInset + 1, m_view->viewport()->width() - 2 * m_view->spacing());
    return {width, contentSize(index, width - 2 * kInset).height() + 2 * kInset};
}

QWidget *CardDelegate::face(const QString &name, const QVariantMap &properties, const QString &text) const
{
    // The map is sorted by key, so equal properties give the same cache key in whatever order they
    // were set, for example "card||selected=true" for a face without text.
    QString key = name + QLatin1Char('|') + text;
    for (auto it = properties.begin(); it != properties.end(); ++it)
        key += QLatin1Char('|') + it.key() + QLatin1Char('=') + it.value().toString();
    if (QWidget *known = m_faces.value(key))
        return known;
    auto *made = new QLabel(text, m_view);
    made->setObjectName(name);
    // Properties are set before polishing, because style rules that select on them are resolved
    // then. A label that is never shown would not be polished without the explicit call.
    for (auto it = properties.begin(); it != properties.end(); ++it)
        made->setProperty(it.key().toUtf8().constData(), it.value());
    made->hide();
    made->ensurePolished();
    m_faces.insert(key, made);
    return made;
}

// The face lends its style, not its geometry: the option's rectangle is replaced with the card's.
void CardDelegate::drawFace(QPainter *painter, const QRect &rect, const QWidget *face)
{
    QStyleOption option;
    option.initFrom(face);
    option.rect = rect;
    face->style()->drawPrimitive(QStyle::PE_Widget, &option, painter, face);
}

void CardDelegate::drawText(QPainter *painter, const QRect &rect, const QWidget *face, const QString &text, int flags)
{
    painter->save();
    painter->setFont(face->font());
    painter->setPen(face->palette().color(QPalette::WindowText));
    if (flags & Qt::TextWordWrap) {
        // The same layout as in wrappedHeight, so the text takes the height measured for it.
        // Wrapped text starts at the top left, whatever alignment the flags hold; a single line is
        // shortened with an ellipsis instead.
        QTextLayout layout(withLineBreaks(text), face->font());
        layOut(layout, rect.width());
        layout.draw(painter, rect.topLeft());
    } else {
        const QString line = QFontMetrics(face->font()).elidedText(text, Qt::ElideRight, rect.width());
        painter->drawText(rect, flags, line);
    }
    painter->restore();
}

int CardDelegate::wrappedHeight(const QWidget *face, const QString &text, int width)
{
    QTextLayout layout(withLineBreaks(text), face->font());
    return layOut(layout, width);
}

// Stops at the first selected row. With none, the index stays invalid and the view loses its
// current row. NoUpdate moves the current index without touching the selection.
void CardDelegate::followChosen()
{
    const QAbstractItemModel *model = m_view->model();
    QModelIndex chosen;
    for (int row = 0; row < model->rowCount() && !chosen.isValid(); ++row)
        if (model->index(row, 0).data(SelectedRowRole).toBool())
            chosen = model->index(row, 0);
    if (chosen != m_view->currentIndex())
        m_view->selectionModel()->setCurrentIndex(chosen, QItemSelectionModel::NoUpdate);
}

} // namespace tavlin
