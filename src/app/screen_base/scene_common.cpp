#include "app/screen_base/scene_common.h"

#include "app/app_navigator.h"
#include "app/menu_bar.h"
#include "app/screen_registry.h"
#include "app/screen_base/wait_overlay.h"
#include "core/home/data_home.h"
#include "core/net/outcome_requests.h"
#include "core/desk/held_payments.h"
#include "core/screen_base/signed_in.h"
#include "core/screen_base/slot_guard.h"
#include "core/desk/unknown_registrations.h"

#include <QApplication>
#include <QDebug>
#include <QVBoxLayout>

namespace tavlin {

namespace {

// Shown, or about to be: a body just laid out is shown by a queued call.
bool shownIn(const QWidget *w, const QWidget *window)
{
    return w && (w->isVisible() || w->isVisibleTo(window));
}

bool takesFocus(const QWidget *w, const QWidget *window)
{
    return shownIn(w, window) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus);
}

bool onMenuBar(const QWidget *w)
{
    for (; w; w = w->parentWidget())
        if (qobject_cast<const MenuBarWidget *>(w))
            return true;
    return false;
}

// Gives a screen's keyboard back to the work when it is nowhere in the body or fell onto
// the menu by itself: to the body's widget that had it last, else to the body's first
// field. Runs when the page starts, when a page above it closes, when its dialogs close and
// when a widget that went away leaves the focus to the menu.
class FocusKeeper final : public QObject
{
public:
    explicit FocusKeeper(MySceneState *screen) : QObject(screen), m_screen(screen)
    {
        setObjectName(QStringLiteral("focusKeeper"));
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *now) {
            if (now && body && body->isAncestorOf(now))
                m_lastWork = now;
            // Tab from a shown widget is the operator's; a widget that went away is not.
            if (now && m_screen->isAncestorOf(now) && onMenuBar(now) && (!old || !old->isVisible()))
                QMetaObject::invokeMethod(this, &FocusKeeper::settle, Qt::QueuedConnection);
        });
    }
    static FocusKeeper *of(MySceneState *screen)
    {
        return static_cast<FocusKeeper *>(
            screen->findChild<QObject *>(QStringLiteral("focusKeeper"), Qt::FindDirectChildrenOnly));
    }

    void settle()
    {
        AppNavigator *navigator = m_screen->navigator();
        if (!body || !m_screen->isAlive() || !m_screen->isVisible() || (navigator && navigator->top() != m_screen))
            return;
        QWidget *window = m_screen->window();
        QWidget *now = window->focusWidget();
        if (now && body->isAncestorOf(now) && shownIn(now, window) && now->isEnabled() && !onMenuBar(now)) {
            // Chosen while still hidden, it is the window's choice but not yet the keyboard's.
            if (now->isVisible() && !now->hasFocus() && window->isActiveWindow())
                now->setFocus(Qt::OtherFocusReason);
            return;
        }
        // Elsewhere on purpose: an overlay or a page of the window that is not this one.
        if (now && now != window && !m_screen->isAncestorOf(now) && now->isVisible())
            return;
        QWidget *target =
            body->isAncestorOf(m_lastWork) && takesFocus(m_lastWork, window) ? m_lastWork.data() : nullptr;
        for (QWidget *w = body->nextInFocusChain(); !target && w && w != body && w != window;
             w = w->nextInFocusChain())
            if (body->isAncestorOf(w) && takesFocus(w, window))
                target = w;
        if (target)
            target->setFocus(Qt::OtherFocusReason);
    }

    QPointer<QWidget> body;

private:
    MySceneState *m_screen;
    QPointer<QWidget> m_lastWork;
};

} // namespace

namespace {

void printLine(const QString &line)
{
    qDebug().noquote() << line;
}

const char *hookName(MySceneState::Hook hook)
{
    switch (hook) {
    case MySceneState::Hook::initState:
        return "onInitState";
    case MySceneState::Hook::dispose:
        return "onDispose";
    case MySceneState::Hook::resumed:
        return "onResumed";
    case MySceneState::Hook::paused:
        return "onPaused";
    case MySceneState::Hook::hidden:
        return "onHidden";
    }
    return "";
}

} // namespace

MySceneState::MySceneState(QWidget *parent) : QWidget(parent)
{
    m_frame = new QVBoxLayout(this);
    m_frame->setContentsMargins(0, 0, 0, 0);
    m_frame->setSpacing(0);
}

MySceneState::~MySceneState()
{
    // Normally the navigator ended the screen already; this only lets go of what is shared.
    m_host.end();
    disconnect(m_lifecycle);
    if (m_navigator)
        m_navigator->routeObserver().unsubscribe(this);
}

AppNavigator *MySceneState::navigator() const
{
    return m_navigator;
}

QString MySceneState::stateClassName() const
{
    QString name = QString::fromLatin1(metaObject()->className());
    const qsizetype colons = name.lastIndexOf(QLatin1String("::"));
    return colons < 0 ? name : name.mid(colons + 2);
}

