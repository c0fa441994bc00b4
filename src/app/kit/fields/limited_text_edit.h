#pragma once

#include <QLineEdit>
#include <QPlainTextEdit>

class QLabel;

namespace tavlin {

// The length rule of both limited fields: what the operator types, pastes or drops may not
// take the text past its limit, and what went past is dropped where it was put. A stored
// text loaded longer than the limit stays whole: typing elsewhere in it, or shortening it,
// cuts nothing (the save names the field that is still too long).
class LimitedTextEdit final : public QPlainTextEdit
{
    Q_OBJECT

public:
    // Grows with its lines from minLines to maxLines, then scrolls. Enter starts a new line.
    LimitedTextEdit(int maxLength, int minLines, int maxLines, QWidget *parent = nullptr);

    int maxLength() const { return m_maxLength; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    template <class Edit>
    void keepLimit(Edit edit);
    void fitHeight();

    int m_maxLength;
    int m_minLines;
    int m_maxLines;
};

// A one-line field with the same rule (QLineEdit's own maxLength cuts a text on setText).
class LimitedLineEdit final : public QLineEdit
{
    Q_OBJECT

public:
    explicit LimitedLineEdit(int limit, QWidget *parent = nullptr);

    int limit() const { return m_limit; }

private:
    void keepLimit();

    int m_limit;
    int m_length = 0; // before the edit being made
};

// A "12/500" counter under a field that follows its text, red (property "over") while the
// text is past the limit. onlyWhenOver: hidden until then (fields whose page has no counter).
QLabel *makeCharCounter(QLineEdit *field, QWidget *parent);
QLabel *makeCharCounter(LimitedLineEdit *field, QWidget *parent, bool onlyWhenOver = false);
QLabel *makeCharCounter(LimitedTextEdit *field, QWidget *parent, bool onlyWhenOver = false);

} // namespace tavlin
