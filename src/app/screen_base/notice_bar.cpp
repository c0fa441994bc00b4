/*
 * A label along the window's bottom edge: of() finds or makes it, showNotice() fills and places
 * it, and an event filter keeps it there when the window is resized.
 */
#include "app/screen_base/notice_bar.h"

#include <QEvent>

namespace tavlin {

NoticeBar *NoticeBar::of(QWidget *window)
{
    window = window->window();
    if (auto *existing = window->findChild<NoticeBar *>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new NoticeBar(window);
}

NoticeBar::NoticeBar(QWidget *window) : QLabel(window)
{
    setObjectName(QStringLiteral("noticeBar"));
    setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setMargin(10);
    hide();
    window->installEventFilter(this);
}

void NoticeBar::showNotice(const QString &text, int ms)
{
    setText(text);
    place();
    show();
    raise();
    m_timers.start(QStringLiteral("hide"), ms, [this] { hide(); });
}

bool NoticeBar::eventFilter(QObject *watched, QEvent *event)
{
    // A hidden bar can skip this, since showNotice() places it again before showing it.
    if (watched == parent() && event->type() == QEvent::Resize && isVisible())
        place();
    return QLabel::eventFilter(watched, event);
}

void NoticeBar::place()
{
    const QWidget *window = parentWidget();
    // With a size hint of 52 in a window 600 high, the top is at 548; a hint of 30 becomes 40.
    const int height = qMax(sizeHint().height(), 40);
    setGeometry(0, window->height() - height, window->width(), height);
}

} // namespace tavlin
