/*
 * Holds a plain text field to a number of characters and a range of visible lines, and makes
 * counter labels that follow a field. Both limits act after the change: textChanged cuts the
 * surplus, and a new document size sets a new fixed height.
 */
#include "app/limited_text_edit.h"

#include <QLabel>
#include <QLineEdit>
#include <QAbstractTextDocumentLayout>

#include <algorithm>

namespace tavlin {

LimitedTextEdit::LimitedTextEdit(int maxLength, int minLines, int maxLines, QWidget *parent)
    : QPlainTextEdit(parent), m_maxLength(maxLength), m_minLines(minLines), m_maxLines(maxLines)
{
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    connect(this, &QPlainTextEdit::textChanged, this, &LimitedTextEdit::keepLimit);
    // A plain text document measures its height in lines, wrapped ones included.
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &LimitedTextEdit::fitHeight);
    // The signal reports only changes, so the first height is set here.
    fitHeight();
}

void LimitedTextEdit::keepLimit()
{
    const QString text = toPlainText();
    if (text.size() <= m_maxLength)
        return;
    // What went past the limit is dropped where it was typed or pasted.
    QTextCursor cursor = textCursor();
    const int over = int(text.size()) - m_maxLength;
    const int end = cursor.position();
    // With a limit of 5, pasting "XYZ" into "abcd" after "ab" gives "abXYZcd" with the cursor at
    // 5; over is 2, so 3 to 5 goes and "abXcd" stays.
    cursor.setPosition(std::max(0, end - over));
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    // This emits textChanged again and re-enters keepLimit, which returns at the size check once
    // the text fits.
    cursor.removeSelectedText();
    setTextCursor(cursor);
}

void LimitedTextEdit::fitHeight()
{
    // With 3 to 8 lines allowed, 1 line gets the height of 3, 5 get their own, and 12 get that of
    // 8 and scroll.
    const int lines = std::clamp(int(document()->size().height()), m_minLines, m_maxLines);
    const int frame = 2 * frameWidth() + int(document()->documentMargin()) * 2;
    setFixedHeight(lines * fontMetrics().lineSpacing() + frame);
}

namespace {

QLabel *counterLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QStringLiteral("charCounter"));
    label->setAlignment(Qt::AlignRight);
    return label;
}

} // namespace

QLabel *makeCharCounter(QLineEdit *field, QWidget *parent)
{
    QLabel *label = counterLabel(parent);
    const auto show = [label, field] {
        label->setText(QStringLiteral("%1/%2").arg(field->text().size()).arg(field->maxLength()));
    };
    // The label is the context object, so the connection ends with it.
    QObject::connect(field, &QLineEdit::textChanged, label, show);
    show();
    return label;
}

QLabel *makeCharCounter(LimitedTextEdit *field, QWidget *parent)
{
    QLabel *label = counterLabel(parent);
    const auto show = [label, field] {
        label->setText(QStringLiteral("%1/%2").arg(field->toPlainText().size()).arg(field->maxLength()));
    };
    // Slots run in the order connected, and keepLimit was connected in the constructor, so the cut
    // comes before this count.
    QObject::connect(field, &QPlainTextEdit::textChanged, label, show);
    show();
    return label;
}

} // namespace tavlin
