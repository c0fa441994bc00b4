#include "app/my_app.h"

#include "app/app_navigator.h"
#include "app/app_style.h"
#include "app/keyboard_habits.h"
#include "common/public.h"
#include "core/home/app_lifecycle.h"
#include "core/screen_base/slot_guard.h"
#include "app/screen_base/scene_common.h"
#include "app/screen_registry.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLibraryInfo>
#include <QTranslator>

#include <utility>

namespace tavlin {

std::unique_ptr<MyScene> makeScene(const QString &name, const SceneArguments &arguments)
{
    const ScreenRow *route = &resolveRoute(name, arguments);
    ScreenFactory factory = screenFactoryFor(*route);
    // A screen not in this build opens the home screen, as an unknown name does.
    if (!factory) {
        route = &resolveRoute(QStringLiteral("/"));
        factory = screenFactoryFor(*route);
    }
    Q_ASSERT_X(factory, "makeScene", "installScreens() was not called");
    return factory(route->sceneId, arguments);
}

MyApp::MyApp(QWidget *parent) : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("타블린"));
    setMinimumSize(1024, 480);
    resize(1280, 760);

    connect(qApp, &QGuiApplication::applicationStateChanged, this, [](Qt::ApplicationState state) {
        AppLifecycle::instance().setState(appLifecycleStateFromQt(state));
    });

    m_navigator = new AppNavigator(&makeScene, routeObserver(), this);
    setCentralWidget(m_navigator);
    m_navigator->pushNamed(QStringLiteral("/"));
}

// The pages end while the window is whole: a page that ends lets go of its held payments,
// and the pages still open redraw what they show of them, which widgets the window is
// already tearing down would not bear.
MyApp::~MyApp()
{
    delete std::exchange(m_navigator, nullptr);
}

void MyApp::closeEvent(QCloseEvent *event)
{
    bool mayClose = true;
    runGuarded("window close", [&] { mayClose = m_navigator->mayCloseWindow(); });
    if (mayClose)
        event->accept();
    else
        event->ignore();
}

void applyAppTheme(QApplication &app)
{
    // Fixed text sizes in pixels: the system's text-size setting does not scale the app.
    QFont font = app.font();
    font.setPixelSize(14);
    app.setFont(font);

    applyAppStyle(app);
    installKeyboardHabits(app);

    // Korean first; English where the system asks for it.
    if (QLocale::system().language() != QLocale::English) {
        auto *translator = new QTranslator(&app);
        if (translator->load(QStringLiteral("qtbase_ko"),
                             QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            QCoreApplication::installTranslator(translator);
    }
}

} // namespace tavlin
