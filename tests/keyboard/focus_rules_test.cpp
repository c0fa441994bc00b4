// Where the keyboard goes: a screen starts with it in its body, and it comes back to the work
// after a question, after a page above closes and when its widget goes away, never resting on
// the menu. A click on a menu pill leaves it where the work is.
#include "app/screen_base/alert_dialog.h"
#include "app/app_navigator.h"
#include "app/menu_bar.h"
#include "app/screen_base/scene_common.h"
#include "core/home/data_home.h"
#include "core/screen_base/route_observer.h"
#include "qt_key_helpers.h"
#include "qt_test_helpers.h"
#include "screens_fixture.h"

#include <QAbstractButton>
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

// The real screens, opened from the menu by mouse and by keyboard: where the keyboard starts,
// where it comes back after a question, and where Enter takes it.
class ScreenFocusTest : public ScreensFixture
{
protected:
    QWidget *focus() const { return m_appNav.focusWidget(); }
    // Offscreen a closed dialog may leave no window active.
    void activate()
    {
        QApplication::setActiveWindow(&m_appNav);
        ASSERT_TRUE(waitFor([&] { return m_appNav.isActiveWindow(); }));
    }
    // Presses the pill of the screen on top, by mouse or by its focus and Enter; the new screen.
    MySceneState *open(const char *label, bool byKeyboard)
    {
        MySceneState *from = m_appNav.top();
        waitFor([&] { return !pillsOf(from).isEmpty(); }, 5000);
        QPushButton *pill = nullptr;
        for (QPushButton *p : pillsOf(from))
            if (p->text() == QString::fromUtf8(label))
                pill = p;
        if (!pill) {
            ADD_FAILURE() << "no pill on " << from->metaObject()->className() << " of " << pillsOf(from).size();
            return nullptr;
        }
        if (byKeyboard) {
            pill->setFocus(Qt::TabFocusReason);
            testing::pressKey(pill, Qt::Key_Return);
        } else {
            clickWithMouse(pill);
        }
        if (!waitFor([&] { return m_appNav.top() != from; }, 5000))
            return nullptr;
        MySceneState *screen = m_appNav.top();
        waitFor([&] { return !pillsOf(screen).isEmpty(); }, 5000);
        return screen;
    }
    // Waits until the keyboard is on a widget of that name (any shown widget when null).
    bool focusSettlesOn(MySceneState *screen, const char *name)
    {
        return waitFor(
            [&] {
                QWidget *now = focus();
                return now && screen->isAncestorOf(now) && now->isVisible() && !pillsOf(screen).contains(now) &&
                       (!name || now->objectName() == QString::fromUtf8(name));
            },
            5000);
    }
};

TEST_F(ScreenFocusTest, EachScreenStartsInItsBodyTakesTheKeyboardBackAfterAQuestionAndEnterMovesOn)
{
    const struct
    {
        const char *pill;
        const char *start;     // where the keyboard starts (null: anywhere in the body)
        const char *enterFrom; // the first shown widget of this name, Enter on it...
        const char *enterTo;   // ...takes the keyboard to another widget of this name
        const char *reveal = nullptr; // buttons pressed in turn until enterFrom shows
    } screens[] = {
        {"자동전송", "autoExportSeconds", "autoExportSeconds", "autoExportSeconds"},
        {"전송설정", "manCallPortConfDid", "manCallPortConfDid", "manCallPortConfDid"},
        {"지사설정", "branchPickerSearch", "manBranchConfNumber", "manBranchConfNumber", "manBranchConfToggle"},
        {"앱설정", "manAppServicePhone", "manAppServicePhone", "manAppServicePhone"},
        {"고객", "manCustomerKeyword", nullptr, nullptr},
        {"기사", "branchPickerSearch", nullptr, nullptr},
        {"공지", "branchPickerSearch", nullptr, nullptr},
        {"직원", "branchPickerSearch", nullptr, nullptr},
        {"내정보", nullptr, nullptr, nullptr},
        {"푸시알림", nullptr, nullptr, nullptr},
        // Home, signed in: the suggestion button, whose Enter opens the suggestion screen.
        {"홈", "suggestionButton", "suggestionButton", "suggestionAddButton"},
        {"신고", "suggestionAddButton", nullptr, nullptr},
    };
    MySceneState *home = m_appNav.pushNamed(QStringLiteral("/"));
    ASSERT_TRUE(waitFor([&] { return !pillsOf(home).isEmpty(); }));
    for (const auto &s : screens) {
        for (const bool byKeyboard : {false, true}) {
            SCOPED_TRACE(std::string(s.pill) + (byKeyboard ? " by keyboard" : " by mouse"));
            activate();
            MySceneState *screen = open(s.pill, byKeyboard);
            ASSERT_TRUE(screen);
            EXPECT_TRUE(focusSettlesOn(screen, s.start))
                << (focus() ? focus()->metaObject()->className() + (" " + focus()->objectName().toStdString())
                            : std::string("nothing"));
        }
        SCOPED_TRACE(s.pill);
        MySceneState *screen = m_appNav.top();
        QPointer<QWidget> work = focus();
        ASSERT_TRUE(work);

        // A question over the screen gives the keyboard back where it was.
        QPointer<AlertDialog> question = screen->showAlertDialog(QStringLiteral("확인하세요"));
        ASSERT_TRUE(question);
        ASSERT_TRUE(waitFor([&] { return question->confirmButton()->hasFocus(); }));
        testing::pressKey(question->confirmButton(), Qt::Key_Return);
        ASSERT_TRUE(waitFor([&] { return !question; }));
        activate();
        EXPECT_TRUE(waitFor([&] { return focus() == work; }, 5000)) << "back to the work";

        if (!s.enterFrom)
            continue;
        const auto firstShown = [&] {
            for (QWidget *w : screen->findChildren<QWidget *>(QString::fromUtf8(s.enterFrom)))
                if (w->isVisible())
                    return w;
            return static_cast<QWidget *>(nullptr);
        };
        QWidget *from = firstShown();
        const QList<QAbstractButton *> reveals =
            s.reveal ? screen->findChildren<QAbstractButton *>(QString::fromUtf8(s.reveal)) : QList<QAbstractButton *>{};
        for (qsizetype i = 0; !from && i < reveals.size(); ++i) {
            reveals[i]->click();
            testing::settle(50);
            from = firstShown();
        }
        ASSERT_TRUE(from) << s.enterFrom;
        from->setFocus(Qt::TabFocusReason);
        testing::pressKey(from, Qt::Key_Return);
        EXPECT_TRUE(waitFor(
            [&] { return focus() && focus() != from && focus()->objectName() == QString::fromUtf8(s.enterTo); },
            5000))
            << "Enter goes on to " << s.enterTo;
    }
}

} // namespace
} // namespace tavlin

#include "focus_rules_test.moc"
