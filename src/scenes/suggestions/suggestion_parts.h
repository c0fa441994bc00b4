#pragma once

#include "app/kit/card_delegate.h"
#include "app/kit/form_panel.h"

class QListView;
class QModelIndex;
class QPushButton;

namespace tavlin {

class LimitedTextEdit;

// The add panel ("오류/불편/제안 등록", 3000 characters) or the edit panel ("오류/불편/제안
// 변경", 5000 characters) of the suggestion screen: one multi-line field, Enter starts a
// new line.
class SuggestionPanel final : public FormPanel
{
    Q_OBJECT

public:
    enum class Kind { add, edit };

    explicit SuggestionPanel(Kind kind, QWidget *parent = nullptr);

    LimitedTextEdit *field() const { return m_field; }
    QString text() const;
    void fill(const QString &text);
    QPushButton *confirmButton() const { return m_confirm; }
    QPushButton *cancelButton() const { return m_cancel; }

private:
    LimitedTextEdit *m_field;
    QPushButton *m_confirm;
    QPushButton *m_cancel;
};

// What a report's card shows: the header line (number, date, title unless selected, "변경"
// while unanswered, "삭제") and, while selected and no edit panel is open, the whole text
// and the operator's answer with its date.
struct SuggestionCardText
{
    QString number;
    QString date;
    QString title;      // empty while selected
    bool open = false;
    QString content;    // the whole text, while open
    bool answered = false;
    QString answerDate; // "검토일 ..."
    QString answer;

    static SuggestionCardText of(const QModelIndex &row, bool opens);
};

// The reports' cards, one under the other across the list; an open card is as high as its
// wrapped text.
class SuggestionCards final : public CardDelegate
{
    Q_OBJECT

public:
    enum Button { change, remove };

    explicit SuggestionCards(QListView *view);

    // The chosen card opens only while no edit panel is open.
    void setOpens(bool opens);
    SuggestionCardText textOf(const QModelIndex &row) const { return SuggestionCardText::of(row, m_opens); }

protected:
    QVariantMap lookOf(const QModelIndex &row) const override;
    void paintContent(QPainter *painter, const QRect &inside, const QModelIndex &row) const override;
    QSize contentSize(const QModelIndex &row, int width) const override;
    QRect buttonStrip(const QRect &inside, const QModelIndex &row) const override;
    // A cut title shows whole as the card's tool tip.
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

private:
    int headerHeight(const QModelIndex &row) const;
    // The opened card's parts under the header: paints them when painter is set; the height.
    int body(QPainter *painter, const QRect &inside, const SuggestionCardText &card) const;

    bool m_opens = true;
};

} // namespace tavlin
