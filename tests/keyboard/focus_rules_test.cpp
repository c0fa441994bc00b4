// Where the keyboard goes: a screen starts with it in its body, and it comes back to the work
// after a question, after a page above closes and when its widget goes away, never resting on
// the menu. A click on a menu pill leaves it where the work is.
#include "app/alert_dialog.h"
#include "app/app_navigator.h"
#include "app/menu_bar.h"
#include "app/scene_common.h"
#include "core/data_home.h"
#include "core/route_observer.h"
#include "qt_key_helpers.h"
#include "qt_test_helpers.h"
#include "screens_fixture.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace tavlin {
namespace {

using testing::waitFor;

// A screen with a field, a panel (field and button) that a question's "네" closes, and no
// focus of its own choosing.
class WorkSceneState final : public MySceneState
{
    Q_OBJECT

public:
    QLineEdit *first = nullptr;
    QWidget *panel = nullptr;
    QLineEdit *panelField = nullptr;
    QPushButton *confirm = nullptr;

protected:
    QWidget *buildBody() override
    {
        auto *body = new QWidget;
        auto *column = new QVBoxLayout(body);
        column->addWidget(new QLabel(QStringLiteral("작업")));
        first = new QLineEdit(body);
        column->addWidget(first);
        panel = new QWidget(body);
        auto *panelColumn = new QVBoxLayout(panel);
        panelField = new QLineEdit(panel);
        confirm = new QPushButton(QStringLiteral("등록"), panel);
        panelColumn->addWidget(panelField);
        panelColumn->addWidget(confirm);
        column->addWidget(panel);
        connect(confirm, &QPushButton::clicked, this, [this] {
            showAlertDialogYesOrNo(QStringLiteral("등록하시겠습니까?"), {}, {this, [this] { panel->hide(); }});
        });
        return body;
    }
};

class WorkScene final : public MyScene
{
public:
    using MyScene::MyScene;
    MySceneState *createState() const override { return new WorkSceneState; }
};

std::unique_ptr<MyScene> makeWorkScene(const QString &name, const SceneArguments &)
{
    return std::make_unique<WorkScene>(name == QLatin1String("/") ? SceneId::home : SceneId::manNotice);
}

QList<QPushButton *> pillsOf(MySceneState *screen)
{
    QList<QPushButton *> pills;
    for (auto *bar : screen->findChildren<MenuBarWidget *>())
        if (bar->isVisible())
            pills << bar->findChildren<QPushButton *>();
    return pills;
}

AlertDialog *openQuestion(QWidget *window)
{
    AlertDialog *found = nullptr;
    waitFor([&] {
        for (AlertDialog *d : window->findChildren<AlertDialog *>())
            if (d->isVisible())
                found = d;
        return found != nullptr;
    });
    return found;
}

class FocusRulesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DataHome::isSignedIn = true; // the menu bar shows
        m_nav.resize(1024, 480);
        m_nav.show();
        QApplication::setActiveWindow(&m_nav);
        ASSERT_TRUE(waitFor([&] { return m_nav.isActiveWindow(); }));
        m_work = static_cast<WorkSceneState *>(m_nav.pushNamed(QStringLiteral("/ManNotice")));
        ASSERT_TRUE(waitFor([&] { return m_work->first->isVisible(); }));
    }
    // Where the window gives the keyboard (offscreen, a closed dialog may leave no window active).
    QWidget *focus() const { return m_nav.focusWidget(); }

    RouteObserver m_observer;
    AppNavigator m_nav{&makeWorkScene, m_observer};
    WorkSceneState *m_work = nullptr;
};

