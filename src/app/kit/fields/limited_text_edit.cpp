/*
 * Limits what is typed or pasted into a multi-line and a one-line field, and makes counters for
 * them. Both fields compare the length after an edit with the larger of the limit and the length
 * before it, then cut the excess just behind the cursor, where the new text ended. The counters
 * don't enforce anything: they listen to the field's change signal and show the length against the
 * limit.
 */
#include "app/kit/fields/limited_text_edit.h"

#include <QAbstractTextDocumentLayout>
#include <QLabel>
#include <QStyle>

#include <algorithm>

namespace tavlin {

LimitedTextEdit::LimitedTextEdit(int maxLength, int minLines, int maxLines, QWidget *parent)
    : QPlainTextEdit(parent), m_maxLength(maxLength), m_minLines(minLines), m_maxLines(maxLines)
{
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // A plain text document measures its height in lines, wrapped ones included.
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &LimitedTextEdit::fitHeight);
    fitHeight();
}

// Only the operator's own edits pass here; setPlainText (a stored text) is never cut.
template <class Edit>
void LimitedTextEdit::keepLimit(Edit edit)
{
    // characterCount includes the document's closing paragraph separator, hence the - 1.
    const auto length = [this] { return document()->characterCount() - 1; };
    const int before = length();
    edit();
    // With limit 10, pasting 5 characters into 8 gives 13 - 10 = 3 to cut. A stored text of 14
    // that gets one more gives 15 - 14 = 1, so the stored part stays.
    const int over = length() - std::max(m_maxLength, before);
    if (over <= 0)
        return;
    QTextCursor cursor = textCursor();
    const int end = cursor.position();
    cursor.setPosition(std::max(0, end - over));
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    setTextCursor(cursor);
}

void LimitedTextEdit::keyPressEvent(QKeyEvent *event)
{
    keepLimit([&] { QPlainTextEdit::keyPressEvent(event); });
}

void LimitedTextEdit::inputMethodEvent(QInputMethodEvent *event)
{
    keepLimit([&] { QPlainTextEdit::inputMethodEvent(event); });
}

void LimitedTextEdit::insertFromMimeData(const QMimeData *source)
{
    // Ctrl+V comes here from inside keyPressEvent's own keepLimit; this inner cut runs first and
    // leaves the outer one nothing over.
    keepLimit([&] { QPlainTextEdit::insertFromMimeData(source); });
}

void LimitedTextEdit::fitHeight()
{
    // With 3 to 6 lines allowed, one line still gets the height of 3, and 9 lines get 6 and
    // scroll.
    const int lines = std::clamp(int(document()->size().height()), m_minLines, m_maxLines);
    const int frame = 2 * frameWidth() + int(document()->documentMargin()) * 2;
    setFixedHeight(lines * fontMetrics().lineSpacing() + frame);
}

LimitedLineEdit::LimitedLineEdit(int limit, QWidget *parent) : QLineEdit(parent), m_limit(limit)
{
    // textEdited comes only from the operator's edits, before textChanged.
    connect(this, &QLineEdit::textEdited, this, &LimitedLineEdit::keepLimit);
    connect(this, &QLineEdit::textChanged, this, [this] { m_length = int(text().size()); });
}

void LimitedLineEdit::keepLimit()
{
    // m_length still holds the length before this edit, since textChanged updates it afterwards.
    const int over = int(text().size()) - std::max(m_limit, m_length);
    if (over <= 0)
        return;
    const int end = cursorPosition();
    // The min keeps the selection from running past the cursor into text that stood behind it.
    setSelection(std::max(0, end - over), std::min(over, end));
    del();
}

namespace {

QLabel *counterLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QStringLiteral("charCounter"));
    label->setAlignment(Qt::AlignRight);
    return label;
}

void showCount(QLabel *label, int length, int limit, bool onlyWhenOver)
{
    label->setText(QStringLiteral("%1/%2").arg(length).arg(limit));
    const bool over = length > limit;
    // Style sheet rules on a property are applied at polishing, so the label is polished again,
    // but just when the state flips.
    if (label->property("over").toBool() != over) {
        label->setProperty("over", over);
        label->style()->unpolish(label);
        label->style()->polish(label);
    }
    if (onlyWhenOver)
        label->setVisible(over);
}

// A counter that follows the field's `changed` signal.
template <class Field, class Signal, class Length>
QLabel *followCount(Field *field, Signal changed, Length length, int limit, QWidget *parent, bool onlyWhenOver)
{
    QLabel *label = counterLabel(parent);
    const auto show = [label, length, limit, onlyWhenOver] { showCount(label, length(), limit, onlyWhenOver); };
    // The label is the connection's context, so deleting the counter ends the updates.
    QObject::connect(field, changed, label, show);
    // Shows the text already in the field, before any change is signalled.
    show();
    return label;
}

} // namespace

QLabel *makeCharCounter(QLineEdit *field, QWidget *parent)
{
    // The limit is read once, here: set the field's maxLength before making its counter.
    return followCount(
        field, &QLineEdit::textChanged, [field] { return int(field->text().size()); }, field->maxLength(), parent,
        false);
}

QLabel *makeCharCounter(LimitedLineEdit *field, QWidget *parent, bool onlyWhenOver)
{
    return followCount(
        field, &QLineEdit::textChanged, [field] { return int(field->text().size()); }, field->limit(), parent,
        onlyWhenOver);
}

QLabel *makeCharCounter(LimitedTextEdit *field, QWidget *parent, bool onlyWhenOver)
{
    return followCount(
        field, &QPlainTextEdit::textChanged, [field] { return field->document()->characterCount() - 1; },
        field->maxLength(), parent, onlyWhenOver);
}

} // namespace tavlin
