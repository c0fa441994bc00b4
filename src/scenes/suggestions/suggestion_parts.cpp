/*
 * Supplies the suggestion screen's input panel and the delegate that measures and paints its
 * report cards. For a card, SuggestionCardText::of() first turns the model's roles and the opens
 * flag into the texts to show; contentSize() and paintContent() both start from that result. The
 * two also share headerHeight() and body(), so the height reserved for a card and the parts
 * painted in it stay in step. A change to one of these shared helpers therefore affects measuring
 * and painting alike.
 */
#include "scenes/suggestions/suggestion_parts.h"

#include "app/kit/fields/limited_text_edit.h"
#include "core/kit/list_roles.h"
#include "core/suggestions/suggestion_controller.h"

#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QListView>
#include <QModelIndex>
#include <QPainter>
#include <QPushButton>
#include <QToolTip>
#include <QVBoxLayout>

namespace tavlin {

namespace {

QFrame *thinRule(const QString &name, QWidget *parent)
{
    auto *rule = new QFrame(parent);
    rule->setObjectName(name);
    rule->setFrameShape(QFrame::HLine);
    return rule;
}

// Between a card's parts.
constexpr int kSpacing = 6;

} // namespace

// The kind decides the length limit and the confirm button's caption; the rest of the panel is the
// same for both. The field and the buttons are created without a parent and handed to the panel in
// the body.
SuggestionPanel::SuggestionPanel(Kind kind, QWidget *parent)
    : FormPanel(parent),
      m_field(new LimitedTextEdit(kind == Kind::add ? SuggestionController::kAddLimit : SuggestionController::kEditLimit,
                                  8, 30)),
      m_confirm(new QPushButton(kind == Kind::add ? QStringLiteral("오류/불편/제안 등록")
                                                  : QStringLiteral("오류/불편/제안 변경"))),
      m_cancel(new QPushButton(QStringLiteral("취소")))
{
    setObjectName(QStringLiteral("suggestionPanel"));
    auto *column = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    auto *caption = new QLabel(QStringLiteral("내용"), this);
    caption->setObjectName(QStringLiteral("suggestionLabel"));
    // From here the panel owns the field and deletes it with itself.
    m_field->setParent(this);
    m_field->setObjectName(QStringLiteral("suggestionField"));
    m_field->setPlaceholderText(QStringLiteral("내용 입력"));
    row->addWidget(caption, 0, Qt::AlignTop);
    auto *field = new QVBoxLayout;
    field->addWidget(m_field);
    field->addWidget(makeCharCounter(m_field, this, true));
    row->addLayout(field, 1);
    column->addLayout(row);
    column->addWidget(thinRule(QStringLiteral("suggestionRule"), this));

    auto *buttons = new QHBoxLayout;
    column->addLayout(buttons);
    buttons->addStretch(1);
    for (QPushButton *button : {m_confirm, m_cancel}) {
        // Gives the button an owner, as for the field above.
        button->setParent(this);
        button->setObjectName(QStringLiteral("suggestionPanelButton"));
        buttons->addWidget(button);
    }
    m_confirm->setProperty("accent", true);
    addField(m_field);
    setButtons(m_confirm, m_cancel);
}

QString SuggestionPanel::text() const
{
    return m_field->toPlainText();
}

void SuggestionPanel::fill(const QString &text)
{
    m_field->setPlainText(text);
}

// Collects what the card shows in its present state. Fields that do not apply stay empty, so
// painting can go by the texts and the two flags without asking the model again.
SuggestionCardText SuggestionCardText::of(const QModelIndex &row, bool opens)
{
    SuggestionCardText card;
    const bool selected = row.data(SelectedRowRole).toBool();
    card.number = row.data(SuggestionModel::NumberRole).toString();
    card.date = row.data(SuggestionModel::RegdateRole).toString();
    // Depends on the selection alone: a selected card has no title even when opens is false and
    // its text stays closed.
    if (!selected)
        card.title = row.data(SuggestionModel::TitleRole).toString();
    card.answered = row.data(SuggestionModel::AnsweredRole).toBool();
    // Both are needed: with a selected row and opens false, the card keeps its header line and
    // content stays empty.
    card.open = selected && opens;
    if (card.open) {
        card.content = row.data(SuggestionModel::ContentRole).toString();
        if (card.answered) {
            card.answerDate = QStringLiteral("검토일 ") + row.data(SuggestionModel::AnswerDateRole).toString();
            card.answer = row.data(SuggestionModel::AnswerRole).toString();
        }
    }
    return card;
}

SuggestionCards::SuggestionCards(QListView *view)
    : CardDelegate(view, {QStringLiteral("suggestionCard"), false, {QStringLiteral("suggestionCardButton"), Qt::AlignRight}},
                   {QStringLiteral("변경"), QStringLiteral("삭제")})
{
    // An answered report keeps only "삭제".
    buttons()->setShown([](const QModelIndex &row, int which) {
        // Hides "변경" on answered rows and nothing else. A row without a value for AnsweredRole
        // counts as unanswered and keeps both buttons.
        return which != change || !row.data(SuggestionModel::AnsweredRole).toBool();
    });
}

void SuggestionCards::setOpens(bool opens)
{
    // The screen's redraw() calls this on every change, so an unchanged value must not cost a new
    // layout.
    if (m_opens == opens)
        return;
    m_opens = opens;
    // Card heights depend on m_opens through textOf(), so the sizes have to be worked out anew.
    relayout();
}

QVariantMap SuggestionCards::lookOf(const QModelIndex &row) const
{
    return {{QStringLiteral("answered"), row.data(SuggestionModel::AnsweredRole).toBool()}};
}

int SuggestionCards::headerHeight(const QModelIndex &row) const
{
    // The taller of the title's line and the row's buttons decides, so neither is cut. It is asked
    // per row because the buttons shown differ between answered and unanswered reports.
    return std::max(QFontMetrics(face(QStringLiteral("suggestionCardTitle"))->font()).height(),
                    buttons()->size(row).height());
}

QRect SuggestionCards::buttonStrip(const QRect &inside, const QModelIndex &row) const
{
    // As high as the header and at the top of the card, so the buttons stay in the header line
    // when the card opens. paintContent() lays its header texts in the same strip.
    return {inside.left(), inside.top(), inside.width(), headerHeight(row)};
}

// Walks down the parts with y as the next free line, with or without a painter, so measuring and
// painting take the same steps. The height of inside is not used. With line heights of 40 for the
// content, 16 for the answer date and 20 for the answer, an unanswered card gives 6 + 1 + 6 + 40 =
// 53, and an answered one 53 + 6 + 1 + 6 + 16 + 6 + 20 = 108.
int SuggestionCards::body(QPainter *painter, const QRect &inside, const SuggestionCardText &card) const
{
    int y = inside.top() + kSpacing;
    const auto rule = [&] {
        if (painter) {
            painter->save();
            painter->setPen(face(QStringLiteral("suggestionCardRule"))->palette().color(QPalette::WindowText));
            painter->drawLine(inside.left(), y, inside.right(), y);
            painter->restore();
        }
        // Outside the painter check, since measuring must count the line and its gap too.
        y += 1 + kSpacing;
    };
    const auto text = [&](const QString &name, const QString &value) {
        const QWidget *look = face(name);
        // The wrapping depends on the width, so contentSize() has to pass the same width that
        // painting will get.
        const int height = wrappedHeight(look, value, inside.width());
        if (painter)
            drawText(painter, QRect(inside.left(), y, inside.width(), height), look, value, Qt::TextWordWrap);
        y += height + kSpacing;
    };
    rule();
    text(QStringLiteral("suggestionCardContent"), card.content);
    if (card.answered) {
        rule();
        text(QStringLiteral("suggestionCardAnswerDate"), card.answerDate);
        text(QStringLiteral("suggestionCardAnswer"), card.answer);
    }
    // Takes off the gap that the last part added below itself, and the starting offset, leaving a
    // height that does not depend on where the card lies.
    return y - kSpacing - inside.top();
}

QSize SuggestionCards::contentSize(const QModelIndex &row, int width) const
{
    const SuggestionCardText card = textOf(row);
    int height = headerHeight(row);
    // The rectangle needs just a width: nothing is painted, and body() returns a height relative
    // to its top.
    if (card.open)
        height += body(nullptr, QRect(0, 0, width, 0), card);
    return {width, height};
}

bool SuggestionCards::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                const QModelIndex &index)
{
    const QString title = textOf(index).title;
    // Any title that is not empty is shown, cut or not. A selected card has none, so it goes to
    // the base class, as other help events do.
    if (event->type() != QEvent::ToolTip || title.isEmpty())
        return CardDelegate::helpEvent(event, view, option, index);
    QToolTip::showText(event->globalPos(), title, view);
    return true;
}

