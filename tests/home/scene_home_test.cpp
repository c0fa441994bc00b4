/*
 * Drives the app's window through signing in, the keyboard's road through the sign-in box and an
 * update, against a demo server. A test that needs another reply sets it on the server and opens
 * home again so that it is fetched. Widgets are found by object name, and waitFor() stands before
 * checks whose result arrives later through the event loop. The services that would start an
 * installer and end the process are replaced before the window is built and cleared after it is
 * gone.
 */
#include "app/screen_base/alert_dialog.h"
#include "app/app_navigator.h"
#include "app/app_style.h"
#include "app/menu_bar.h"
#include "app/my_app.h"
#include "core/home/data_home.h"
#include "core/home/self_update.h"
#include "scenes/home/scene_home.h"
#include "home/home_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace tavlin {
namespace {

using standin::Reply;
using standin::Request;
using testing::waitFor;


// The home screen in the app's window against the demo office: what a dispatcher sees
// before and after signing in, and the update road. TAVLIN_SCREENSHOT_DIR keeps pictures.
class HomeSceneTest : public HomeFixture
{
protected:
    void SetUp() override
    {
        HomeFixture::SetUp();
        // Both replacements only record, so accepting an update starts no program and leaves the
        // test process running. They capture this fixture and must not outlive it.
        HomeSceneState::setServicesForTesting([this](HomeServices &s) {
            s.launch = [this](const QString &path) { m_launched << path; return QString(); };
            s.endProcess = [this] { ++m_ended; };
        });
        qApp->setStyleSheet(appStyleSheet()); // judged in the app's own look
        m_app = std::make_unique<MyApp>();
        m_app->resize(1280, 760);
        m_app->show();
    }
    void TearDown() override
    {
        // The window goes first, while the services and the server it may still use exist; the
        // services are cleared next because they point into this fixture, and the base goes last.
        m_app.reset();
        qApp->setStyleSheet(QString());
        HomeSceneState::setServicesForTesting({});
        HomeFixture::TearDown();
    }

    HomeSceneState *home() const { return qobject_cast<HomeSceneState *>(m_app->navigator()->top()); }
    // Searches the screen on top at the moment of the call, so a pointer kept across
    // replaceAllNamed() may belong to a screen that is gone. Home must be on top, as home() is
    // null otherwise.
    template <class W> W *find(const char *name) const { return home()->findChild<W *>(QString::fromLatin1(name)); }
    AlertDialog *openDialog() const
    {
        // Dialogs that exist but are hidden are passed over, so null means none is showing and
        // waitFor() can poll this.
        for (auto *d : m_app->findChildren<AlertDialog *>())
            if (d->isVisible())
                return d;
        return nullptr;
    }
    void shoot(const char *name)
    {
        const QString dir = qEnvironmentVariable("TAVLIN_SCREENSHOT_DIR");
        testing::settle(50); // layouts and repaints
        if (!dir.isEmpty())
            m_app->grab().save(QDir(dir).filePath(QString::fromLatin1(name)));
    }
    // Every visible label and button shows its whole text and lies inside the window.
    void expectNothingCutOff() const
    {
        testing::settle(50); // layouts
        for (QWidget *w : home()->findChildren<QWidget *>()) {
            if (!w->isVisible() || !(qobject_cast<QLabel *>(w) || qobject_cast<QAbstractButton *>(w)))
                continue;
            EXPECT_GE(w->width(), w->sizeHint().width()) << w->objectName().toStdString();
            // A widget's own position is relative to its parent, so it is mapped to the window
            // first: in a 1280 wide window, a 200 wide button at x 1100 would end at 1300 and
            // fail.
            const QRect inWindow(w->mapTo(m_app.get(), QPoint(0, 0)), w->size());
            EXPECT_TRUE(m_app->rect().contains(inWindow)) << w->objectName().toStdString();
        }
    }

