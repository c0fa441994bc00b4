#include "scenes/suggestions/suggestion_parts.h"

#include "app/app_style.h"
#include "app/kit/elided_label.h"
#include "app/kit/fields/limited_text_edit.h"
#include "core/kit/list_roles.h"
#include "core/suggestions/suggestion_controller.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QModelIndex>
#include <QPushButton>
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

QLabel *label(const QString &name, QWidget *parent)
{
    auto *l = new QLabel(parent);
    l->setObjectName(name);
    return l;
}

} // namespace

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

SuggestionCard::SuggestionCard(QWidget *parent)
    : QFrame(parent), m_number(label(QStringLiteral("suggestionCardNumber"), this)),
      m_regdate(label(QStringLiteral("suggestionCardDate"), this)), m_title(new ElidedLabel(this)),
      m_change(new QPushButton(QStringLiteral("변경"), this)),
      m_remove(new QPushButton(QStringLiteral("삭제"), this)), m_body(new QWidget(this)),
      m_content(label(QStringLiteral("suggestionCardContent"), m_body)), m_answerBlock(new QWidget(m_body)),
      m_answerDate(label(QStringLiteral("suggestionCardAnswerDate"), m_answerBlock)),
      m_answer(label(QStringLiteral("suggestionCardAnswer"), m_answerBlock))
{
    setObjectName(QStringLiteral("suggestionCard"));
    setAttribute(Qt::WA_StyledBackground);
    setCursor(Qt::PointingHandCursor);
    m_title->setObjectName(QStringLiteral("suggestionCardTitle"));

    auto *column = new QVBoxLayout(this);
    auto *header = new QHBoxLayout;
    header->addWidget(m_number);
    header->addWidget(m_regdate);
    header->addWidget(m_title, 1);
    // Keeps the buttons at the right end while the title is hidden.
    header->addStretch();
    for (QPushButton *button : {m_change, m_remove}) {
        button->setObjectName(QStringLiteral("suggestionCardButton"));
        button->setAutoDefault(false);
        button->setCursor(Qt::ArrowCursor);
        header->addWidget(button);
    }
    column->addLayout(header);

    auto *body = new QVBoxLayout(m_body);
    body->setContentsMargins(0, 0, 0, 0);
    body->addWidget(thinRule(QStringLiteral("suggestionCardRule"), m_body));
    m_content->setWordWrap(true);
    m_content->setTextFormat(Qt::PlainText);
    body->addWidget(m_content);
    auto *answer = new QVBoxLayout(m_answerBlock);
    answer->setContentsMargins(0, 0, 0, 0);
    answer->addWidget(thinRule(QStringLiteral("suggestionCardRule"), m_answerBlock));
    m_answer->setWordWrap(true);
    m_answer->setTextFormat(Qt::PlainText);
    answer->addWidget(m_answerDate);
    answer->addWidget(m_answer);
    body->addWidget(m_answerBlock);
    column->addWidget(m_body);

    connect(m_change, &QPushButton::clicked, this, [this] { emit actionRequested(Action::change, m_id); });
    connect(m_remove, &QPushButton::clicked, this, [this] { emit actionRequested(Action::remove, m_id); });
}

void SuggestionCard::showRow(const QModelIndex &row, bool editPanelOpen)
{
    m_id = row.data(SuggestionModel::IdRole).toInt();
    const bool selected = row.data(SelectedRowRole).toBool();
    m_open = selected && !editPanelOpen;
    const bool answered = row.data(SuggestionModel::AnsweredRole).toBool();
    m_number->setText(row.data(SuggestionModel::NumberRole).toString());
    m_regdate->setText(row.data(SuggestionModel::RegdateRole).toString());
    m_title->setFullText(row.data(SuggestionModel::TitleRole).toString());
    m_title->setVisible(!selected);
    m_change->setVisible(!answered);
    m_content->setText(row.data(SuggestionModel::ContentRole).toString());
    m_answerDate->setText(QStringLiteral("검토일 ") + row.data(SuggestionModel::AnswerDateRole).toString());
    m_answer->setText(row.data(SuggestionModel::AnswerRole).toString());
    m_answerBlock->setVisible(answered);
    m_body->setVisible(m_open);
    setStyleProperty(this, "answered", answered);
    setStyleProperty(this, "selected", selected);
}

void SuggestionCard::mousePressEvent(QMouseEvent *event)
{
    QFrame::mousePressEvent(event);
    emit actionRequested(Action::select, m_id);
}

} // namespace tavlin
