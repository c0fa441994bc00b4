/*
 * Drives a tab bar widget through its arrows, mouse events and new tab lists, and checks which tab
 * is shown, which indices are reported and which controller is handed out. The fixture builds the
 * bar over two label tabs with callbacks that append to its own lists, so a test acts, then reads
 * those lists. A changed tab count moves the selection later, from the event loop, so tests of
 * that move pump events before they look.
 */
#include "app/dynamic_tabbar.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QScroller>
#include <QToolButton>
#include <gtest/gtest.h>

using tavlin::DynamicTabBarWidget;
using tavlin::TabController;
using tavlin::TabData;

namespace {

// Runs the event loop until done() holds, for at most a generous limit.
template <class Done>
bool waitUntil(Done done)
{
    QDeadlineTimer limit(5000);
    while (!done() && !limit.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // With no outer event loop running, processEvents() does not carry out deleteLater(), so
        // deferred deletes are sent by hand. Without this, a wait for a QPointer to turn null
        // would run to the limit.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return done();
}

// The content text carries the id, not the position, so after a removal shown() still tells which
// tab is in front: with tabs 1 and 3 left, index 1 shows "editor 3".
TabData tab(int id)
{
    return {id, new QLabel(QStringLiteral("신규%1").arg(id)), new QLabel(QStringLiteral("editor %1").arg(id))};
}

struct TabBarFixture : ::testing::Test
{
    QList<int> reported;
    // One entry per callback, even when the pointer is the same as before: construction adds the
    // first and each setTabItems() another.
    QList<TabController *> controllers;
    QList<TabData> tabs = {tab(1), tab(2)};
    // Declared last and so destroyed first, while the lists its callbacks write to still exist.
    std::unique_ptr<DynamicTabBarWidget> bar;

    void SetUp() override
    {
        bar = std::make_unique<DynamicTabBarWidget>(
            tabs, QColor(Qt::yellow), QFont(), [this](int i) { reported << i; },
            [this](TabController *c) { controllers << c; }, QFont());
        bar->resize(600, 400);
        bar->show();
    }
    QString shown() const { return static_cast<QLabel *>(bar->currentContent())->text(); }
};

TEST(TabBarRules, ActiveTabAfterACountChange)
{
    // A selection equal to the count, as when the last of four tabs closes (3 of 3), steps back to
    // index 2; a lower one stays, and an empty bar gives 0.
    const struct { int selected, count, expected; } cases[] = {
        {0, 0, 0}, {3, 3, 2}, {1, 3, 1}, {0, 3, 0}, {5, 3, 3},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DynamicTabBarWidget::getActiveTab(c.selected, c.count), c.expected)
            << c.selected << "/" << c.count;
    EXPECT_EQ(DynamicTabBarWidget::getOnAddMoveToTab(3), 2);
}

TEST_F(TabBarFixture, StartsOnTheLastTab)
{
    ASSERT_EQ(controllers.size(), 1);
    EXPECT_EQ(controllers.first()->index(), 1);
    EXPECT_EQ(controllers.first()->length(), 2);
    EXPECT_EQ(shown(), QStringLiteral("editor 2"));
    EXPECT_TRUE(reported.isEmpty());
}

TEST_F(TabBarFixture, ArrowsMoveTheSelectionWithinTheTabs)
{
    bar->forwardArrow()->click(); // already on the last tab
    EXPECT_TRUE(reported.isEmpty());
    bar->backArrow()->click();
    EXPECT_EQ(reported, QList<int>{0});
    EXPECT_EQ(shown(), QStringLiteral("editor 1"));
    bar->backArrow()->click(); // already on the first tab
    EXPECT_EQ(reported, QList<int>{0});
    bar->forwardArrow()->click();
    EXPECT_EQ(reported, (QList<int>{0, 1}));

    // A press on a title selects its tab.
    QWidget *first = bar->headerAt(0);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(3, 3), first->mapToGlobal(QPointF(3, 3)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // sendEvent() delivers at once, so the result can be checked without pumping; the press alone
    // selects, with no release.
    QCoreApplication::sendEvent(first, &press);
    EXPECT_EQ(reported, (QList<int>{0, 1, 0}));
    EXPECT_EQ(bar->selectedTab(), 0);
}

TEST_F(TabBarFixture, AddedTabComesToTheFront)
{
    bar->backArrow()->click(); // the first tab is selected
    reported.clear();
    tabs << tab(3);
    bar->setTabItems(tabs);
    ASSERT_EQ(controllers.size(), 2);
    TabController *replaced = controllers.last();
    EXPECT_EQ(replaced, bar->controller());
    EXPECT_EQ(replaced->index(), 0); // kept on the first tab at once
    EXPECT_EQ(replaced->length(), 3);
    // The change has two steps: the controller first keeps index 0 with length 3, and the move to
    // index 3 - 1 = 2 comes later from the event loop.
    ASSERT_TRUE(waitUntil([&] { return !reported.isEmpty(); }));
    EXPECT_EQ(reported, QList<int>{2});
    EXPECT_EQ(shown(), QStringLiteral("editor 3"));
}

TEST_F(TabBarFixture, ClosingATabMovesToTheLastRemaining)
{
    tabs << tab(3);
    bar->setTabItems(tabs);
    // The move caused by the added tab must land first, or it would be reported after the clear()
    // below and mix with the one under test.
    ASSERT_TRUE(waitUntil([&] { return reported == QList<int>{2}; }));
    bar->backArrow()->click();
    bar->backArrow()->click();
    reported.clear();

    QPointer<QWidget> closed = tabs.at(1).content;
    tabs.removeAt(1);
    bar->setTabItems(tabs);
    EXPECT_EQ(bar->count(), 2);
    ASSERT_TRUE(waitUntil([&] { return reported == QList<int>{1}; }));
    EXPECT_EQ(shown(), QStringLiteral("editor 3"));
    EXPECT_TRUE(waitUntil([&] { return closed.isNull(); })); // the left-out editor is gone
}

TEST_F(TabBarFixture, SameCountKeepsTheControllerAndSelection)
{
    bar->backArrow()->click();
    reported.clear();
    TabController *before = bar->controller();
    QList<TabData> same = tabs;
    same[1].title = new QLabel(QStringLiteral("수정 010-1234-5678"));
    QPointer<QWidget> oldTitle = tabs[1].title;
    bar->setTabItems(same);
    ASSERT_EQ(controllers.size(), 2);
    EXPECT_EQ(controllers.last(), before);
    EXPECT_EQ(bar->selectedTab(), 0);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(reported.isEmpty());
    EXPECT_TRUE(oldTitle.isNull()); // a replaced title goes
    EXPECT_EQ(shown(), QStringLiteral("editor 1"));
}

TEST_F(TabBarFixture, PendingMoveEndsWithTheBar)
{
    tabs << tab(3);
    bar->setTabItems(tabs);
    bar.reset(); // before the 50 ms move
    // 200 ms runs well past the delay, so a move that outlived the bar would have its chance to
    // report here.
    QDeadlineTimer limit(200);
    while (!limit.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(reported.isEmpty());
}

TEST_F(TabBarFixture, OneControllerForTheBarsWholeLife)
{
    TabController *held = bar->controller(); // what an owner keeps
    tabs << tab(3);
    bar->setTabItems(tabs);
    tabs.removeAt(0);
    bar->setTabItems(tabs);
    ASSERT_EQ(controllers.size(), 3);
    QDeadlineTimer moves(120); // let the two delayed moves run
    waitUntil([&] { return moves.hasExpired(); });
    for (TabController *c : std::as_const(controllers))
        EXPECT_EQ(c, held);
    EXPECT_EQ(held->length(), 2);
    held->animateTo(0); // still a live object the bar follows
    EXPECT_EQ(bar->selectedTab(), 0);
    EXPECT_EQ(shown(), QStringLiteral("editor 2"));
}

TEST_F(TabBarFixture, TheStripDragsAndTheContentsSwipe)
{
    EXPECT_TRUE(QScroller::hasScroller(bar->findChild<QScrollArea *>()->viewport()));
    ASSERT_TRUE(waitUntil([&] { return bar->selectedTab() == 1; }));
    reported.clear();
    // Positions are local to the contents area, with 4 pixels of vertical drift. No move events
    // are sent between press and release, so the swipe has to be recognised from its two ends.
    auto drag = [&](int fromX, int toX) {
        QWidget *area = bar->contentsArea();
        const QPointF from(fromX, 100), to(toX, 104);
        QMouseEvent press(QEvent::MouseButtonPress, from, area->mapToGlobal(from), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, to, area->mapToGlobal(to), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(area, &press);
        QCoreApplication::sendEvent(area, &release);
    };
    drag(400, 200); // to the right of the last tab: nothing
    EXPECT_EQ(bar->selectedTab(), 1);
    drag(200, 400); // back one tab
    EXPECT_EQ(bar->selectedTab(), 0);
    EXPECT_EQ(shown(), QStringLiteral("editor 1"));
    drag(300, 280); // too short to be a swipe
    EXPECT_EQ(bar->selectedTab(), 0);
    EXPECT_TRUE(reported.isEmpty()) << "a swipe is not reported as a tap";
}

} // namespace