    QStringList m_launched;
    int m_ended = 0;
    std::unique_ptr<MyApp> m_app;
};

TEST_F(HomeSceneTest, DispatcherSignsInWithTheDemoCredentials)
{
    m_server.onPath("/notice.txt", [](const Request &) {
        return Reply::make(200, "타블린 데모 서버입니다.\n오늘 22시부터 30분간 점검이 있습니다.", "text/plain; charset=UTF-8");
    });
    m_app->navigator()->replaceAllNamed(QStringLiteral("/")); // with this notice
    ASSERT_TRUE(waitFor([&] { return find<QWidget>("homeSignInBox")->isVisible() && !find<QPlainTextEdit>("noticeText")->toPlainText().isEmpty(); }));
    EXPECT_EQ(find<QLabel>("homeVersionLine")->text(), QStringLiteral("버전 %1을 사용 중입니다.").arg(home()->controller()->verLocal()));
    EXPECT_FALSE(find<QPushButton>("suggestionButton")->isEnabled());
    EXPECT_FALSE(find<QPushButton>("installButton")->isVisible());
    // geometry() is relative to the parent, so this comparison means something only while the box
    // and the panel share one.
    EXPECT_LT(find<QWidget>("homeSignInBox")->geometry().bottom(), find<QWidget>("homeLowerPanel")->geometry().top());
    expectNothingCutOff();
    shoot("home-before-signin.png");

    find<QLineEdit>("loginIdField")->setText(QStringLiteral(" demo "));
    find<QLineEdit>("homePasswordField")->setText(QStringLiteral("tavlin-demo"));
    find<QCheckBox>("saveLoginIdBox")->setChecked(true);
    // The focus is put inside the box on purpose: hiding the box then has to move it, which is
    // checked below.
    find<QLineEdit>("homePasswordField")->setFocus();
    emit find<QLineEdit>("homePasswordField")->returnPressed();
    ASSERT_TRUE(waitFor([&] { return DataHome::isSignedIn.value(); }));
    // The box goes with the keyboard in it: the keyboard is on the screen's first button.
    testing::settle(100);
    EXPECT_EQ(m_app->focusWidget(), find<QPushButton>("suggestionButton"));
    EXPECT_EQ(m_app->windowTitle(), QStringLiteral("타블린-타블린 본사"));
    EXPECT_NE(home()->findChild<MenuBarWidget *>(), nullptr) << "menu shown";
    EXPECT_FALSE(find<QWidget>("homeSignInBox")->isVisible());
    EXPECT_TRUE(find<QPushButton>("suggestionButton")->isEnabled());
    // The id was typed with a space on either side and the save box ticked: it is kept without the
    // spaces.
    EXPECT_EQ(DataHome::readLoginId(), QStringLiteral("demo"));
    expectNothingCutOff();
    shoot("home-after-signin.png");

    // Home again from the menu: no sign-in box, the version checked again.
    const int checks = requestsTo("/dn/tavlin_ver.txt");
    m_app->navigator()->replaceAllNamed(QStringLiteral("/"));
    // The rise in the count shows that the new screen asked the server; versionChecked() then
    // shows that the check is through.
    ASSERT_TRUE(waitFor([&] { return requestsTo("/dn/tavlin_ver.txt") > checks && home()->controller()->versionChecked(); }));
    EXPECT_FALSE(find<QWidget>("homeSignInBox")->isVisible());
    EXPECT_TRUE(find<QPushButton>("suggestionButton")->isEnabled());
}

TEST_F(HomeSceneTest, EnterAndTheLoginButtonLeadThroughTheBox)
{
    ASSERT_TRUE(waitFor([&] { return find<QWidget>("homeSignInBox")->isVisible(); }));
    auto *id = find<QLineEdit>("loginIdField");
    auto *pwd = find<QLineEdit>("homePasswordField");
    EXPECT_EQ(pwd->echoMode(), QLineEdit::Password);
    EXPECT_EQ(m_app->focusWidget(), id) << "the box appears ready for the id";
    // Tab: id, password, 로그인, then the two boxes.
    const QList<QWidget *> road{id, pwd, find<QPushButton>("homeLoginButton"), find<QCheckBox>("saveLoginIdBox"),
                                find<QCheckBox>("savePasswordBox")};
    // Five widgets make four neighbouring pairs. nextInFocusChain() gives the immediate neighbour,
    // so any widget slipped in between fails here.
    for (int i = 0; i + 1 < road.size(); ++i)
        EXPECT_EQ(road[i]->nextInFocusChain(), road[i + 1]) << i;
    id->setFocus();
    id->setText(QStringLiteral("   "));
    emit id->returnPressed();
    EXPECT_EQ(m_app->focusWidget(), id) << "a blank id keeps the focus";
    id->setText(QStringLiteral("demo"));
    emit id->returnPressed();
    EXPECT_EQ(m_app->focusWidget(), pwd);

    id->setFocus();
    pwd->setText(QStringLiteral("  "));
    emit pwd->returnPressed();
    EXPECT_EQ(m_app->focusWidget(), pwd) << "a blank password only takes the focus";
    testing::settle(100);
    EXPECT_EQ(openDialog(), nullptr);

    // Id and password are now both blank, and the message must be the one about the id.
    id->clear();
    find<QPushButton>("homeLoginButton")->click();
    ASSERT_TRUE(waitFor([&] { return openDialog() != nullptr; }));
    EXPECT_EQ(openDialog()->findChild<QLabel *>(QStringLiteral("alertMessage"))->text(), QStringLiteral("로그인 ID를 입력하세요"));
    // Moves the focus off the id, so that finding it there afterwards is the work of closing the
    // dialog.
    pwd->setFocus();
    openDialog()->confirmButton()->click();
    ASSERT_TRUE(waitFor([&] { return m_app->focusWidget() == id; }));
    const auto requests = m_server.requests();
    EXPECT_TRUE(std::none_of(requests.begin(), requests.end(), [](const Request &r) { return r.command == "SIGNIN"; }));
}

TEST_F(HomeSceneTest, ANewerVersionIsDownloadedCheckedAndStarted)
{
    // Above the local build whatever that is: build 12 gives 1012, while a missing or unreadable
    // number counts as 0 and gives 1000.
    const int newer = parseBuildNumber(localBuildNumber().value_or(QString())).value_or(0) + 1000;
    m_server.onPath("/dn/tavlin_ver.txt", [newer](const Request &) { return Reply::make(200, std::to_string(newer), "text/plain"); });
    m_app->navigator()->replaceAllNamed(QStringLiteral("/")); // with this version
    ASSERT_TRUE(waitFor([&] { return openDialog() != nullptr; }));
    EXPECT_TRUE(find<QLabel>("homeVersionLine")->text().startsWith(QStringLiteral("버전 %1을 설치하여 사용하세요.").arg(newer)));
    EXPECT_EQ(find<QPushButton>("downloadButton")->text(), QStringLiteral("버전 %1 다운로드").arg(newer));
    shoot("home-update-question.png");

    // The download button first; then "네" starts that very file.
    find<QPushButton>("downloadButton")->click();
    ASSERT_TRUE(waitFor([&] { return find<QPushButton>("installButton")->isVisible(); }));
    EXPECT_FALSE(find<QPushButton>("downloadButton")->isEnabled());
    EXPECT_EQ(find<QPushButton>("installButton")->text(), QStringLiteral("버전 %1 설치").arg(newer));
    shoot("home-update-downloaded.png");
    openDialog()->confirmButton()->click();
    ASSERT_TRUE(waitFor([&] { return m_ended > 0; }));
    // By the time the process is told to end, the installer must have been launched, and just
    // once.
    ASSERT_EQ(m_launched.size(), 1);
    EXPECT_EQ(m_launched.front(), home()->controller()->setupFilePath());
    // One request in all: confirming used the file already downloaded instead of fetching it
    // again.
    EXPECT_EQ(requestsTo("/dn/tavlinsetup.exe"), 1);
    QDir(QFileInfo(m_launched.front()).absolutePath()).removeRecursively();
}

} // namespace
} // namespace tavlin
