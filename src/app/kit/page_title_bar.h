#pragma once

#include <QFrame>

class QLabel;
class QToolButton;

namespace tavlin {

// The title bar of a page drawn without the menu bar (a page opened over a customer's row):
// a back arrow on the left, the bold title in the middle, a cross on the right. Both buttons
// ask to leave the page.
class PageTitleBar final : public QFrame
{
    Q_OBJECT

public:
    explicit PageTitleBar(const QString &title, QWidget *parent = nullptr);

    QToolButton *backButton() const { return m_back; }
    QToolButton *closeButton() const { return m_close; }
    QLabel *title() const { return m_title; }

signals:
    void leaveRequested();

private:
    QToolButton *m_back;
    QLabel *m_title;
    QToolButton *m_close;
};

} // namespace tavlin
