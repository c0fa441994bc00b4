#pragma once

#include <QDialog>

namespace tavlin {

// What a hold of the wait stands over: a request to the server, or other work (a hand-over
// to a dispatch program, a download). A request whose reply decides what a write did is
// counted apart (core/net/outcome_requests.h); any other only reads.
enum class WaitHold { work, request };

// The wait dialog ("잠시 기다려주세요..."): one per window, shown while anyone holds it.
// Every holder releases only what it acquired, so overlapping requests never close each
// other's wait, nor an alert or question that happens to be on top.
//
// While shown it keeps the operator's input from its window and the window's other dialogs,
// alerts and questions excepted, but is no modal window to Qt: Qt drops the window system's
// close of a window a modal one blocks, unseen, and that close (or Alt+F4 on this dialog)
// must reach the window's close guard, which says why the window stays, as must Alt+F4 on
// the window, whose keys the wait keeps. It never takes the keys itself: hiding, it has none
// to hand back. Alerts stay above it; the wait stays until released.
class WaitOverlay final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WaitOverlay)

public:
    // The overlay of window, made on first use.
    static WaitOverlay *of(QWidget *window);
    // Whether anyone holds the wait over window: a request waits for its reply.
    static bool heldOver(QWidget *window);
    // Whether anyone holds it over window for work other than a server request.
    static bool heldForWork(QWidget *window);

    void acquire(WaitHold hold = WaitHold::work);
    void release(WaitHold hold = WaitHold::work);
    int holders() const { return m_holders; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    explicit WaitOverlay(QWidget *window);
    void askToCloseWindow();

    int m_holders = 0;
    int m_requestHolders = 0; // of m_holders
};

} // namespace tavlin
