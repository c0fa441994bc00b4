/*
 * Checks how replies and dialog answers reach a live screen, and that they are dropped once their
 * receiver is gone. Raw reply bytes go through replyTo, which ends in the notice bar, an alert or
 * the data handler, and the fixture reads the visible widgets to see which. The later tests let
 * requests and questions finish after a tab or screen has ended. Answers to unsent requests come
 * through posted events, so runPosted is what delivers them.
 */
#include "app/screen_base/alert_dialog.h"
#include "app/screen_base/notice_bar.h"
#include "core/home/data_home.h"
#include "probe_scene.h"
#include "qt_test_helpers.h"

#include <QCoreApplication>
#include <QPushButton>
#include <gtest/gtest.h>

namespace tavlin {
namespace {

using tavlin::testing::runPosted;

// The screen's initializer pushes onto nav, so nav has to be declared before it.
struct ReplyFixture : ::testing::Test
{
    ProbeNavigator nav;
    ProbeSceneState *screen = nav.push(QStringLiteral("/a"));

    // A hidden bar remains a child of the navigator, so only a visible one counts; otherwise the
    // text of an earlier notice would be reported.
    QString notice() const
    {
        auto *bar = nav.navigator.findChild<NoticeBar *>();
        return bar && bar->isVisible() ? bar->text() : QString();
    }
    // Only visible dialogs count, since a dismissed one can remain a child until posted deletions
    // run.
    QStringList alerts() const
    {
        QStringList texts;
        for (auto *d : nav.navigator.findChildren<AlertDialog *>())
            if (d->isVisible())
                texts << d->findChild<QLabel *>(QStringLiteral("alertMessage"))->text();
        return texts;
    }
    void TearDown() override { runPosted(); }
};

TEST_F(ReplyFixture, ReplyToShowsTheNoticeTheAlertOrHandsOverTheData)
{
    const struct
    {
        const char *name;
        ReplyBytes bytes;
        const char *notice;
        const char *alert;
        bool data;
    } cases[] = {
        {"absent", std::nullopt, "통신 상태가 원할하지 않습니다. 잠시 후 다시 해 주세요", "", false},
        {"empty", QByteArray(""), "통신 상태가 원할하지 않습니다. 잠시 후 다시 해 주세요", "", false},
        {"not JSON", QByteArray("<html>"), "통신 상태가 원할하지 않습니다. 잠시 후 다시 해 주세요", "", false},
        {"result abc", QByteArray(R"({"result":"abc"})"), "통신 상태가 원할하지 않습니다. 잠시 후 다시 해 주세요", "",
         false},
        {"refused", QByteArray(R"({"result":"-1","message":"콜관리 권한이 없습니다"})"), "",
         "콜관리 권한이 없습니다", false},
        {"refused number", QByteArray(R"({"result":-1,"message":"이미 배차된 콜입니다"})"), "",
         "이미 배차된 콜입니다", false},
        {"data", QByteArray(R"({"result":0,"data":{"n":3}})"), "", "", true},
        {"data null", QByteArray(R"({"result":0,"data":null})"), "", "", true},
    };
    for (const auto &c : cases) {
        // Each case gets a page of its own, popped at the end, so nothing it opened is left for
        // the next case.
        ProbeSceneState *s = nav.push(QStringLiteral("/b"));
        int handed = 0;
        ReplyCallback cb = replyTo(s->host(), kNoReplyText, [&](const CommandReply &reply) {
            ++handed;
            // This holds for "data":null as well: a result of 0 decides that there is data, and
            // reading it is left to the handler.
            EXPECT_TRUE(reply.hasData());
        });
        cb(c.bytes);
        EXPECT_EQ(notice(), QString::fromUtf8(c.notice)) << c.name;
        // The first character is tested, so an empty string stands for no alert at all rather than
        // for an alert with empty text.
        EXPECT_EQ(alerts(), *c.alert ? QStringList{QString::fromUtf8(c.alert)} : QStringList()) << c.name;
        EXPECT_EQ(handed, c.data ? 1 : 0) << c.name;
        for (auto *d : nav.navigator.findChildren<AlertDialog *>())
            d->dismiss();
        // Hiding the bar makes notice() empty again for the next case. The first case shows a
        // notice, so there is a bar to find.
        nav.navigator.findChild<NoticeBar *>()->hide();
        nav.navigator.pop();
        runPosted();
    }
}

TEST_F(ReplyFixture, ARecordTheReaderRefusesIsShownAsNoReply)
{
    auto readCount = [](json::Element e) -> Expected<int> {
        json::ObjectReader in(e, "count");
        const int n = in.integer("n");
        return in.finish(int(n));
    };
    std::vector<int> got;
    // The count is sent as the text "7" and still reads as the integer 7.
    replyTo(screen->host(), kNoReplySignInText, readCount, [&](int n) { got.push_back(n); })(
        QByteArray(R"({"result":0,"data":{"n":"7"}})"));
    EXPECT_EQ(got, std::vector<int>{7});
    EXPECT_EQ(notice(), QString());

    // The result is 0, but null is no object to read n from. The reader fails, the handler is
    // skipped and got keeps its single 7.
    replyTo(screen->host(), kNoReplySignInText, readCount, [&](int n) { got.push_back(n); })(
        QByteArray(R"({"result":0,"data":null})"));
    EXPECT_EQ(got, std::vector<int>{7});
    EXPECT_EQ(notice(), QStringLiteral("통신 상태가 원할하지 않습니다. 잠시 후 다시 로그인해 주세요"));
    EXPECT_TRUE(alerts().isEmpty());
}

TEST_F(ReplyFixture, SuccessNoticesUseTheSameBarAndANewOneReplacesIt)
{
    screen->host().notice(QStringLiteral("저장되었습니다"));
    screen->host().notice(QStringLiteral("삭제되었습니다"));
    EXPECT_EQ(nav.navigator.findChildren<NoticeBar *>().size(), 1);
    EXPECT_EQ(notice(), QStringLiteral("삭제되었습니다"));
    auto *bar = nav.navigator.findChild<NoticeBar *>();
    // QRect::bottom() is top + height - 1, so in a window 600 high a bar that touches the lower
    // edge reports 599.
    EXPECT_EQ(bar->geometry().bottom(), nav.navigator.height() - 1) << "at the bottom of the window";
    EXPECT_EQ(bar->width(), nav.navigator.width());
}

// Nobody is signed in, so AUTOCALLCHK is not sent and the caller hears "no reply" later.
TEST_F(ReplyFixture, NotSentAnswersGoOnlyToReceiversThatStillExist)
{
    int toScreen = 0;
    screen->host().commands().checkAutoExportAuth([&](ReplyBytes reply) {
        EXPECT_FALSE(reply);
        ++toScreen;
    });
    EXPECT_EQ(toScreen, 0) << "never from inside the call";
    runPosted();
    EXPECT_EQ(toScreen, 1);

    auto *tab = new QWidget(screen);
    int toTab = 0;
    // Naming the tab ties the answer to the tab's life instead of the screen's, which goes on.
    screen->host().commands().checkAutoExportAuth({tab, [&](ReplyBytes) { ++toTab; }});
    delete tab; // the editor tab closed before the answer came
    runPosted();
    EXPECT_EQ(toTab, 0);

    int toEnded = 0;
    ProbeSceneState *ending = nav.push(QStringLiteral("/b"));
    // A plain lambda names no receiver and is tied to the screen whose host sent it; popping that
    // screen drops the answer.
    ending->host().commands().checkAutoExportAuth([&](ReplyBytes) { ++toEnded; });
    nav.navigator.pop();
    runPosted();
    EXPECT_EQ(toEnded, 0);
}

TEST_F(ReplyFixture, DialogAnswersForAClosedTabGoNowhere)
{
    auto *tab = new QWidget(screen);
    int answered = 0;
    // Both answers name the tab as receiver, so neither button can reach the counter once it is
    // deleted.
    screen->host().askYesNo(QStringLiteral("삭제할까요?"), {tab, [&] { ++answered; }}, {tab, [&] { ++answered; }});
    // The dialog is looked up under the window; it does not belong to the tab and stays open when
    // the tab goes.
    QPointer<AlertDialog> dialog = screen->window()->findChild<AlertDialog *>(QStringLiteral("questionDialog"));
    delete tab;
    for (auto *button : dialog->findChildren<QPushButton *>())
        if (button->text() == QStringLiteral("네"))
            button->click();
    runPosted();
    EXPECT_EQ(answered, 0);
}

} // namespace
} // namespace tavlin
