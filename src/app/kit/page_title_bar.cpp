/*
 * Lays a back button, a title and a close button in one row and turns a click on either button
 * into the same signal; the bar itself closes nothing.
 */
#include "app/kit/page_title_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace tavlin {

PageTitleBar::PageTitleBar(const QString &title, QWidget *parent)
    : QFrame(parent), m_back(new QToolButton(this)), m_title(new QLabel(title, this)),
      m_close(new QToolButton(this))
{
    setObjectName(QStringLiteral("pageTitleBar"));
    setAttribute(Qt::WA_StyledBackground);
    // Both buttons share this name, so one style sheet rule reaches both.
    m_back->setObjectName(QStringLiteral("pageTitleBarButton"));
    m_back->setText(QStringLiteral("←"));
    m_back->setToolTip(QStringLiteral("뒤로"));
    m_close->setObjectName(QStringLiteral("pageTitleBarButton"));
    m_close->setText(QStringLiteral("✕"));
    m_close->setToolTip(QStringLiteral("닫기"));
    m_title->setObjectName(QStringLiteral("pageTitleBarText"));
    m_title->setAlignment(Qt::AlignCenter);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 4, 8, 4);
    row->addWidget(m_back);
    // The stretch of 1 gives the title the spare width, which keeps the buttons at the ends.
    row->addWidget(m_title, 1);
    row->addWidget(m_close);
    for (QToolButton *button : {m_back, m_close})
        connect(button, &QToolButton::clicked, this, &PageTitleBar::leaveRequested);
}

} // namespace tavlin
