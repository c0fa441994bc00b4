#pragma once

#include "app/kit/form_panel.h"
#include "core/notices/man_notice_controller.h"

class QPushButton;
class QRadioButton;

namespace tavlin {

class LimitedLineEdit;
class LimitedTextEdit;

// The add panel ("공지 등록") or the edit panel ("정보 변경") of the notice screen: the
// pop-up choice, the title (500 characters, Enter goes to the content) and the content
// (1000 characters, Enter starts a new line). A stored text past a limit is shown whole,
// with its counter in red.
class NoticePanel final : public FormPanel
{
    Q_OBJECT

public:
    enum class Kind { add, edit };
    explicit NoticePanel(Kind kind, QWidget *parent = nullptr);

    NoticeForm form() const;
    void fill(const NoticeForm &form);
    void focusField(NoticeField field);
    LimitedLineEdit *title() const { return m_title; }
    LimitedTextEdit *content() const { return m_content; }
    // The "사용" choice of "팝업".
    QRadioButton *popupOn() const { return m_popupOn; }
    QPushButton *confirmButton() const { return m_confirm; }
    QPushButton *cancelButton() const { return m_cancel; }

private:
    QRadioButton *m_popupOff;
    QRadioButton *m_popupOn;
    LimitedLineEdit *m_title;
    LimitedTextEdit *m_content;
    QPushButton *m_confirm;
    QPushButton *m_cancel;
};

} // namespace tavlin