TEST_F(FocusRulesTest, TheKeyboardComesBackToTheWorkNeverToTheMenu)
{
    EXPECT_EQ(focus(), m_work->first) << "a screen that chose no focus starts at its first field";

    // The panel closes under a question's "네": the keyboard goes to the work, not to "홈".
    m_work->panelField->setFocus();
    m_work->confirm->setFocus();
    testing::pressKey(m_work->confirm, Qt::Key_Space);
    QPointer<AlertDialog> question = openQuestion(&m_nav);
    ASSERT_TRUE(question);
    auto *yes = question->findChildren<QPushButton *>().value(1);
    ASSERT_TRUE(yes && yes->text() == QStringLiteral("네"));
    yes->click();
    ASSERT_TRUE(waitFor([&] { return !question || !question->isVisible(); }));
    ASSERT_TRUE(waitFor([&] { return focus() && !question; }));
    EXPECT_EQ(focus(), m_work->first);

    // The widget with the keyboard goes away with no dialog: the next pill does not keep it.
    QApplication::setActiveWindow(&m_nav);
    ASSERT_TRUE(waitFor([&] { return m_nav.isActiveWindow(); }));
    m_work->panel->show();
    m_work->confirm->setFocus();
    m_work->panel->hide();
    ASSERT_TRUE(waitFor([&] { return focus() == m_work->first; }));

    // A page over the screen closes: back to the field the keyboard came from.
    m_work->panel->show();
    m_work->panelField->setFocus();
    auto *above = static_cast<WorkSceneState *>(m_nav.pushNamed(QStringLiteral("/ManStaff")));
    ASSERT_TRUE(waitFor([&] { return focus() == above->first; }));
    m_nav.pop();
    EXPECT_TRUE(waitFor([&] { return focus() == m_work->panelField; }));
}

TEST_F(FocusRulesTest, AMouseClickOnAPillLeavesTheKeyboardWhileTabStillReachesThePills)
{
    const QList<QPushButton *> pills = pillsOf(m_work);
    ASSERT_GE(pills.size(), 2);
    m_work->panelField->setFocus();
    clickWithMouse(pills.last(), false);
    EXPECT_EQ(focus(), m_work->panelField);
    EXPECT_TRUE(pills.first()->focusPolicy() & Qt::TabFocus);
}

// The real screens, opened from the menu with the mouse: where the keyboard starts.
using ScreenFocusTest = ScreensFixture;

TEST_F(ScreenFocusTest, EachScreenOpenedFromTheMenuByMouseStartsWithTheKeyboardInItsBody)
{
    const struct
    {
        const char *pill;
        const char *focusName; // the widget where the keyboard starts
    } screens[] = {
        {"고객", "manCustomerKeyword"},   {"기사", "branchPickerSearch"}, {"공지", "branchPickerSearch"},
        {"직원", "branchPickerSearch"},   {"내정보", nullptr},            {"신고", nullptr},
        {"푸시알림", nullptr},
    };
    MySceneState *home = m_appNav.pushNamed(QStringLiteral("/"));
    ASSERT_TRUE(waitFor([&] { return !pillsOf(home).isEmpty(); }));
    for (const auto &s : screens) {
        SCOPED_TRACE(s.pill);
        MySceneState *from = m_appNav.top();
        QPushButton *pill = nullptr;
        for (QPushButton *p : pillsOf(from))
            if (p->text() == QString::fromUtf8(s.pill))
                pill = p;
        ASSERT_TRUE(pill);
        clickWithMouse(pill);
        ASSERT_TRUE(waitFor([&] { return m_appNav.top() != from; }));
        MySceneState *screen = m_appNav.top();
        ASSERT_TRUE(waitFor([&] { return !pillsOf(screen).isEmpty(); }));
        testing::settle(200);
        QWidget *now = m_appNav.focusWidget();
        ASSERT_TRUE(now) << "the keyboard is somewhere";
        EXPECT_TRUE(screen->isAncestorOf(now)) << now->metaObject()->className();
        EXPECT_FALSE(pillsOf(screen).contains(now)) << "never on the menu";
        if (s.focusName) {
            EXPECT_EQ(now->objectName(), QString::fromUtf8(s.focusName));
        }
    }
}

} // namespace
} // namespace tavlin

#include "focus_rules_test.moc"
