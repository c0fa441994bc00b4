/*
 * Builds the panel for adding or editing a notice: a popup choice, a title and a content field
 * with character counters, and two buttons. The kind changes nothing but the confirm button's
 * text. Callers load values with fill, read them with form and send the user to a field with
 * focusField; the widgets themselves hold the values in between.
 */
#include "scenes/notices/man_notice_parts.h"

#include "app/kit/fields/limited_text_edit.h"
#include "app/kit/radio_group.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tavlin {

namespace {

QLabel *caption(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("manNoticeLabel"));
    return label;
}

} // namespace

// The widgets are created without a parent and come under the panel when their layouts are
// attached to it.
NoticePanel::NoticePanel(Kind kind, QWidget *parent)
    : FormPanel(parent), m_popupOff(new QRadioButton(QStringLiteral("사용안함"))),
      m_popupOn(new QRadioButton(QStringLiteral("사용"))), m_title(new LimitedLineEdit(kNoticeTitleLimit)),
      m_content(new LimitedTextEdit(kNoticeContentLimit, 3, 5)),
      m_confirm(new QPushButton(kind == Kind::add ? QStringLiteral("공지 등록") : QStringLiteral("정보 변경"))),
      m_cancel(new QPushButton(QStringLiteral("취소")))
{
    setObjectName(QStringLiteral("manNoticePanel"));
    auto *column = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    column->addLayout(grid);

    auto *popup = new QHBoxLayout;
    auto *group = new RadioGroup(this);
    group->add(m_popupOff, 0);
    group->add(m_popupOn, 1);
    for (QRadioButton *choice : {m_popupOff, m_popupOn})
        popup->addWidget(choice);
    popup->addStretch(1);
    // A new panel starts with the popup off; fill replaces this for an existing notice.
    m_popupOff->setChecked(true);
    grid->addWidget(caption(QStringLiteral("팝업"), this), 0, 0);
    grid->addLayout(popup, 0, 1);

    m_title->setObjectName(QStringLiteral("manNoticeField"));
    m_title->setPlaceholderText(QStringLiteral("제목 입력"));
    grid->addWidget(caption(QStringLiteral("제목"), this), 1, 0);
    grid->addWidget(m_title, 1, 1);
    // Each counter has a grid row of its own under its field, which is why the content sits in row
    // 3 and not 2.
    grid->addWidget(makeCharCounter(m_title, this, true), 2, 1);

    m_content->setObjectName(QStringLiteral("manNoticeField"));
    m_content->setPlaceholderText(QStringLiteral("내용 입력"));
    grid->addWidget(caption(QStringLiteral("내용"), this), 3, 0, Qt::AlignTop);
    grid->addWidget(m_content, 3, 1);
    grid->addWidget(makeCharCounter(m_content, this, true), 4, 1);
    grid->setColumnStretch(1, 1);

    auto *rule = new QFrame(this);
    rule->setObjectName(QStringLiteral("manNoticeRule"));
    rule->setFrameShape(QFrame::HLine);
    column->addWidget(rule);

    auto *buttons = new QHBoxLayout;
    column->addLayout(buttons);
    buttons->addStretch(1);
    for (QPushButton *button : {m_confirm, m_cancel}) {
        button->setObjectName(QStringLiteral("manNoticePanelButton"));
        buttons->addWidget(button);
    }
    m_confirm->setProperty("accent", true);

    addField(m_title);
    addField(m_content);
    setButtons(m_confirm, m_cancel);
}

// The texts are returned as they stand, without trimming.
NoticeForm NoticePanel::form() const
{
    return {m_popupOn->isChecked(), m_title->text(), m_content->toPlainText()};
}

// The wanted button is checked rather than the other unchecked, because Qt won't uncheck the
// selected button of an exclusive group. With showPopup false, checking m_popupOff is what clears
// m_popupOn.
void NoticePanel::fill(const NoticeForm &form)
{
    (form.showPopup ? m_popupOn : m_popupOff)->setChecked(true);
    m_title->setText(form.title);
    m_content->setPlainText(form.content);
}

// A value other than title goes to the content field.
void NoticePanel::focusField(NoticeField field)
{
    if (field == NoticeField::title)
        m_title->setFocus(Qt::OtherFocusReason);
    else
        m_content->setFocus(Qt::OtherFocusReason);
}

} // namespace tavlin
