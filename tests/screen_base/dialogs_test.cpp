#include "app/screen_base/alert_dialog.h"
#include "app/screen_base/wait_overlay.h"
#include "probe_scene.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <gtest/gtest.h>

using tavlin::AlertDialog;
using tavlin::WaitOverlay;

namespace {

void press(QWidget *target, int key)
{
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(target, &down);
    QApplication::sendEvent(target, &up);
}

void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// What one dialog reported: its result (if it closed) and how often each action ran.
struct Outcome
{
    std::optional<bool> result;
    int no = 0;
    int yes = 0;
    int closed = 0;
};

struct DialogFixture : ::testing::Test
{
    ProbeNavigator nav;
    ProbeSceneState *screen = nav.push(QStringLiteral("/a"));

    QPointer<AlertDialog> alert(Outcome &o)
    {
        return screen->showAlertDialog(QStringLiteral("저장했습니다."), [&o](bool r) {
            o.result = r;
            ++o.closed;
        });
    }
    QPointer<AlertDialog> question(Outcome &o)
    {
        return screen->showAlertDialogYesOrNo(
            QStringLiteral("삭제할까요?"), [&o] { ++o.no; }, [&o] { ++o.yes; },
            [&o](bool r) {
                o.result = r;
                ++o.closed;
            });
    }
    void TearDown() override { settle(); }
};

} // namespace

TEST_F(DialogFixture, AlertAnswersOnEveryPath)
{
    Outcome button, enter, space, byCode;
    QPointer<AlertDialog> d = alert(button);
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(d->isModal());
    EXPECT_EQ(d->declineButton(), nullptr);
    EXPECT_EQ(d->confirmButton()->text(), QStringLiteral("확인"));
    d->confirmButton()->click();
    EXPECT_EQ(button.result, true);

    d = alert(enter);
    ASSERT_EQ(d->focusWidget(), d->confirmButton());
    press(d->focusWidget(), Qt::Key_Return);
    EXPECT_EQ(enter.result, true);

    d = alert(space);
    press(d->focusWidget(), Qt::Key_Space);
    EXPECT_EQ(space.result, true);

    d = alert(byCode);
    press(d, Qt::Key_Escape);
    d->close(); // a close from the window system
    EXPECT_FALSE(byCode.result.has_value());
    EXPECT_TRUE(d->isVisible());
    d->dismiss();
    EXPECT_EQ(byCode.result, false);
    EXPECT_EQ(byCode.closed, 1);
    settle();
    EXPECT_TRUE(d.isNull()); // a closed dialog goes away
}

TEST_F(DialogFixture, TheSameAlertTwiceShowsOneAndTellsBoth)
{
    Outcome first, second;
    QPointer<AlertDialog> a = alert(first);
    QPointer<AlertDialog> b = alert(second);
    EXPECT_EQ(a, b);
    QPointer<AlertDialog> other = screen->showAlertDialog(QStringLiteral("다른 내용"));
    EXPECT_NE(other, a);
    a->confirmButton()->click();
    EXPECT_EQ(first.result, true);
    EXPECT_EQ(second.result, true);
    // Once closed, the same text opens a new alert.
    Outcome third;
    QPointer<AlertDialog> c = alert(third);
    EXPECT_NE(c, a);
    EXPECT_TRUE(c->isVisible());
    c->dismiss();
    other->dismiss();
}