QString MySceneState::sceneClassName() const
{
    QString name = stateClassName();
    if (name.endsWith(QLatin1String("State")))
        name.chop(5);
    return name;
}

// ---- life ----

void MySceneState::start(std::unique_ptr<MyScene> scene, AppNavigator *navigator)
{
    m_scene = std::move(scene);
    m_navigator = navigator;
    // The console lines name the screen by its meta-object.
    if (metaObject() == &MySceneState::staticMetaObject)
        qWarning("a screen state without Q_OBJECT prints the base class name");
    m_lifecycle = connect(&AppLifecycle::instance(), &AppLifecycle::stateChanged, this,
                          [this](AppLifecycleState state) { didChangeAppLifecycleState(state); });
    navigator->setCloseGuard(this);
    m_started = true;
    DataHome::selectSceneId = sceneId();
    runHook(Hook::initState);
    navigator->routeObserver().subscribe(this, this);
    auto *keeper = new FocusKeeper(this);
    runGuarded("build", [this] { build(); });
    keeper->body = m_body;
    keeper->settle();
    // Again once the body laid out now has been shown.
    QMetaObject::invokeMethod(keeper, &FocusKeeper::settle, Qt::QueuedConnection);
}

void MySceneState::end()
{
    if (!m_started || m_ended)
        return;
    m_ended = true;
    m_host.timers().stopAll();
    runHook(Hook::dispose);
    disconnect(m_lifecycle);
    if (m_navigator)
        m_navigator->routeObserver().unsubscribe(this);
    // Parts of the screen (child hosts) and every callback bound to it end here; a request
    // that was waiting must not leave the overlay up.
    m_host.end();
}

bool MySceneState::ownHookLineFirst(Hook hook) const
{
    return hook == Hook::paused || hook == Hook::dispose;
}

void MySceneState::runHook(Hook hook)
{
    const char *name = hookName(hook);
    const QString base = QStringLiteral("MyScene - state: ") + QLatin1String(name);
    const QString own = sceneClassName() + QStringLiteral(" - state: ") + QLatin1String(name);
    const bool ownFirst = ownHookLineFirst(hook);
    printLine(ownFirst ? own : base);
    printLine(ownFirst ? base : own);
    runGuarded(name, [this, hook] {
        switch (hook) {
        case Hook::initState:
            onInitState();
            break;
        case Hook::dispose:
            onDispose();
            break;
        case Hook::resumed:
            onResumed();
            break;
        case Hook::paused:
            onPaused();
            break;
        case Hook::hidden:
            onHidden();
            break;
        }
    });
}

void MySceneState::didPush()
{
    printLine(QStringLiteral("======didPush===== ") + stateClassName());
}

void MySceneState::didPushNext()
{
    // Only what the screen's onPaused stops: its guard and step timers run on.
    runHook(Hook::paused);
}

void MySceneState::didPopNext()
{
    printLine(QStringLiteral("======didPopNext===== ") + stateClassName());
    DataHome::selectSceneId = sceneId();
    runHook(Hook::resumed);
    settleFocus();
}

void MySceneState::settleFocus()
{
    if (FocusKeeper *keeper = FocusKeeper::of(this))
        keeper->settle();
}

void MySceneState::didChangeAppLifecycleState(AppLifecycleState state)
{
    printLine(QStringLiteral("MySceneState didChangeAppLifecycleState: state = ") +
              appLifecycleStateText(state));
    switch (state) {
    case AppLifecycleState::resumed:
        runHook(Hook::resumed);
        break;
    case AppLifecycleState::hidden:
        runHook(Hook::hidden);
        break;
    case AppLifecycleState::paused:
        runHook(Hook::paused);
        break;
    case AppLifecycleState::inactive:
    case AppLifecycleState::detached:
        break;
    }
}

// ---- page frame ----

QWidget *MySceneState::buildBody()
{
    return nullptr;
}

void MySceneState::build()
{
    if (menuList.isEmpty())
        menuList = getMainMenuItems();
    m_menuBar = hasMenuBar() ? buildMenu() : nullptr;
    if (m_menuBar)
        m_frame->addWidget(m_menuBar);
    m_body = buildBody();
    if (m_body)
        m_frame->addWidget(m_body, 1);
}

// Later, not now: the old body may hold the button whose click is running this.
static void retire(QWidget *widget)
{
    if (!widget)
        return;
    widget->hide();
    widget->deleteLater();
}

void MySceneState::rebuild()
{
    retire(m_menuBar);
    retire(m_body);
    build();
    if (FocusKeeper *keeper = FocusKeeper::of(this))
        keeper->body = m_body;
}

QWidget *MySceneState::buildMenu()
{
    if (!DataHome::isSignedIn || !hasMenuBar())
        return nullptr;
    auto *bar = new MenuBarWidget(menuList, sceneId(), this);
    connect(bar, &MenuBarWidget::menuSelected, this,
            [this](const MenuItem &item) { runGuarded("menu", [&] { onMenuSelected(item); }); });
    return bar;
}