// Fills the header from left to right with number and date, gives the title what is left before
// the buttons, then paints the opened part directly below the header.
void SuggestionCards::paintContent(QPainter *painter, const QRect &inside, const QModelIndex &row) const
{
    const SuggestionCardText card = textOf(row);
    const QRect header = buttonStrip(inside, row);
    const QWidget *number = face(QStringLiteral("suggestionCardNumber"));
    const QWidget *date = face(QStringLiteral("suggestionCardDate"));
    QRect at = header;
    for (const auto &[look, value] : {std::pair(number, card.number), std::pair(date, card.date)}) {
        // A pixel more than the text's advance: its fractions must not elide it.
        at.setWidth(QFontMetrics(look->font()).horizontalAdvance(value) + 1);
        drawText(painter, at, look, value);
        // QRect::right() is the last pixel inside, hence the 1. A number with an advance of 30
        // that starts at 0 is 31 wide and ends at 30, so the date starts at 37.
        at.moveLeft(at.right() + 1 + kSpacing);
    }
    // The title elides before the buttons at the right end.
    const int buttonsLeft = header.right() + 1 - buttons()->size(row).width() - kSpacing;
    // Keeps the gap free between title and buttons. In a header from 0 to 299 with buttons 80
    // wide, buttonsLeft is 214 and the title ends at 213; the buttons take 220 to 299. In a narrow
    // card the width can fall to zero or below, and the title is then left out.
    at.setRight(buttonsLeft - 1);
    if (!card.title.isEmpty() && at.width() > 0)
        drawText(painter, at, face(QStringLiteral("suggestionCardTitle")), card.title);
    if (card.open)
        body(painter, QRect(inside.left(), header.bottom() + 1, inside.width(), 0), card);
}

} // namespace tavlin
