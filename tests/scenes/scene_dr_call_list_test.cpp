#include <gtest/gtest.h>

#include "app/app_navigator.h"
#include "app/my_app.h"
#include "core/app_config.h"
#include "core/data_home.h"
#include "core/route_observer.h"
#include "demo_store.h"
#include "models/model_staff.h"
#include "scenes/dr_call_list_detail.h"
#include "scenes/scene_dr_call_list.h"
#include "views/widget_driver_assignment.h"
#include "serverlink/standin_fixture.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace tavlin {
namespace {

using testing::waitFor;

// The board on the real navigator against the demo office over verified HTTPS, signed in
// as the demo staff member.
class DrCallListScreen : public StandinFixture
{
protected:
    // Given to both the demo store and the app's config, so the two sides hold the same key.
    static constexpr const char *kFieldKey = "0123456789abcdef0123456789abcdef";

    void SetUp() override
    {
        // m_server comes from the base fixture, so its set-up runs before the demo is installed
        // and the root and CA file are read.
        StandinFixture::SetUp();
        m_demo.install(m_server);
        AppConfig config;
        config.serverRoot = QString::fromStdString(m_server.serverRoot());
        config.caFile = QString::fromStdString(m_server.caFile().string());
        config.fieldKey = QByteArray(kFieldKey);
        DataHome::setConfig(config);
        // DataHome is static and outlives the fixture, so a staff member left by an earlier test
        // is dropped before signing in.
        DataHome::signedInStaff.reset();
        m_window.resize(1400, 860);
        auto *layout = new QVBoxLayout(&m_window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(&m_nav);
        // signIn sends the login through m_nav.top(), so a scene has to be on the navigator first.
        m_nav.pushNamed(QStringLiteral("/"));
        signIn();
    }
    void TearDown() override
    {
        DataHome::signedInStaff.reset();
        DataHome::isSignedIn = false;
    }

    void signIn()
    {
        // Two layers: the outer optional says the callback has run, the inner value whether it
        // brought a reply. The wait ends on the first, and the assertion after it checks the
        // second.
        std::optional<ReplyBytes> reply;
        m_nav.top()->loginStaff("demo", "tavlin-demo", [&](ReplyBytes r) { reply = r; });
        ASSERT_TRUE(waitFor([&] { return reply.has_value(); }));
        ASSERT_TRUE(*reply);
        json::JsonDocument doc;
        ASSERT_TRUE(doc.parse((*reply)->toStdString()));
        auto staff = Staff::fromJson(doc.root()["data"]);
        ASSERT_TRUE(staff.ok()) << staff.error();
        DataHome::signedInStaff = std::make_shared<Staff>(std::move(staff).value());
        DataHome::isSignedIn = true;
    }

    // Returns once the board's opening search is over, so callers can read its rows at once.
    DrCallListSceneState *openBoard()
    {
        auto *board = dynamic_cast<DrCallListSceneState *>(m_nav.pushNamed(QStringLiteral("/DrCallList")));
        EXPECT_TRUE(board);
        m_window.show();
        EXPECT_TRUE(waitFor([&] { return !board->controller().isRequesting(); }));
        return board;
    }

    void searchAllStates(DrCallListSceneState *board)
    {
        // Lifts the state filter the board opens with; both choices are made before the search is
        // started.
        board->controller().onStateButtonSelected(0); // "전체"
        board->controller().onPeriodSelected(PeriodItem::last2days);
        board->controller().onSearchSelect();
        ASSERT_TRUE(waitFor([&] { return !board->controller().isRequesting(); }));
    }

    // Saved for a look when TAVLIN_SHOT_DIR names a folder.
    void shoot(const char *name)
    {
        const QString dir = qEnvironmentVariable("TAVLIN_SHOT_DIR");
        if (!dir.isEmpty())
            m_window.grab().save(QDir(dir).filePath(QLatin1String(name)));
    }

    standin::DemoStore m_demo{kFieldKey};
    // Declared before m_nav so that it is destroyed after it. The layout makes m_nav a child of
    // this window, and a window destroyed first would delete a child that is a member, not a heap
    // object.
    QWidget m_window;
    AppNavigator m_nav{&makeScene, routeObserver()};
};

TEST_F(DrCallListScreen, ShowsTheDemoCallsInEveryStateThroughTheFilters)
{
    auto *board = openBoard();
    ASSERT_TRUE(board);
    // A reference, so later reads through c see the rows of the second search too.
    const auto &c = board->controller();
    EXPECT_FALSE(c.callItems().empty()) << "today's open calls";
    // States 0, 4, 5, 6 and 10 stay out until the state filter is lifted.
    for (const auto &row : c.callItems())
        EXPECT_TRUE(row->state == 1 || row->state == 2 || row->state == 3 || (row->state >= 7 && row->state <= 9))
            << row->state;

    searchAllStates(board);
    std::set<int> states;
    for (const auto &row : c.callItems())
        states.insert(row->state);
    // The set drops duplicates, so its size is the number of distinct states.
    EXPECT_EQ(states.size(), 11u) << "every state 0-10 in the demo office";
    EXPECT_EQ(board->model().rowCount(), int(c.filteredCallItems().size()));
    const auto *table = board->findChild<QTableView *>(QStringLiteral("callList"));
    ASSERT_TRUE(table);
    // With no toggle on, the filtered list is as long as the full one, so the table matches both.
    EXPECT_EQ(table->model()->rowCount(), int(c.callItems().size()));

    // The own-calls and card/pay toggles and the counts line.
    int cards = 0;
    // Adds one for each row with a card amount, not the amount itself: 0, 15000 and 20000 count as
    // 2.
    for (const auto &row : c.callItems())
        cards += row->card > 0;
    board->controller().setOnlyCardPay(true);
    // Read right after the toggle without a wait: it filters the rows already loaded.
    EXPECT_EQ(board->model().rowCount(), cards);
    board->controller().setOnlyCardPay(false);
    QStringList counts;
    for (QLabel *l : board->findChildren<QLabel *>())
        if (l->text().startsWith(QStringLiteral("전체: ")))
            counts << l->text();
    // Comparing whole lists also demands exactly one such label; a second one would fail as a
    // missing one does.
    EXPECT_EQ(counts, QStringList{QStringLiteral("전체: %1").arg(c.filteredCallItems().size())});
    EXPECT_FALSE(c.callCustomers().empty()) << "the demo office has a recent app caller";
    shoot("board_all_states.png");
}

TEST_F(DrCallListScreen, SelectedRowShowsItsParticulars)
{
    auto *board = openBoard();
    ASSERT_TRUE(board);
    searchAllStates(board);
    const auto &rows = board->controller().filteredCallItems();
    const auto it = std::find_if(rows.begin(), rows.end(), [](const DrCallItemPtr &r) { return r->state == 1; });
    ASSERT_NE(it, rows.end());
    // Copied out because the refresh further down may replace the rows and leave the iterator
    // dangling.
    const int id = (*it)->iddrcall;
    board->controller()._onDrCallItemSelected(id);
    ASSERT_TRUE(waitFor([&] { return board->findChild<DrCallDetailView *>() != nullptr; }));
    auto *detail = board->findChild<DrCallDetailView *>();
    QStringList texts;
    for (QLabel *l : detail->findChildren<QLabel *>())
        texts << l->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("출발: ") + QString::fromStdString((*it)->start))) << texts.join('|').toStdString();
    QStringList buttons;
    for (QPushButton *b : detail->findChildren<QPushButton *>())
        buttons << b->text();
    for (const char *shown : {"대기로 변경", "문의로 변경", "수정", "완료", "이관", "취소", "고객관리"})
        EXPECT_TRUE(buttons.contains(QString::fromUtf8(shown))) << shown;
    // findChildren also returns invisible widgets, so these buttons must not exist in the detail
    // at all.
    for (const char *hidden : {"접수로 변경", "재접수", "환불"})
        EXPECT_FALSE(buttons.contains(QString::fromUtf8(hidden))) << hidden;
    shoot("board_selected_row.png");

