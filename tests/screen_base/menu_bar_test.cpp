/*
 * Checks the menu bar inside real navigation: when it appears, how a choice replaces the page
 * stack, and which alerts keep the user where they are. The fixture fills the static sign-in data
 * with one staff member and one branch, then pushes probe screens that log their life cycle. Tests
 * press entries by label through button() and collect the resulting messages through alerts(). The
 * sign-in data has to be in place before a screen is pushed or its menu refreshed, since the bar
 * depends on it.
 */
#include "app/screen_base/alert_dialog.h"
#include "core/home/data_home.h"
#include "core/desk/held_payments.h"
#include "app/menu_bar.h"
#include "records/people/branch.h"
#include "records/people/staff.h"
#include "probe_scene.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

using tavlin::DataHome;
using tavlin::HeldPayments;

namespace {

struct MenuFixture : ::testing::Test
{
    std::shared_ptr<tavlin::Staff> staff = std::make_shared<tavlin::Staff>();
    std::unique_ptr<ProbeNavigator> nav;

    void SetUp() override
    {
        // One branch object serves both as the staff member's own and as the root, with matching
        // ids, so a test can drop rootBranch alone and later restore it from staff->branch.
        auto own = std::make_shared<tavlin::BranchInfo>();
        own->idbranch = 40;
        own->grade = 1;
        staff->idbranch = 40;
        staff->branch = {own};
        DataHome::signedInStaff = staff;
        DataHome::rootBranch = own;
        DataHome::isSignedIn = true;
        DataHome::pendingCardPayments.reset();
        nav = std::make_unique<ProbeNavigator>();
    }
    void TearDown() override
    {
        // The navigator goes first, and widgets waiting on deleteLater() with it, so that no
        // screen ends after the sign-in data is gone. These values are static and would otherwise
        // carry over into the next test.
        nav.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        DataHome::signedInStaff.reset();
        DataHome::rootBranch.reset();
        DataHome::isSignedIn = false;
        DataHome::pendingCardPayments.reset();
    }

    static QPushButton *button(QWidget *screen, const QString &label)
    {
        auto *bar = screen->findChild<tavlin::MenuBarWidget *>();
        if (!bar)
            return nullptr;
        for (auto *b : bar->findChildren<QPushButton *>())
            if (b->text() == label)
                return b;
        return nullptr;
    }
    // Each visible dialog is dismissed as it is read, so a second call returns only alerts raised
    // since.
    QStringList alerts() const
    {
        QStringList texts;
        for (auto *d : nav->navigator.findChildren<tavlin::AlertDialog *>())
            if (d->isVisible()) {
                texts << d->findChild<QLabel *>(QStringLiteral("alertMessage"))->text();
                d->dismiss();
            }
        return texts;
    }
};

TEST_F(MenuFixture, BarOnlyAfterSignInAndMarksTheCurrentScreen)
{
    DataHome::isSignedIn = false;
    ProbeSceneState *screen = nav->push(QStringLiteral("/a"));
    EXPECT_EQ(screen->findChild<tavlin::MenuBarWidget *>(), nullptr);

    DataHome::isSignedIn = true;
    screen->refreshMenu(); // what the home screen does after sign-in
    auto *bar = screen->findChild<tavlin::MenuBarWidget *>();
    ASSERT_NE(bar, nullptr);
    const QList<QPushButton *> buttons = bar->findChildren<QPushButton *>();
    QStringList labels;
    for (auto *b : buttons)
        labels << b->text();
    EXPECT_EQ(labels, (QStringList{"홈", "접수", "고객", "기사", "푸시알림", "공지", "직원", "내정보", "신고"}));
    for (auto *b : buttons) {
        EXPECT_EQ(b->property("current").toBool(), b->text() == QStringLiteral("접수")) << b->text().toStdString();
        EXPECT_TRUE(b->isEnabled());
    }
}

TEST_F(MenuFixture, ChoiceReplacesThePageStack)
{
    nav->push(QStringLiteral("/"));
    ProbeSceneState *board = nav->push(QStringLiteral("/a"));
    // The log is shared by the probe screens, so it is cleared to start with the click; mid(0, 3)
    // then leaves out whatever the new page logs after its first entry.
    ProbeSceneState::log.clear();

    button(board, QStringLiteral("고객"))->click();
    ASSERT_EQ(nav->navigator.depth(), 1);
    EXPECT_EQ(nav->navigator.routeNameAt(0), QStringLiteral("/ManCustomer"));
    // Both pages ended; none was paused or resumed on the way.
    EXPECT_EQ(ProbeSceneState::log.mid(0, 3),
              (QStringList{"a:onDispose", "home:onDispose", "ManCustomer:onInitState"}));

    // Pressing the current screen's entry opens it afresh.
    auto *current = nav->navigator.top();
    ProbeSceneState::log.clear();
    button(current, QStringLiteral("고객"))->click();
    EXPECT_NE(nav->navigator.top(), current);
    EXPECT_EQ(ProbeSceneState::log.mid(0, 2),
              (QStringList{"ManCustomer:onDispose", "ManCustomer:onInitState"}));
}

TEST_F(MenuFixture, RefusalsKeepTheScreen)
{
    ProbeSceneState *screen = nav->push(QStringLiteral("/"));
    button(screen, QStringLiteral("접수"))->click();
    EXPECT_EQ(alerts(), QStringList{"콜관리 권한이 없습니다"});
    EXPECT_EQ(nav->navigator.top(), screen);

    // The refusals are lifted in turn to reach the next: the right is granted, and now the missing
    // root branch stops the press.
    staff->manCall = true;
    DataHome::rootBranch.reset();
    button(screen, QStringLiteral("접수"))->click();
    EXPECT_EQ(alerts(), QStringList{"관리가능한 지사가 없습니다"});
    EXPECT_EQ(nav->navigator.top(), screen);

    // A payment taken in a call editor and not yet applied to a saved call.
    HeldPayments::editorWorksOn(1);
    DataHome::holdCardPayment(1, {3, {}, {}, 0});
    // Home needs neither a right nor a branch, so this alert can come only from the held payment.
    button(screen, QStringLiteral("홈"))->click();
    EXPECT_EQ(alerts(), QStringList{"먼저 접수에 적용하지않은 카드결제를 취소하세요."});
    EXPECT_EQ(nav->navigator.top(), screen);
    // mayCloseWindow() raises the alert itself, besides returning false.
    EXPECT_FALSE(nav->navigator.mayCloseWindow());
    EXPECT_EQ(alerts(), QStringList{"먼저 접수에 적용하지않은 카드결제를 취소하세요."});

    // One no editor works on (its screen ended, or a restart brought it back) stops nothing:
    // the board's "미처리 결제" is where it is settled.
    DataHome::releaseCardPayment(1);
    DataHome::holdCardPayment(2, {4, {}, {}, 0});
    HeldPayments::orphan(2);
    // With the branch back, the payment is the one thing left that could refuse the press.
    DataHome::rootBranch = staff->branch.front();
    button(screen, QStringLiteral("접수"))->click();
    EXPECT_TRUE(alerts().isEmpty());
    EXPECT_EQ(nav->navigator.routeNameAt(0), QStringLiteral("/DrCallList"));
    DataHome::pendingCardPayments.reset();
    EXPECT_TRUE(nav->navigator.mayCloseWindow());
}

} // namespace
