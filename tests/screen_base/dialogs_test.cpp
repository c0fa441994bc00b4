/*
 * Opens alerts, yes/no questions, a row chooser and the wait overlay through a screen's host(),
 * then answers them as an operator or the window system would and counts the callbacks that ran.
 * Each test gets its own DialogFixture with a navigator and one screen at "/a"; dialogs are looked
 * up from that screen's window after the host call. Callbacks write into locals of the test by
 * reference. Closed dialogs are deleted by posted work, so the tests hold them in QPointer and
 * call runPosted before expecting them gone.
 */
#include "app/screen_base/alert_dialog.h"
#include "app/screen_base/choice_dialog.h"
#include "app/screen_base/wait_overlay.h"
#include "probe_scene.h"
#include "qt_key_helpers.h"
#include "qt_test_helpers.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableView>
#include <gtest/gtest.h>

using tavlin::AlertDialog;
using tavlin::ChoiceDialog;
using tavlin::RowChoice;
using tavlin::WaitOverlay;

namespace {

// Sends the press and the release straight to the target, so the handlers have finished on return
// and no real window focus is needed. Both halves matter: a Qt push button clicks on the release
// of Space, not on its press.
void press(QWidget *target, int key)
{
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(target, &down);
    QApplication::sendEvent(target, &up);
}

using tavlin::testing::runPosted;

// What one dialog reported: its result (if it closed) and how often each action ran.
struct Outcome
{
    // Stays empty for an alert, which only counts closed, and until a question is answered. The
    // counters beside it show an answer given twice, which the bool alone would hide.
    std::optional<bool> result;
    int no = 0;
    int yes = 0;
    int closed = 0;
};

struct DialogFixture : ::testing::Test
{
    // Must stay declared before screen, whose initializer pushes onto it.
    ProbeNavigator nav;
    ProbeSceneState *screen = nav.push(QStringLiteral("/a"));