    // A refresh keeps the detail widgets when the row did not change.
    board->controller().onSearchSelect();
    ASSERT_TRUE(waitFor([&] { return !board->controller().isRequesting(); }));
    // Compares addresses: a rebuilt view with the same contents is not enough.
    EXPECT_EQ(board->findChild<DrCallDetailView *>(), detail);
    // Tapped again: the detail goes.
    board->controller()._onDrCallItemSelected(id);
    EXPECT_TRUE(waitFor([&] { return board->findChild<DrCallDetailView *>() == nullptr; }));
}

TEST_F(DrCallListScreen, SelectedRowsButtonsActOnItsCallAndItsDriverLineShows)
{
    auto *board = openBoard();
    ASSERT_TRUE(board);
    searchAllStates(board);
    const auto &rows = board->controller().filteredCallItems();
    // Needs a call with no driver yet, for which the detail is expected to hold the assignment
    // view.
    const auto it = std::find_if(rows.begin(), rows.end(),
                                 [](const DrCallItemPtr &r) { return r->state == 1 && r->iddriver == 0; });
    ASSERT_NE(it, rows.end());
    const int id = (*it)->iddrcall;
    board->controller()._onDrCallItemSelected(id);
    ASSERT_TRUE(waitFor([&] { return board->findChild<DriverAssignmentView *>() != nullptr; }));
    QPushButton *toWait = nullptr;
    for (QPushButton *b : board->findChild<DrCallDetailView *>()->findChildren<QPushButton *>())
        if (b->text() == QStringLiteral("대기로 변경"))
            toWait = b;
    // click() does nothing on a disabled button, so this fails here instead of as a timeout below.
    ASSERT_TRUE(toWait && toWait->isEnabled());
    // Should take the call from state 1 to 8. The wait tests selectedItem() for null first, as it
    // polls while the row is being updated.
    toWait->click();
    // The server changes the call; the board fetches it again and patches its row.
    EXPECT_TRUE(waitFor([&] { return board->controller().selectedItem() && board->controller().selectedItem()->state == 8; }));
}

} // namespace
} // namespace tavlin
