/*
 * Ties a screen to its window and to the process-wide server clock and sign-in state. Dialogs,
 * notices and the wait overlay go to the window, so they can outlast the screen; callbacks handed
 * to a dialog pass through whileAlive first, and an answer that comes after the screen's end runs
 * nothing. Wait holds are counted here as well as in the overlay, which lets the host give back
 * exactly its own when the screen ends.
 */
#include "app/screen_base/scene_host.h"

#include "app/screen_base/alert_dialog.h"
#include "app/screen_base/choice_dialog.h"
#include "app/screen_base/notice_bar.h"
#include "app/screen_base/scene_common.h"
#include "app/screen_base/wait_overlay.h"
#include "core/net/command_rights.h"
#include "core/home/data_home.h"
#include "core/net/server_transport.h"
#include "core/screen_base/signed_in.h"
#include "core/screen_base/wall_clock.h"

namespace tavlin {

SceneHost::SceneHost(MySceneState &screen)
    : m_screen(screen), m_timers(std::make_unique<QtNamedTimers>(&screen))
{
}

SceneHost::~SceneHost()
{
    // end() may have run before; a second run finds no life object and zero counts, so it changes
    // nothing.
    end();
}

void SceneHost::end()
{
    // The life object goes first, so callbacks bound to it are dead before the holds are given
    // back.
    m_life.reset();
    releaseAllProgress();
}

void SceneHost::notice(const QString &text)
{
    NoticeBar::of(m_screen.window())->showNotice(text);
}

void SceneHost::holdProgress()
{
    holdProgress(WaitHold::work);
}

void SceneHost::releaseProgress()
{
    releaseProgress(WaitHold::work);
}

void SceneHost::holdProgress(WaitHold hold)
{
    if (!m_waitOverlay)
        m_waitOverlay = WaitOverlay::of(m_screen.window());
    ++m_progressHeld;
    if (hold == WaitHold::request)
        ++m_requestsHeld;
    m_waitOverlay->acquire(hold);
}

void SceneHost::releaseProgress(WaitHold hold)
{
    // Work holds are the total less the requests: with 3 held and 1 of them a request, a work
    // release sees 2. A surplus release sees 0 and stops, so it cannot take another screen's hold
    // on the shared overlay.
    const int held = hold == WaitHold::request ? m_requestsHeld : m_progressHeld - m_requestsHeld;
    if (held == 0)
        return;
    --m_progressHeld;
    if (hold == WaitHold::request)
        --m_requestsHeld;
    // The counts fall even when the overlay is already gone with its window.
    if (m_waitOverlay)
        m_waitOverlay->release(hold);
}

void SceneHost::releaseAllProgress()
{
    // Requests must go first: a work release leaves them counted, so in the reverse order the loop
    // on the total would never reach zero.
    while (m_requestsHeld > 0)
        releaseProgress(WaitHold::request);
    while (m_progressHeld > 0)
        releaseProgress(WaitHold::work);
}

// The keyboard comes back to the screen before the caller's own answer may move it.
std::function<void(bool)> SceneHost::settlingThen(std::function<void()> then)
{
    return [screen = QPointer<MySceneState>(&m_screen), then = std::move(then)](bool) {
        if (screen)
            screen->settleFocus();
        if (then)
            then();
    };
}

void SceneHost::alert(const QString &text, Callback<> then)
{
    QWidget *window = m_screen.window();
    // The same text already open gets no second dialog; this caller's callback is added to the
    // open one.
    if (AlertDialog *same = AlertDialog::openAlert(window, text)) {
        if (auto run = whileAlive(std::move(then)))
            same->alsoOnClosed([run = std::move(run)](bool) { run(); });
        return;
    }
    // The dialog belongs to the window, so it stays readable when this screen ends; its
    // answers then go nowhere.
    auto *dialog = new AlertDialog(AlertDialog::Kind::alert, text, window, {}, {},
                                   settlingThen(whileAlive(std::move(then))));
    dialog->open();
}

void SceneHost::askYesNo(const QString &text, Callback<> yes, Callback<> no)
{
    // The dialog takes the "no" answer before the "yes" answer.
    auto *dialog = new AlertDialog(AlertDialog::Kind::question, text, m_screen.window(),
                                   whileAlive(std::move(no)), whileAlive(std::move(yes)),
                                   settlingThen({}));
    dialog->open();
}

void SceneHost::askChoice(const RowChoice &choice, Callback<int> picked, Callback<> none,
                          Callback<> later)
{
    auto *dialog =
        new ChoiceDialog(choice, m_screen.window(),
                         [settle = settlingThen({}), picked = whileAlive(std::move(picked)),
                          none = whileAlive(std::move(none)), later = whileAlive(std::move(later))](
                             ChoiceDialog::Answer answer, int row) {
                             settle(false);
                             if (answer == ChoiceDialog::Answer::picked && picked)
                                 picked(row);
                             else if (answer == ChoiceDialog::Answer::none && none)
                                 none();
                             else if (answer == ChoiceDialog::Answer::later && later)
                                 later();
                         });
    dialog->open();
}

QDateTime SceneHost::now() const
{
    return wallNow();
}

std::optional<QDateTime> SceneHost::serverNow() const
{
    return DataHome::transport().serverClock().at(now());
}

ServerClock &SceneHost::serverClock()
{
    return DataHome::transport().serverClock();
}

std::optional<StaffRights> SceneHost::rights() const
{
    return signedInState().rights();
}

SignedIn &SceneHost::signedInState() const
{
    return DataHome::signedIn();
}

} // namespace tavlin
