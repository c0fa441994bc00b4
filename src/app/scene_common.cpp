/*
 * Gives screens their shared life: start() ties a screen to the app lifecycle, the close guard and
 * route changes, then builds a menu row over a body, and end() cuts the subscriptions again. Route
 * and lifecycle events become overridable hooks, while menu clicks and the goTo helpers become
 * named routes for the navigator. DataHome is shared state: sign-in decides whether there is a
 * menu, and selectSceneId is set when a screen starts or is uncovered. Callbacks are dropped once
 * the screen is no longer alive, and holds on the wait overlay are counted so that ending gives
 * them back.
 */
#include "app/scene_common.h"

#include "app/alert_dialog.h"
#include "app/app_navigator.h"
#include "app/menu_bar.h"
#include "app/wait_overlay.h"
#include "core/data_home.h"
#include "core/route_table.h"
#include "core/slot_guard.h"

#include <QDebug>
#include <QVBoxLayout>

namespace tavlin {

namespace {

void printLine(const QString &line)
{
    qDebug().noquote() << line;
}

void printBaseHook(const char *hook)
{
    printLine(QStringLiteral("MyScene - state: ") + QLatin1String(hook));
}

} // namespace

MySceneState::MySceneState(QWidget *parent) : QWidget(parent)
{
    m_frame = new QVBoxLayout(this);
    m_frame->setContentsMargins(0, 0, 0, 0);
    m_frame->setSpacing(0);
}

// onDispose() is not run from here: during destruction a virtual call no longer reaches a
// subclass's override, so end() has to come first for that hook.
MySceneState::~MySceneState()
{
    // Normally the navigator ended the screen already; this only lets go of what is shared.
    releaseProgress();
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
    // metaObject() is virtual, so this names the most derived class that carries Q_OBJECT. For
    // "tavlin::HomeState" the last "::" is at 6 and mid(8) gives "HomeState"; a name without a
    // namespace is returned whole.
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

// Callbacks that outlive a request or a dialog act only while the screen is alive.
template <class Callback> auto MySceneState::whileAlive(Callback callback) const
{
    // QPointer turns null when the widget is destroyed, so a late call finds either no screen or
    // one that reports itself not alive, and does nothing.
    QPointer<const MySceneState> self(this);
    return [self, callback = std::move(callback)](auto &&...args) {
        if (self && self->isAlive())
            callback(std::forward<decltype(args)>(args)...);
    };
}

template <class Signature>
std::function<Signature> MySceneState::optionalWhileAlive(std::function<Signature> callback) const
{
    // An empty function must stay empty: wrapped, it would test as set, and AlertDialog, which
    // checks its callbacks before calling them, would end up calling an empty std::function, which
    // throws.
    if (!callback)
        return {};
    return whileAlive(std::move(callback));
}

// ---- life ----

void MySceneState::start(std::unique_ptr<MyScene> scene, AppNavigator *navigator)
{
    m_scene = std::move(scene);
    m_navigator = navigator;
    // The connection is kept so that end() can cut it while the widget still exists; lifecycle
    // changes then no longer reach the hooks.
    m_lifecycle = connect(&AppLifecycle::instance(), &AppLifecycle::stateChanged, this,
                          [this](AppLifecycleState state) { didChangeAppLifecycleState(state); });
    navigator->setCloseGuard(this);
    m_started = true;
    DataHome::selectSceneId = sceneId();
    // The order matters to subclasses: onInitState() runs before the menu and body exist, so it
    // can prepare what buildBody() reads but must not touch those widgets.
    runGuarded("onInitState", [this] { onInitState(); });
    navigator->routeObserver().subscribe(this, this);
    runGuarded("build", [this] { build(); });
}

void MySceneState::end()
{
    if (!m_started || m_ended)
        return;
    // Marked first, so an end() reached again from onDispose() returns at once and the hook runs
    // only once.
    m_ended = true;
    runGuarded("onDispose", [this] { onDispose(); });
    disconnect(m_lifecycle);
    if (m_navigator)
        m_navigator->routeObserver().unsubscribe(this);
    // A request that was waiting when the screen ended must not leave the overlay up.
    releaseProgress();
}

void MySceneState::onInitState()
{
    printBaseHook("onInitState");
}
void MySceneState::onDispose()
{
    printBaseHook("onDispose");
}
void MySceneState::onResumed()
{
    printBaseHook("onResumed");
}
void MySceneState::onPaused()
{
    printBaseHook("onPaused");
}
void MySceneState::onHidden()
{
    printBaseHook("onHidden");
}

void MySceneState::printHook(const char *hook) const
{
    printLine(sceneClassName() + QStringLiteral(" - state: ") + QLatin1String(hook));
}

void MySceneState::didPush()
{
    printLine(QStringLiteral("======didPush===== ") + stateClassName());
}

void MySceneState::didPushNext()
{
    // onPaused() has two callers, a screen pushed on top and the app itself pausing. Both can
    // happen without an onResumed() between them, so an override must bear being run twice.
    runGuarded("onPaused", [this] { onPaused(); });
}

void MySceneState::didPopNext()
{
    printLine(QStringLiteral("======didPopNext===== ") + stateClassName());
    // The screen that was on top set this to its own id in its start(), so it is put back before
    // onResumed() runs.
    DataHome::selectSceneId = sceneId();
    runGuarded("onResumed", [this] { onResumed(); });
}

void MySceneState::didChangeAppLifecycleState(AppLifecycleState state)
{
    printLine(QStringLiteral("MySceneState didChangeAppLifecycleState: state = ") +
              appLifecycleStateText(state));
    // Covered screens get these changes as well as the one in front, as the connection lasts from
    // start() to end(); a hook that restarts work must allow for that.
    runGuarded("lifecycle hook", [&] {
        switch (state) {
        case AppLifecycleState::resumed:
            onResumed();
            break;
        case AppLifecycleState::hidden:
            onHidden();
            break;
        case AppLifecycleState::paused:
            onPaused();
            break;
        case AppLifecycleState::inactive:
        case AppLifecycleState::detached:
            break;
        }
    });
}

// ---- page frame ----

QWidget *MySceneState::buildBody()
{
    return nullptr;
}

void MySceneState::build()
{
    // A list already filled, by onInitState() or an earlier build, is kept; refreshMenu() is the
    // way to compute it anew.
    if (menuList.isEmpty())
        menuList = getMainMenuItems();
    m_menuBar = buildMenu();
    if (m_menuBar)
        m_frame->addWidget(m_menuBar);
    m_body = buildBody();
    if (m_body)
        m_frame->addWidget(m_body, 1);
}

void MySceneState::rebuild()
{
    // Deleting a widget also takes it out of m_frame, and build() sets both pointers again, to
    // null where nothing is built.
    delete m_menuBar;
    delete m_body;
    build();
}

QWidget *MySceneState::buildMenu()
{
    if (!DataHome::isSignedIn)
        return nullptr;
    auto *bar = new MenuBarWidget(menuList, sceneId(), this);
    connect(bar, &MenuBarWidget::menuSelected, this,
            [this](const MenuItem &item) { runGuarded("menu", [&] { onMenuSelected(item); }); });
    return bar;
}

void MySceneState::refreshMenu()
{
    menuList = getMainMenuItems();
    // Null when signed out, and then the old row just disappears. Otherwise the new bar goes in at
    // index 0, since addWidget() would put it below the body.
    QWidget *bar = buildMenu();
    if (m_menuBar)
        delete m_menuBar;
    m_menuBar = bar;
    if (bar)
        m_frame->insertWidget(0, bar);
}

// ---- menu and navigation ----

QList<MenuItem> MySceneState::getMainMenuItems() const
{
    return menuItemsFor(signedInOwnBranchSwitches());
}

void MySceneState::onMenuSelected(const MenuItem &item)
{
    const MenuChoice choice = decideMenuChoice(item.sceneId, DataHome::pendingCardPaymentResultId,
                                               signedInRights(), signedInCallableBranchExists());
    switch (choice.action) {
    case MenuChoice::Action::alert:
        showAlertDialog(choice.alertText);
        break;
    case MenuChoice::Action::navigate:
        replaceAllWithScene(item.sceneId);
        break;
    case MenuChoice::Action::nothing:
        break;
    }
}

void MySceneState::replaceAllWithScene(SceneId id)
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

void MySceneState::pushRoute(const QString &name, const SceneArguments &arguments)
{
    if (m_navigator)
        m_navigator->pushNamed(name, arguments);
}

void MySceneState::goToHomeScene()
{
    pushRoute(QStringLiteral("/"));
}
void MySceneState::goToDrCallListScene()
{
    pushRoute(QStringLiteral("/DrCallList"));
}
void MySceneState::goToAutoExportScene()
{
    pushRoute(QStringLiteral("/AutoExport"));
}
void MySceneState::goToCallPortConfScene()
{
    pushRoute(QStringLiteral("/ManCallPortConf"));
}
void MySceneState::goToManBranchConfScene()
{
    pushRoute(QStringLiteral("/ManBranchConf"));
}
void MySceneState::goToManFcmScene()
{
    pushRoute(QStringLiteral("/ManFcm"));
}
void MySceneState::goToManNoticeScene()
{
    pushRoute(QStringLiteral("/ManNotice"));
}
void MySceneState::goToManMileageScene()
{
    pushRoute(QStringLiteral("/ManMileage"));
}
void MySceneState::goToManReferralScene()
{
    pushRoute(QStringLiteral("/ManReferral"));
}
void MySceneState::goToManStaffScene()
{
    pushRoute(QStringLiteral("/ManStaff"));
}
void MySceneState::goToMyInfoScene()
{
    pushRoute(QStringLiteral("/MyInfo"));
}
void MySceneState::goToManDriverScene()
{
    pushRoute(QStringLiteral("/ManDriver"));
}
void MySceneState::goToSuggestionScene()
{
    pushRoute(QStringLiteral("/Suggestion"));
}
void MySceneState::goToManAppServiceScene()
{
    pushRoute(QStringLiteral("/ManAppService"));
}

void MySceneState::goToManCustomerScene(int idbranch, const QString &telno)
{
    SceneArguments arguments;
    arguments.idbranch = idbranch;
    arguments.telno = telno;
    pushRoute(QStringLiteral("/ManCustomer"), arguments);
}

void MySceneState::goToCustomerCallScene(int idbranch, int idcustomer, const QString &telno)
{
    SceneArguments arguments;
    arguments.idbranch = idbranch;
    arguments.idcustomer = idcustomer;
    arguments.telno = telno;
    pushRoute(QStringLiteral("/CustomerCall"), arguments);
}

void MySceneState::goToCustomerPaymentScene(int idcustomer, int idbranch, const QString &telno,
                                            int idpaymentresult)
{
    SceneArguments arguments;
    arguments.idcustomer = idcustomer;
    arguments.idbranch = idbranch;
    arguments.telno = telno;
    arguments.idpaymentresult = idpaymentresult;
    pushRoute(QStringLiteral("/CustomerPayment"), arguments);
}

void MySceneState::goToCustomerMileageScene(int idcustomer, std::function<void(int)> onResult)
{
    if (!m_navigator)
        return;
    SceneArguments arguments;
    arguments.idcustomer = idcustomer;
    m_navigator->pushNamed(QStringLiteral("/CustomerMileage"), arguments,
                           whileAlive([onResult = std::move(onResult)](const QVariant &result) {
                               // An invalid or non-numeric result is told as -1. A balance of 1500
                               // arrives as 1500, and a real 0 stays 0, because ok decides and not
                               // the number.
                               bool ok = false;
                               const int balance = result.toInt(&ok);
                               if (onResult)
                                   onResult(result.isValid() && ok ? balance : -1);
                           }));
}

// ---- dialogs ----

void MySceneState::showProgress()
{
    if (!m_waitOverlay)
        m_waitOverlay = WaitOverlay::of(window());
    ++m_progressHeld;
    m_waitOverlay->acquire();
}

void MySceneState::hideProgress()
{
    // An unmatched hide is ignored, so it cannot release a hold this screen does not have. After
    // two shows and one hide, one hold remains for end() to give back.
    if (m_progressHeld == 0)
        return;
    --m_progressHeld;
    if (m_waitOverlay)
        m_waitOverlay->release();
}

void MySceneState::releaseProgress()
{
    // This ends even if the overlay is gone, since hideProgress() lowers the count before it looks
    // at the overlay.
    while (m_progressHeld > 0)
        hideProgress();
}

QPointer<AlertDialog> MySceneState::showAlertDialog(const QString &message,
                                                    std::function<void(bool)> onClosed)
{
    return openDialog(true, message, {}, {}, std::move(onClosed));
}

QPointer<AlertDialog> MySceneState::showAlertDialogYesOrNo(const QString &message,
                                                           std::function<void()> funcNo,
                                                           std::function<void()> funcYes,
                                                           std::function<void(bool)> onClosed)
{
    return openDialog(false, message, std::move(funcNo), std::move(funcYes), std::move(onClosed));
}

QPointer<AlertDialog> MySceneState::openDialog(bool alert, const QString &message,
                                               std::function<void()> funcNo,
                                               std::function<void()> funcYes,
                                               std::function<void(bool)> onClosed)
{
    // The dialog belongs to the window, so it stays readable when this screen ends;
    // its answers then go nowhere.
    auto *dialog = new AlertDialog(alert ? AlertDialog::Kind::alert : AlertDialog::Kind::question,
                                   message, window(), optionalWhileAlive(std::move(funcNo)),
                                   optionalWhileAlive(std::move(funcYes)),
                                   optionalWhileAlive(std::move(onClosed)));
    // open() returns at once, so code after a show call runs before the user answers; the answer
    // comes through the callbacks. The dialog deletes itself on close, hence the QPointer.
    dialog->open();
    return dialog;
}

bool MySceneState::windowCloseGuard()
{
    // Requests still under way block closing whatever the pending payment id is. Either refusal
    // opens its alert without waiting for it and returns false at once.
    if (DataHome::gatewayRequestsInFlight() > 0) {
        showAlertDialog(gatewayInFlightText());
        return false;
    }
    if (windowMayClose(DataHome::pendingCardPaymentResultId))
        return true;
    showAlertDialog(pendingCardPaymentText());
    return false;
}

} // namespace tavlin