void MySceneState::refreshMenu()
{
    menuList = getMainMenuItems();
    QWidget *bar = buildMenu();
    retire(m_menuBar);
    m_menuBar = bar;
    if (bar)
        m_frame->insertWidget(0, bar);
}

// ---- menu and navigation ----

QList<MenuItem> MySceneState::getMainMenuItems() const
{
    return menuItemsFor(m_host.signedInState().ownBranchSwitches());
}

void MySceneState::onMenuSelected(const MenuItem &item)
{
    const SignedIn &member = m_host.signedInState();
    // The menu replaces the whole page stack: every screen that keeps a registration left
    // unknown (the board, the customer's call history) goes with it.
    const MenuChoice choice =
        decideMenuChoice(item.sceneId, HeldPayments::heldByEditor(),
                         member.rights().value_or(StaffRights{}), member.callableBranchExists(),
                         UnknownRegistrations::names(UnknownRegistrations::keptByLiveScreens()));
    switch (choice.action) {
    case MenuChoice::Action::alert:
        m_host.alert(choice.alertText);
        break;
    case MenuChoice::Action::ask:
        m_host.askYesNo(choice.alertText, {this, [this, id = item.sceneId] {
                                               UnknownRegistrations::leftByEveryScreen();
                                               replaceAll(id);
                                           }});
        break;
    case MenuChoice::Action::navigate:
        replaceAll(item.sceneId);
        break;
    case MenuChoice::Action::nothing:
        break;
    }
}

void MySceneState::replaceAll(SceneId id)
{
    if (!m_navigator || id == SceneId::none)
        return;
    SceneArguments arguments;
    if (id == SceneId::manCustomer) {
        arguments.idbranch = 0;
        arguments.telno = QString();
    }
    // The chosen screen replaces the whole page stack: screens left below would keep
    // their timers running unseen.
    m_navigator->replaceAllNamed(routeNameFor(id), arguments);
}

void MySceneState::goTo(SceneId id, const SceneArguments &arguments)
{
    if (m_navigator && id != SceneId::none)
        m_navigator->pushNamed(routeNameFor(id), arguments);
}

void MySceneState::goTo(SceneId id, const SceneArguments &arguments, Callback<int> onResult)
{
    if (!m_navigator || id == SceneId::none)
        return;
    auto answer = m_host.whileAlive(std::move(onResult));
    m_navigator->pushNamed(routeNameFor(id), arguments,
                           [answer = std::move(answer)](const QVariant &result) {
                               bool ok = false;
                               const int value = result.toInt(&ok);
                               if (answer)
                                   answer(result.isValid() && ok ? value : -1);
                           });
}

bool MySceneState::windowCloseGuard(CloseLeaving left)
{
    if (DataHome::gatewayRequestsInFlight() > 0) {
        m_host.alert(gatewayInFlightText());
        return false;
    }
    // A write ended unanswered may be stored or not, and nothing would look it up after the
    // restart: a call entered again sends a second driver. The wait also stands over work
    // that is no server request (a hand-over to a dispatch program, a download). A read
    // under it that tells no write's outcome keeps nothing: closed, it is only not read.
    if (outcomeRequestsInFlight() > 0 || WaitOverlay::heldForWork(window())) {
        m_host.alert(waitInFlightText());
        return false;
    }
    // The call an editor's payment is for lives only in that editor.
    if (HeldPayments::heldByEditor()) {
        m_host.alert(pendingCardPaymentText());
        return false;
    }
    const auto closeLeaving = [this](CloseLeaving now) {
        return Callback<>(this, [this, now] {
            if (m_navigator)
                m_navigator->closeWindowLeaving(now);
        });
    };
    if (const QStringList unknown = UnknownRegistrations::allNames(); !unknown.isEmpty()) {
        // Kept in memory only, they would be gone after the close: refused as the held
        // payments are, never promised to the next sign-in.
        if (!UnknownRegistrations::writeAll()) {
            m_host.alert(unknownRegistrationsNotJournaledText(unknown));
            return false;
        }
        if (!left.unknownRegistrations) {
            m_host.askYesNo(closeWithUnknownRegistrationsText(unknown),
                            closeLeaving({.unknownRegistrations = true, .heldPayments = left.heldPayments}));
            return false;
        }
    }
    if (!DataHome::hasPendingCardPayment())
        return true;
    // The other holds come back at the next sign-in, provided the journal has them.
    if (!HeldPayments::writeAll()) {
        m_host.alert(heldPaymentsNotJournaledText());
        return false;
    }
    if (left.heldPayments)
        return true;
    m_host.askYesNo(closeWithHeldPaymentsText(),
                    closeLeaving({.unknownRegistrations = left.unknownRegistrations, .heldPayments = true}));
    return false;
}

} // namespace tavlin
