#pragma once

#include "core/home/app_lifecycle.h"
#include "core/screen_base/callback.h"
#include "core/screen_base/command_reply.h"
#include "core/screen_base/menu_rules.h"
#include "core/screen_base/model_scene_arguments.h"
#include "core/screen_base/named_timers.h"
#include "core/payment/qvr_result.h"
#include "core/screen_base/reply_road.h"
#include "core/screen_base/route_observer.h"
#include "core/screen_base/screen_host.h"
#include "core/net/server_commands.h"
#include "records/json_rules.h"
#include "records/call/address.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class QVBoxLayout;

namespace tavlin {

class AlertDialog;
class AppNavigator;
class WaitOverlay;
class MySceneState;

// A route's screen: its id, its arguments (fields of the derived screen) and the state it
// makes. The state owns its scene for as long as the page is on the stack.
class MyScene
{
public:
    explicit MyScene(SceneId sceneId) : sceneId(sceneId) {}
    virtual ~MyScene() = default;
    MyScene(const MyScene &) = delete;
    MyScene &operator=(const MyScene &) = delete;

    virtual MySceneState *createState() const = 0;

    const SceneId sceneId;
};

// The base state of every screen: the page frame (menu bar over the screen's body), the
// lifecycle and page-stack hooks, the menu and navigation, and the dialogs.
//
// A screen overrides only the hooks that do work; the base prints the two hook lines
// ("MyScene - state: onInitState" and "<screen class> - state: onInitState") around it,
// the MyScene line first except for onPaused and onDispose. The base records the
// screen's SceneId as DataHome::selectSceneId when it starts and again when the page above
// it is popped, so timed requests that check the current screen come back to life.
//
// How a screen talks to the server (every callback ends with its receiver, this screen
// unless it names another, e.g. an editor tab; the wait overlay is released in every case):
//
//     getDrCallInfo(id, replyTo(kNoReplyText, &DrCall::fromJsonNoDecode,
//                               [this](DrCall call) { m_model.patchRow(...); }));
//     modifyDrCall(call, replyTo(kNoReplyText, {tab, [tab](const CommandReply &reply) {...}}));
//
// replyTo shows the 1 s notice for no reply (and for data its reader refuses) and the
// alert with the server's message for a negative result.
class MySceneState : public QWidget, public RouteAware, public ServerCommands, public ScreenHost
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MySceneState)

public:
    ~MySceneState() override;

    const MyScene &scene() const { return *m_scene; }
    template <class Scene> const Scene &sceneAs() const
    {
        return static_cast<const Scene &>(*m_scene);
    }
    SceneId sceneId() const { return m_scene->sceneId; }
    AppNavigator *navigator() const;
    // Between the end of start and the end of the screen.
    bool isAlive() const { return m_started && !m_ended; }
    // "HomeScene" for HomeSceneState.
    QString sceneClassName() const;
    QString stateClassName() const;

    // Menu bar entries, computed when the page frame is first built.
    QList<MenuItem> menuList;
    QList<MenuItem> getMainMenuItems() const;
    void onMenuSelected(const MenuItem &item);
    // Recomputes menuList and redraws the bar (the home screen after sign-in).
    void refreshMenu();
    // Opens the screen of id in place of every page on the stack, as a menu choice does
    // (the home screen's suggestion button, the call history's "open the board").
    void replaceAllWithScene(SceneId id);

    // Navigation: each pushes its route over the current page.
    void goToHomeScene();
    void goToDrCallListScene();
    void goToAutoExportScene();
    void goToCallPortConfScene();
    void goToManBranchConfScene();
    void goToManFcmScene();
    void goToManNoticeScene();
    void goToManMileageScene();
    void goToManReferralScene();
    void goToManStaffScene();
    void goToMyInfoScene();
    void goToManDriverScene();
    void goToSuggestionScene();
    void goToManAppServiceScene();
    void goToManCustomerScene(int idbranch, const QString &telno);
    void goToCustomerCallScene(int idbranch, int idcustomer, const QString &telno);
    void goToCustomerPaymentScene(int idcustomer, int idbranch, const QString &telno,
                                  int idpaymentresult);
    // onResult gets the int the mileage page was popped with, or -1 for nothing; it is not
    // called when this screen (or the receiver it names) has ended meanwhile.
    void goToCustomerMileageScene(int idcustomer, Callback<int> onResult);

    // Dialogs. The wait overlay is reference-counted: hideProgress releases one hold of
    // this screen's own and never closes anything else. The result callbacks (and funcNo /
    // funcYes) run only while this screen and their receiver are alive.
    void showProgress();
    void hideProgress();
    int progressHeld() const { return m_progressHeld; }
    QPointer<AlertDialog> showAlertDialog(const QString &message, Callback<bool> onClosed = {});
    QPointer<AlertDialog> showAlertDialogYesOrNo(const QString &message, Callback<> funcNo = {},
                                                 Callback<> funcYes = {},
                                                 Callback<bool> onClosed = {});
    // The one-line notice at the bottom of the window for 1 s (no reply, and success).
    void showNotice(const QString &text);

    // The common reading of a command reply: no reply -> showNotice(noReplyText); a negative
    // result -> the alert with the server's message; otherwise onData gets the reply.
    ReplyCallback replyTo(const QString &noReplyText, Callback<const CommandReply &> onData);
    // The same with a record reader over "data" (Expected<T> read(json::Element)): a record
    // that fails the reading is logged and shown as no reply.
    template <class Read>
    ReplyCallback replyTo(const QString &noReplyText, Read read,
                          Callback<typename std::invoke_result_t<Read, json::Element>::value_type> use);

    // Server link. Every callback is called once, and only while this screen is alive; the
    // wait overlay a request took is released in every case (no reply, time-out, error).
    // POSTs {"data": ...} as `body` to the interface path with "?command=" + command; the
    // callback gets the reply text for status 200, else nothing.
    void requestToServer(bool showProgress, const QString &command, const json::JsonOut &body,
                         ReplyCallback callback) override;
    void httpRequest(const QString &url, const QByteArray &json, ReplyCallback done);
    void answerNotSent(ReplyCallback callback) override;
    // POSTs a flat JSON object to the card-payment gateway's path ("/card_auth.php", ...),
    // always under the wait overlay.
    void requestToQvrServer(const QString &path, const json::JsonOut &body,
                            Callback<QvrResult> callback) override;
    void httpQvrRequest(const QString &path, const QByteArray &json,
                        std::function<void(QvrResult)> done);
    // The address at a point, or the "위도/경도" fallback; never absent.
    void getAddressByPosition(bool showProgress, AddressType type, double latitude,
                              double longitude, Callback<Address> done);
    static double getDistance(double lat1, double lng1, double lat2, double lng2);

    // The window-close guard: true when the window may close; otherwise shows the
    // pending-payment alert on this screen.
    bool windowCloseGuard();

    enum class Hook { initState, dispose, resumed, paused, hidden };

    // ScreenHost: this screen is the host of its controllers (see screen_host.h).
    ServerCommands &commands() override { return *this; }
    void notice(const QString &text) override { showNotice(text); }
    void alert(const QString &text, Callback<> then = {}) override;
    void askYesNo(const QString &text, Callback<> yes, Callback<> no = {}) override;
    void holdProgress() override { showProgress(); }
    void releaseProgress() override { hideProgress(); }
    HostTimers &timers() override { return m_timers; }
    QDateTime now() const override;
    std::optional<StaffRights> rights() const override;
    SignedIn &signedInState() override;
    QObject *life() override { return m_life.get(); }

    // Timers owned by the screen, by name ("minuteTimer"). All stop when the screen ends; a
    // pause stops only those the screen's onPaused stops; starting a name that runs replaces it, so a hook that runs twice
    // (onResumed comes on every focus change) still leaves one. The action runs only while
    // the screen and the action's receiver are alive; a one-shot timer is gone (not
    // running) by the time its action runs.
    void startOneShotTimer(const QString &name, int ms, Callback<> action);
    void startRepeatingTimer(const QString &name, int ms, Callback<> action);
    void stopTimer(const QString &name);
    bool isTimerRunning(const QString &name) const;
    int runningTimerCount() const;

