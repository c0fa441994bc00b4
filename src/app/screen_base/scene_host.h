#pragma once

#include "core/screen_base/callback.h"
#include "core/screen_base/named_timers.h"
#include "core/screen_base/screen_host.h"
#include "core/net/server_commands.h"
#include "records/call/address.h"

#include <QPointer>

#include <functional>
#include <memory>

namespace tavlin {

class MySceneState;
class SceneHost;
class WaitOverlay;
enum class WaitHold;

// The server link of a screen: the app's one transport under the screen's wait overlay,
// every callback bound to the screen's life.
class SceneCommands final : public ServerCommands
{
public:
    explicit SceneCommands(SceneHost &host) : m_host(host) {}

    // POSTs {"data": ...} as `body` to the interface path with "?command=" + command; the
    // callback gets the reply text for status 200, else nothing.
    void requestToServer(bool showProgress, const QString &command, const json::JsonOut &body,
                         ReplyCallback callback) override;
    void answerNotSent(ReplyCallback callback) override;
    // POSTs a flat JSON object to the card-payment gateway's path ("/card_auth.php", ...),
    // always under the wait overlay.
    void requestToQvrServer(const QString &path, const json::JsonOut &body,
                            Callback<QvrResult> callback) override;
    // The gateway without the overlay and without the screen's life: for a caller that
    // must hear the answer whatever becomes of the screen.
    static void httpQvrRequest(const QString &path, const QByteArray &json,
                               std::function<void(QvrResult)> done);
    // The address at a point, or the "위도/경도" fallback; never absent.
    void getAddressByPosition(bool showProgress, AddressType type, double latitude,
                              double longitude, Callback<Address> done);

protected:
    // The screen acts for its host's member.
    const SignedIn &sender() const override;

private:
    SceneHost &m_host;
};

// The host of a screen (see screen_host.h): owned by the screen, its dialogs, notices and
// wait overlay go to the screen's window, its timers and callbacks end with the screen.
class SceneHost final : public ScreenHost
{
public:
    explicit SceneHost(MySceneState &screen);
    ~SceneHost() override;
    SceneHost(const SceneHost &) = delete;
    SceneHost &operator=(const SceneHost &) = delete;

    SceneCommands &commands() override { return m_commands; }
    void notice(const QString &text) override;
    void alert(const QString &text, Callback<> then = {}) override;
    void askYesNo(const QString &text, Callback<> yes, Callback<> no = {}) override;
    void askChoice(const RowChoice &choice, Callback<int> picked, Callback<> none,
                   Callback<> later = {}) override;
    // The wait overlay is reference-counted: a release lets go of one hold of this screen's
    // own and never closes anything else.
    void holdProgress() override;
    void releaseProgress() override;
    // A hold over a server request (see WaitHold), or over work as above.
    void holdProgress(WaitHold hold);
    void releaseProgress(WaitHold hold);
    int progressHeld() const { return m_progressHeld; }
    // Owned by the screen: all stop when it ends; a pause stops only those its onPaused
    // stops; starting a name that runs replaces it.
    QtNamedTimers &timers() override { return *m_timers; }
    QDateTime now() const override;
    std::optional<QDateTime> serverNow() const override;
    ServerClock &serverClock() override;
    std::optional<StaffRights> rights() const override;
    // The process's one: a screen works for whoever is signed in to the window.
    SignedIn &signedInState() const override;
    QObject *life() override { return m_life.get(); }
    MySceneState &owner() { return m_screen; }

    // The callback as a plain function that runs only while the screen and the callback's
    // receiver (the screen unless it names another) are alive; empty for an empty one.
    template <class... Args> std::function<void(Args...)> whileAlive(Callback<Args...> callback);

private:
    friend class MySceneState;
    // The screen's end: callbacks bound to it and its parts end, its holds are released.
    void end();
    void releaseAllProgress();
    // The dialog's close: the keyboard back to the screen, then `then`.
    std::function<void(bool)> settlingThen(std::function<void()> then);

    MySceneState &m_screen;
    SceneCommands m_commands{*this};
    QPointer<WaitOverlay> m_waitOverlay; // the overlay this screen's holds are on
    int m_progressHeld = 0;
    int m_requestsHeld = 0; // of m_progressHeld
    std::unique_ptr<QtNamedTimers> m_timers;
    // Ends with the screen: the receiver of callbacks that name none.
    std::unique_ptr<QObject> m_life = std::make_unique<QObject>();
};

} // namespace tavlin