    // Opens the alert through the host and finds it again by its text, so both calls must use the
    // same string. The callback keeps a reference to o, which therefore has to outlive the answer.
    QPointer<AlertDialog> alert(Outcome &o, const QString &text = QStringLiteral("저장했습니다."))
    {
        screen->host().alert(text, [&o] { ++o.closed; });
        return AlertDialog::openAlert(screen->window(), text);
    }
    QPointer<AlertDialog> question(Outcome &o)
    {
        // Each answer also bumps closed, so closed == 1 means that exactly one of the two
        // callbacks ran, once.
        screen->host().askYesNo(
            QStringLiteral("삭제할까요?"),
            [&o] {
                ++o.yes;
                o.result = true;
                ++o.closed;
            },
            [&o] {
                ++o.no;
                o.result = false;
                ++o.closed;
            });
        return shownQuestion();
    }
    // The newest question open over the window.
    AlertDialog *shownQuestion()
    {
        // Hidden questions are passed over because a closed one can remain a child of the window
        // until posted work runs. Of several visible ones the last found wins; with none the
        // result is null.
        AlertDialog *shown = nullptr;
        for (AlertDialog *d : screen->window()->findChildren<AlertDialog *>(QStringLiteral("questionDialog")))
            if (d->isVisible())
                shown = d;
        return shown;
    }
    // Lets pending deletions run while nav and its windows still exist, since members are
    // destroyed only after TearDown.
    void TearDown() override { runPosted(); }
};

TEST_F(DialogFixture, AlertAnswersOnEveryPath)
{
    Outcome button, enter, space, byCode;
    QPointer<AlertDialog> d = alert(button);
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(d->isModal());
    // An alert has a single button; the missing decline button is what tells it from a question
    // here.
    EXPECT_EQ(d->declineButton(), nullptr);
    EXPECT_EQ(d->confirmButton()->text(), QStringLiteral("확인"));
    d->confirmButton()->click();
    EXPECT_EQ(button.closed, 1);

    d = alert(enter);
    // Checked with ASSERT because the key presses below go to whatever widget has the focus.
    ASSERT_EQ(d->focusWidget(), d->confirmButton());
    press(d->focusWidget(), Qt::Key_Return);
    EXPECT_EQ(enter.closed, 1);

    d = alert(space);
    press(d->focusWidget(), Qt::Key_Space);
    EXPECT_EQ(space.closed, 1);

    d = alert(byCode);
    // Neither Escape nor close() may end an alert: it stays visible and its callback does not run.
    // From code, dismiss() ends it and still counts as an answer.
    press(d, Qt::Key_Escape);
    d->close(); // a close from the window system
    EXPECT_EQ(byCode.closed, 0);
    EXPECT_TRUE(d->isVisible());
    d->dismiss();
    EXPECT_EQ(byCode.closed, 1);
    runPosted();
    EXPECT_TRUE(d.isNull()); // a closed dialog goes away
}

TEST_F(DialogFixture, TheSameAlertTwiceShowsOneAndTellsBoth)
{
    Outcome first, second;
    QPointer<AlertDialog> a = alert(first);
    // The second call finds the open alert with the same text and adds its callback to it, so the
    // one click below raises both counters. The text is the key: a different one gets a dialog of
    // its own, untouched by that click.
    QPointer<AlertDialog> b = alert(second);
    EXPECT_EQ(a, b);
    Outcome otherText;
    QPointer<AlertDialog> other = alert(otherText, QStringLiteral("다른 내용"));
    EXPECT_NE(other, a);
    a->confirmButton()->click();
    EXPECT_EQ(first.closed, 1);
    EXPECT_EQ(second.closed, 1);
    EXPECT_EQ(otherText.closed, 0);
    // Once closed, the same text opens a new alert.
    Outcome third;
    // No posted work has run since the click, so the closed alert may still hang on the window;
    // the lookup must pass over it and give a new, visible one.
    QPointer<AlertDialog> c = alert(third);
    EXPECT_NE(c, a);
    EXPECT_TRUE(c->isVisible());
    c->dismiss();
    other->dismiss();
}

TEST_F(DialogFixture, QuestionRunsNoOnEveryPathButYes)
{
    // One Outcome for each way out, so an answer that reached the wrong question would show up in
    // another's counters.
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
    // Escape leaves the question open and unanswered, unlike in a plain QDialog; the dismiss below
    // closes it before the next one opens.
    press(d, Qt::Key_Escape);
    EXPECT_EQ(escape.closed, 0);
    d->dismiss();

    d = question(byCode);
    d->dismiss();
    // The object still exists here because its deletion is posted, so the second call reaches a
    // dialog that has already answered.
    d->dismiss(); // a second close changes nothing
    EXPECT_EQ(byCode.result, false);
    EXPECT_EQ(byCode.no, 1);
    EXPECT_EQ(byCode.closed, 1);

    Outcome destroyed; // gone with its window while open
    // Deleting an open question must answer no from its destruction, so that a caller waiting for
    // one of the two callbacks is not left without either.
    delete question(destroyed).data();
    EXPECT_EQ(destroyed.result, false);
    EXPECT_EQ(destroyed.no, 1);
    EXPECT_EQ(destroyed.closed, 1);
}

TEST_F(DialogFixture, FuncNoRunsBeforeTheDialogIsGone)
{
    bool visibleDuringNo = false;
    QPointer<AlertDialog> d;
    // d is captured by reference and filled in on the next line, once the dialog exists; the
    // callback reads it only at the click. The yes callback is left empty because this path does
    // not reach it.
    screen->host().askYesNo(QStringLiteral("?"), {}, [&] { visibleDuringNo = d && d->isVisible(); });
    d = shownQuestion();
    d->declineButton()->click();
    EXPECT_TRUE(visibleDuringNo);
}

TEST_F(DialogFixture, AnswersGoNowhereOnceTheScreenEnded)
{
    Outcome o;
    QPointer<AlertDialog> d = question(o);
    // Replacing the whole stack ends the screen that asked, but the question hangs on the window
    // and stays. Its callbacks are tied to the screen, so the click below runs neither of them.
    nav.navigator.replaceAllNamed(QStringLiteral("/b"));
    ASSERT_FALSE(d.isNull()); // still readable over the new screen
    d->confirmButton()->click();
    EXPECT_EQ(o.closed, 0);
    EXPECT_EQ(o.yes, 0);
}

TEST_F(DialogFixture, WaitOverlaysOverlapAndAnAlertSurvives)
{
    WaitOverlay *overlay = WaitOverlay::of(screen);
    screen->host().releaseProgress(); // nothing held: nothing happens
    EXPECT_FALSE(overlay->isVisible());

    // The overlay counts holds and hides only at zero: two holds make 2, the first release leaves
    // 1 and it stays visible, the second leaves 0 and it hides. A plain on/off flag would uncover
    // the window while the second request still waits.
    screen->host().holdProgress(); // first request
    screen->host().holdProgress(); // second request, overlapping
    EXPECT_TRUE(overlay->isVisible());
    Outcome o;
    QPointer<AlertDialog> d = alert(o); // the first reply's message
    screen->host().releaseProgress();
    EXPECT_TRUE(overlay->isVisible()); // the second request still waits
    screen->host().releaseProgress();
    EXPECT_FALSE(overlay->isVisible());
    ASSERT_FALSE(d.isNull());
    EXPECT_TRUE(d->isVisible()); // the alert was never the wait dialog's to close
    EXPECT_EQ(o.closed, 0);
    // With the count already at zero this release changes nothing, and the alert opened during the
    // wait stays up.
    screen->host().releaseProgress(); // an extra hide does not close the alert either
    EXPECT_TRUE(d->isVisible());
    d->confirmButton()->click();

    // Escape and close requests do not end a wait.
    screen->host().holdProgress();
    // Only a release may end the wait, so both the key and the close request must leave the
    // overlay standing.
    press(overlay, Qt::Key_Escape);
    overlay->close();
    EXPECT_TRUE(overlay->isVisible());
    screen->host().releaseProgress();
}

// While a wait stands, what the operator types or clicks on the window or on its other
// dialogs goes nowhere; an alert opened meanwhile still takes it, and so does the window
// once the wait ends. (What code sends, as these tests do elsewhere, is never kept.)
TEST_F(DialogFixture, AWaitKeepsTheOperatorsInputFromTheWindowButNotFromAnAlert)
{
    // Goes through deliverAsWindowSystem because the overlay lets events sent by code pass; the
    // press() helper would reach the field even during a wait.
    const auto operatorTypes = [](QWidget *target) {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        tavlin::testing::deliverAsWindowSystem(target, &key);
    };
    const auto operatorClicks = [](QWidget *target) {
        const QPointF at = QRectF(target->rect()).center();
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            // The buttons argument is the state after the event, hence the left button on the
            // press and none on the release.
            QMouseEvent click(type, at, target->mapToGlobal(at), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            tavlin::testing::deliverAsWindowSystem(target, &click);
        }
    };
    auto *field = new QLineEdit(screen);
    field->show();
    // Lives on the stack with the window as parent: it is destroyed at the end of the test, before
    // the window, and takes itself off the parent's list of children.
    QDialog form(screen->window()); // a form open over the window
    auto *formField = new QLineEdit(&form);
    form.show();

    screen->host().holdProgress();
    operatorTypes(field);
    operatorTypes(formField);
    EXPECT_EQ(field->text(), QString());
    EXPECT_EQ(formField->text(), QString());
    Outcome o;
    // Opened after the hold, which is what lets it take the click below while the two fields get
    // nothing.
    QPointer<AlertDialog> told = alert(o);
    ASSERT_FALSE(told.isNull());
    operatorClicks(told->confirmButton());
    EXPECT_EQ(o.closed, 1) << "the alert answers";

    screen->host().releaseProgress();
    // One more "a" goes to each field, and exactly "a" is expected. Had the keys typed during the
    // wait been kept and delivered later, the text would be "aa".
    operatorTypes(field);
    operatorTypes(formField);
    EXPECT_EQ(field->text(), QStringLiteral("a"));
    EXPECT_EQ(formField->text(), QStringLiteral("a"));
}

TEST_F(DialogFixture, WaitIsReleasedPerScreen)
{
    // Screens of one window share this overlay, while each screen's own holds are counted apart;
    // holders() is the sum.
    WaitOverlay *overlay = WaitOverlay::of(screen);
    ProbeSceneState *above = nav.push(QStringLiteral("/b"));
    screen->host().holdProgress();
    above->host().holdProgress();
    EXPECT_EQ(overlay->holders(), 2);
    above->host().releaseProgress();
    // Sum 2 became 1 with the release above. This one comes from a screen that holds nothing any
    // more, so it must not take away the hold of the screen below, which would bring the sum to 0
    // and hide the overlay too early.
    above->host().releaseProgress(); // it held one only
    EXPECT_EQ(overlay->holders(), 1);
    EXPECT_TRUE(overlay->isVisible());

    // A screen that ends while its request waits lets its wait go.
    above = nav.push(QStringLiteral("/c"));
    // The sum goes from 1 to 2 here. Popping the screen gives back its hold without a release call
    // and leaves 1; replacing the stack then ends the first screen too and leaves 0.
    above->host().holdProgress();
    nav.navigator.pop();
    EXPECT_EQ(overlay->holders(), 1);
    nav.navigator.replaceAllNamed(QStringLiteral("/d"));
    EXPECT_EQ(overlay->holders(), 0);
    EXPECT_FALSE(overlay->isVisible());
}

// The chooser among rows: it opens with no row chosen and the keys in the list, so a habitual
// Enter picks nothing; a row is picked only once the operator chose it, and every way out
// answers exactly once.
TEST_F(DialogFixture, AChoiceAmongRowsAnswersOnceOnEveryPath)
{
    // Sends the mouse events to the viewport, which is where an item view takes them; visualRect
    // gives the cell in the viewport's coordinates.
    const auto click = [](ChoiceDialog &d, int row) {
        const QRect cell = d.list()->visualRect(d.list()->model()->index(row, 1));
        QMouseEvent down(QEvent::MouseButtonPress, cell.center(), d.list()->viewport()->mapToGlobal(cell.center()),
                         Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QMouseEvent up(QEvent::MouseButtonRelease, cell.center(), d.list()->viewport()->mapToGlobal(cell.center()),
                       Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(d.list()->viewport(), &down);
        QApplication::sendEvent(d.list()->viewport(), &up);
    };
    const struct
    {
        const char *name;
        // Gets a freshly opened chooser and performs one way out, or one attempt that must leave
        // it open.
        std::function<void(ChoiceDialog &)> act;
        QString told; // empty: still open, nothing told
    } cases[] = {
        {"Enter at once", [](ChoiceDialog &d) { press(d.list(), Qt::Key_Return); }, QString()},
        {"Enter on the dialog at once", [](ChoiceDialog &d) { press(&d, Qt::Key_Enter); }, QString()},
        {"선택 at once", [](ChoiceDialog &d) { d.pickButton()->click(); }, QString()},
        {"Down, Enter",
         [](ChoiceDialog &d) {
             // With no row chosen yet, the first Down lands on row 0 rather than row 1.
             press(d.list(), Qt::Key_Down);
             press(d.list(), Qt::Key_Enter);
         },
         QStringLiteral("picked 0")},
        {"Up, Down, Return",
         [](ChoiceDialog &d) {
             // Up with no row chosen also lands on row 0, so the Down after it gives row 1.
             press(d.list(), Qt::Key_Up);
             press(d.list(), Qt::Key_Down);
             press(d.list(), Qt::Key_Return);
         },
         QStringLiteral("picked 1")},
        {"Space, 선택",
         [](ChoiceDialog &d) {
             press(d.list(), Qt::Key_Space);
             d.pickButton()->click();
         },
         QStringLiteral("picked 0")},
        {"End, 선택",
         [](ChoiceDialog &d) {
             // End goes to the last of the three rows, index 2.
             press(d.list(), Qt::Key_End);
             d.pickButton()->click();
         },
         QStringLiteral("picked 2")},
        {"a click on a row, Tab to 선택, Enter",
         [click](ChoiceDialog &d) {
             click(d, 1);
             // Stands in for the Tab key; the row clicked before must stay chosen when the focus
             // leaves the list.
             d.pickButton()->setFocus();
             press(d.focusWidget(), Qt::Key_Return);
         },
         QStringLiteral("picked 1")},
        {"a double click",
         [](ChoiceDialog &d) { emit d.list()->doubleClicked(d.list()->model()->index(1, 2)); },
         QStringLiteral("picked 1")},
        {"해당 없음", [](ChoiceDialog &d) { d.noneButton()->click(); }, QStringLiteral("none")},
        {"Tab to 해당 없음, Enter",
         [](ChoiceDialog &d) {
             press(d.list(), Qt::Key_Tab);
             // Sent to whichever widget the first Tab focused. The ASSERT below pins the order,
             // and on failure it leaves only this lambda, not the whole test.
             press(d.focusWidget(), Qt::Key_Tab);
             ASSERT_EQ(d.focusWidget(), d.noneButton());
             press(d.focusWidget(), Qt::Key_Return);
         },
         QStringLiteral("none")},
        {"Escape", [](ChoiceDialog &d) { press(d.list(), Qt::Key_Escape); },
         QStringLiteral("later")},
        {"나중에 확인", [](ChoiceDialog &d) { d.laterButton()->click(); }, QStringLiteral("later")},
        {"closed by the window system", [](ChoiceDialog &d) { d.close(); },
         QStringLiteral("later")},
        {"gone with its window", [](ChoiceDialog &d) { delete &d; }, QStringLiteral("later")},
    };
    RowChoice choice;
    choice.title = QStringLiteral("접수 여부 확인");
    choice.text = QStringLiteral("응답을 받지 못했습니다. 아래 중 방금 접수한 오더를 선택하세요.");
    choice.columns = {QStringLiteral("오더번호"), QStringLiteral("접수시각"),
                      QStringLiteral("출발지")};
    // Three rows keep first, middle and last apart: callbacks report the row's index (0, 1 or 2),
    // not the order number shown in it.
    choice.rows = {
        {QStringLiteral("1201"), QStringLiteral("2026-12-15 09:58:12"), QStringLiteral("강남역")},
        {QStringLiteral("1202"), QStringLiteral("2026-12-15 10:00:03"), QStringLiteral("강남역")},
        {QStringLiteral("1203"), QStringLiteral("2026-12-15 10:00:04"), QStringLiteral("역삼역")}};
    // The cases share one screen, so each must leave no chooser behind: the findChild lookup below
    // takes the first it meets and could otherwise return the previous case's dialog.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QStringList told;
        // The three callbacks append to one list, so a second answer or an answer of the wrong
        // kind shows up in the comparison.
        screen->host().askChoice(
            choice, [&](int row) { told << QStringLiteral("picked %1").arg(row); },
            [&] { told << QStringLiteral("none"); }, [&] { told << QStringLiteral("later"); });
        QPointer<ChoiceDialog> d = screen->window()->findChild<ChoiceDialog *>();
        ASSERT_TRUE(d);
        EXPECT_TRUE(d->isVisible());
        EXPECT_TRUE(d->isModal());
        EXPECT_EQ(d->focusWidget(), d->list()) << "the keys start in the list";
        EXPECT_TRUE(d->list()->selectionModel()->selectedRows().isEmpty()) << "no row chosen";
        // A disabled button ignores click(), which is why picking at once, with no row chosen,
        // tells nothing.
        EXPECT_FALSE(d->pickButton()->isEnabled());
        EXPECT_EQ(d->list()->model()->rowCount(), 3);
        EXPECT_EQ(d->list()->model()->headerData(1, Qt::Horizontal).toString(),
                  QStringLiteral("접수시각"));
        c.act(*d);
        const QStringList expected = c.told.isEmpty() ? QStringList() : QStringList{c.told};
        EXPECT_EQ(told, expected);
        // For the attempts that must not answer, the chooser is still open. It is closed through
        // the later button, which also shows that the failed attempt did not use up its one
        // answer.
        if (c.told.isEmpty()) {
            ASSERT_TRUE(d);
            EXPECT_TRUE(d->isVisible()) << "nothing chosen, nothing picked";
            d->laterButton()->click();
            EXPECT_EQ(told, QStringList{QStringLiteral("later")});
            runPosted();
            continue;
        }
        // The pointer is already null in the case that deletes the dialog; in the others the
        // closed object is still there until runPosted.
        if (d)
            d->close(); // a second close tells nothing more
        EXPECT_EQ(told, expected);
        runPosted();
        EXPECT_TRUE(d.isNull()) << "a closed chooser goes away";
    }
}

TEST_F(DialogFixture, AChoiceAnsweredAfterTheScreenEndedGoesNowhere)
{
    RowChoice choice;
    choice.columns = {QStringLiteral("오더번호")};
    choice.rows = {{QStringLiteral("1201")}};
    // One counter for the three callbacks, as an answer of whatever kind would be wrong once the
    // screen has ended.
    int told = 0;
    screen->host().askChoice(
        choice, [&](int) { ++told; }, [&] { ++told; }, [&] { ++told; });
    QPointer<ChoiceDialog> d = screen->window()->findChild<ChoiceDialog *>();
    ASSERT_TRUE(d);
    // Ends the asking screen while the chooser stays open, since it hangs on the window and not on
    // the screen.
    nav.navigator.replaceAllNamed(QStringLiteral("/b"));
    ASSERT_FALSE(d.isNull());
    d->pickButton()->click();
    EXPECT_EQ(told, 0);
}

} // namespace
