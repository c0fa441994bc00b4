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
#include "app/screen_base/scene_host.h"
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

class AppNavigator;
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
// How a screen talks to the server: through its host, as its controllers do (every callback
// ends with its receiver, this screen unless it names another, e.g. an editor tab; the wait
// overlay is released in every case):
//
//     host().commands().getDrCallInfo(id, replyTo(host(), kNoReplyText, &DrCall::fromJsonNoDecode,
//                                                 [this](DrCall call) { m_model.patchRow(...); }));
//
// replyTo shows the 1 s notice for no reply (and for data its reader refuses) and the
// alert with the server's message for a negative result.
class MySceneState : public QWidget, public RouteAware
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
    // What the screen's controllers and parts get: commands, dialogs, notices, the wait
    // overlay, timers.
    SceneHost &host() { return m_host; }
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

    // Navigation. goTo pushes the screen of id over this page; replaceAll opens it in place
    // of every page on the stack, as a menu choice does (the home screen's suggestion
    // button, the call history's "open the board").
    void goTo(SceneId id, const SceneArguments &arguments = {});
    // onResult gets the int the page was popped with, or -1 for nothing; it is not called
    // when this screen (or the receiver it names) has ended meanwhile.
    void goTo(SceneId id, const SceneArguments &arguments, Callback<int> onResult);
    void replaceAll(SceneId id);

    // The window-close guard: true when the window may close. Never while a gateway request
    // or a request whose reply decides a write's outcome is out, nor while a call editor
    // holds a payment (the alert says why); with registrations left unknown or other
    // payments held it asks first, and closes on "yes" (`left`: what was said already).
    bool windowCloseGuard(CloseLeaving left = {});

    enum class Hook { initState, dispose, resumed, paused, hidden };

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
    // Prints the hook's two lines around the screen's hook and runs it guarded.
    void runHook(Hook hook);
    friend class SceneHost;
    // Gives the keyboard back to the body (a dialog of this screen closed).
    void settleFocus();

    std::unique_ptr<MyScene> m_scene;
    QPointer<AppNavigator> m_navigator;
    QVBoxLayout *m_frame = nullptr;
    QPointer<QWidget> m_menuBar;
    QPointer<QWidget> m_body;
    QMetaObject::Connection m_lifecycle;
    SceneHost m_host{*this};
    bool m_started = false;
    bool m_ended = false;
};

template <class... Args>
std::function<void(Args...)> SceneHost::whileAlive(Callback<Args...> callback)
{
    if (!callback)
        return {};
    return [self = QPointer<MySceneState>(&m_screen),
            callback = std::move(callback).boundTo(&m_screen)](Args... args) {
        if (self && self->isAlive())
            callback(std::forward<Args>(args)...);
    };
}

} // namespace tavlin