TEST_F(DialogFixture, QuestionRunsNoOnEveryPathButYes)
{
    Outcome yes, no, enter, byCode, escape;
    question(yes)->confirmButton()->click();
    EXPECT_EQ(yes.result, true);
    EXPECT_EQ(yes.yes, 1);
    EXPECT_EQ(yes.no, 0);

    QPointer<AlertDialog> d = question(no);
    EXPECT_EQ(d->declineButton()->text(), QStringLiteral("아니오"));
    EXPECT_EQ(d->confirmButton()->text(), QStringLiteral("네"));
    d->declineButton()->click();
    EXPECT_EQ(no.result, false);
    EXPECT_EQ(no.no, 1);

    d = question(enter); // "아니오" has the focus on a fresh question
    press(d->focusWidget(), Qt::Key_Return);
    EXPECT_EQ(enter.result, false);
    EXPECT_EQ(enter.no, 1);
    EXPECT_EQ(enter.yes, 0);

    d = question(escape);
    press(d, Qt::Key_Escape);
    EXPECT_EQ(escape.closed, 0);
    d->dismiss();

    d = question(byCode);
    d->dismiss();
    d->dismiss(); // a second close changes nothing
    EXPECT_EQ(byCode.result, false);
    EXPECT_EQ(byCode.no, 1);
    EXPECT_EQ(byCode.closed, 1);

    Outcome destroyed; // gone with its window while open
    delete question(destroyed).data();
    EXPECT_EQ(destroyed.result, false);
    EXPECT_EQ(destroyed.no, 1);
    EXPECT_EQ(destroyed.closed, 1);
}

TEST_F(DialogFixture, FuncNoRunsBeforeTheDialogIsGone)
{
    bool visibleDuringNo = false;
    QPointer<AlertDialog> d;
    d = screen->showAlertDialogYesOrNo(QStringLiteral("?"), [&] { visibleDuringNo = d && d->isVisible(); });
    d->declineButton()->click();
    EXPECT_TRUE(visibleDuringNo);
}

TEST_F(DialogFixture, AnswersGoNowhereOnceTheScreenEnded)
{
    Outcome o;
    QPointer<AlertDialog> d = question(o);
    nav.navigator.replaceAllNamed(QStringLiteral("/b"));
    ASSERT_FALSE(d.isNull()); // still readable over the new screen
    d->confirmButton()->click();
    EXPECT_EQ(o.closed, 0);
    EXPECT_EQ(o.yes, 0);
}

TEST_F(DialogFixture, WaitOverlaysOverlapAndAnAlertSurvives)
{
    WaitOverlay *overlay = WaitOverlay::of(screen);
    screen->hideProgress(); // nothing held: nothing happens
    EXPECT_FALSE(overlay->isVisible());

    screen->showProgress(); // first request
    screen->showProgress(); // second request, overlapping
    EXPECT_TRUE(overlay->isVisible());
    Outcome o;
    QPointer<AlertDialog> d = alert(o); // the first reply's message
    screen->hideProgress();
    EXPECT_TRUE(overlay->isVisible()); // the second request still waits
    screen->hideProgress();
    EXPECT_FALSE(overlay->isVisible());
    ASSERT_FALSE(d.isNull());
    EXPECT_TRUE(d->isVisible()); // the alert was never the wait dialog's to close
    EXPECT_FALSE(o.result.has_value());
    screen->hideProgress(); // an extra hide does not close the alert either
    EXPECT_TRUE(d->isVisible());
    d->confirmButton()->click();

    // Escape and close requests do not end a wait.
    screen->showProgress();
    press(overlay, Qt::Key_Escape);
    overlay->close();
    EXPECT_TRUE(overlay->isVisible());
    screen->hideProgress();
}

TEST_F(DialogFixture, WaitIsReleasedPerScreen)
{
    WaitOverlay *overlay = WaitOverlay::of(screen);
    ProbeSceneState *above = nav.push(QStringLiteral("/b"));
    screen->showProgress();
    above->showProgress();
    EXPECT_EQ(overlay->holders(), 2);
    above->hideProgress();
    above->hideProgress(); // it held one only
    EXPECT_EQ(overlay->holders(), 1);
    EXPECT_TRUE(overlay->isVisible());

    // A screen that ends while its request waits lets its wait go.
    above = nav.push(QStringLiteral("/c"));
    above->showProgress();
    nav.navigator.pop();
    EXPECT_EQ(overlay->holders(), 1);
    nav.navigator.replaceAllNamed(QStringLiteral("/d"));
    EXPECT_EQ(overlay->holders(), 0);
    EXPECT_FALSE(overlay->isVisible());
}
