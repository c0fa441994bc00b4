#pragma once

#include <QPlainTextEdit>

class QLabel;
class QLineEdit;

namespace tavlin {

// A multi-line text field that refuses text past its most length (typed or pasted) and
// grows with its lines from minLines to maxLines, then scrolls. Enter starts a new line.
class LimitedTextEdit final : public QPlainTextEdit
{
    Q_OBJECT

public:
    LimitedTextEdit(int maxLength, int minLines, int maxLines, QWidget *parent = nullptr);

    int maxLength() const { return m_maxLength; }

private:
    void keepLimit();
    void fitHeight();

    int m_maxLength;
    int m_minLines;
    int m_maxLines;
};

// A "12/500" counter under a field that follows its text.
QLabel *makeCharCounter(QLineEdit *field, QWidget *parent);
QLabel *makeCharCounter(LimitedTextEdit *field, QWidget *parent);

} // namespace tavlin
