#pragma once

#include "app/kit/form_panel.h"

#include <QFrame>

class QLabel;
class QModelIndex;
class QPushButton;

namespace tavlin {

class ElidedLabel;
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

// One report: the header line (number, date, title unless selected, "변경" while
// unanswered, "삭제") and, while selected and no edit panel is open, the whole text and the
// operator's answer with its date. A press anywhere else on the card selects it.
class SuggestionCard final : public QFrame
{
    Q_OBJECT

public:
    enum class Action { select, change, remove };

    explicit SuggestionCard(QWidget *parent = nullptr);

    int idsuggestion() const { return m_id; }
    void showRow(const QModelIndex &row, bool editPanelOpen);
    bool isOpen() const { return m_open; }
    ElidedLabel *title() const { return m_title; }
    QLabel *content() const { return m_content; }
    QLabel *answerDate() const { return m_answerDate; }
    QLabel *answer() const { return m_answer; }
    QWidget *answerBlock() const { return m_answerBlock; }
    QPushButton *changeButton() const { return m_change; }
    QPushButton *removeButton() const { return m_remove; }

signals:
    void actionRequested(tavlin::SuggestionCard::Action action, int idsuggestion);

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    int m_id = 0;
    bool m_open = false;
    QLabel *m_number;
    QLabel *m_regdate;
    ElidedLabel *m_title;
    QPushButton *m_change;
    QPushButton *m_remove;
    QWidget *m_body;
    QLabel *m_content;
    QWidget *m_answerBlock;
    QLabel *m_answerDate;
    QLabel *m_answer;
};

} // namespace tavlin
