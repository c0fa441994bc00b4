#pragma once

#include "core/screen_base/named_timers.h"

#include <QLabel>

namespace tavlin {

// The one-line notice at the bottom of the window ("통신 상태가 원할하지 않습니다. 잠시 후
// 다시 해 주세요", and the success notices), shown for a second. One per window: a new
// notice replaces the one showing. It belongs to the window, so it outlives the screen that
// showed it.
class NoticeBar final : public QLabel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NoticeBar)

public:
    static constexpr int kShowMs = 1000;

    // The bar of window, made on first use.
    static NoticeBar *of(QWidget *window);

    void showNotice(const QString &text, int ms = kShowMs);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit NoticeBar(QWidget *window);
    void place();

    QtNamedTimers m_timers;
};

} // namespace tavlin