protected:
    explicit MySceneState(QWidget *parent = nullptr);

    // The hooks; the base ones do nothing.
    virtual void onInitState() {}
    virtual void onDispose() {}
    virtual void onResumed() {}
    virtual void onPaused() {}
    virtual void onHidden() {}
    // Whether the screen's hook line comes before the "MyScene" line: for onPaused and
    // onDispose. A screen whose order differs overrides it.
    virtual bool ownHookLineFirst(Hook hook) const;
    // The screen's content below the menu bar; built once when the page starts and again
    // on rebuild().
    virtual QWidget *buildBody();
    // The page frame: the menu bar (once signed in) over buildBody().
    virtual void build();
    // False for the screens that draw their whole page themselves, without the menu bar
    // (the pages opened over a customer's row).
    virtual bool hasMenuBar() const { return true; }
    void rebuild();
    QWidget *buildMenu();

    void didPush() override;
    void didPushNext() override;
    void didPopNext() override;

private:
    friend class AppNavigator;
    void start(std::unique_ptr<MyScene> scene, AppNavigator *navigator);
    void end();
    void didChangeAppLifecycleState(AppLifecycleState state);
    void releaseAllProgress();
    // Prints the hook's two lines around the screen's hook and runs it guarded.
    void runHook(Hook hook);
    void startNamedTimer(const QString &name, int ms, bool repeating, Callback<> action);
    void stopAllTimers();
    void pushRoute(const QString &name, const SceneArguments &arguments = {});
    // The callback as a plain function that runs only while this screen and the callback's
    // receiver (this screen unless it names another) are alive; empty for an empty one.
    template <class... Args> std::function<void(Args...)> whileAlive(Callback<Args...> callback);
    QPointer<AlertDialog> openDialog(bool alert, const QString &message, Callback<> funcNo,
                                     Callback<> funcYes, Callback<bool> onClosed);

    std::unique_ptr<MyScene> m_scene;
    QPointer<AppNavigator> m_navigator;
    QVBoxLayout *m_frame = nullptr;
    QPointer<QWidget> m_menuBar;
    QPointer<QWidget> m_body;
    QMetaObject::Connection m_lifecycle;
    QPointer<WaitOverlay> m_waitOverlay; // the overlay this screen's holds are on
    int m_progressHeld = 0;
    QtNamedTimers m_timers{this};
    // Ends with the screen: the receiver of callbacks that name none.
    std::unique_ptr<QObject> m_life = std::make_unique<QObject>();
    bool m_started = false;
    bool m_ended = false;
};

template <class... Args>
std::function<void(Args...)> MySceneState::whileAlive(Callback<Args...> callback)
{
    if (!callback)
        return {};
    return [self = QPointer<MySceneState>(this),
            callback = std::move(callback).boundTo(this)](Args... args) {
        if (self && self->isAlive())
            callback(std::forward<Args>(args)...);
    };
}

template <class Read>
ReplyCallback MySceneState::replyTo(
    const QString &noReplyText, Read read,
    Callback<typename std::invoke_result_t<Read, json::Element>::value_type> use)
{
    return tavlin::replyTo(*this, noReplyText, std::move(read), std::move(use));
}

} // namespace tavlin
