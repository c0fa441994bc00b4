/*
 * Drives the driver picker with synthetic Qt events and checks that the search field, the pick
 * field and the drop-down menu stay in step with one DriverAssignment. The fixture signs staff in,
 * loads forty made-up drivers through the fake host and chooses a branch before a view is built.
 * Keys and clicks then go through the widgets to the assignment, whose selection the pick field
 * shows. Two of the tests also save a picture of the panel in the temporary folder.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include "core/board/driver_assignment.h"
#include "board/board_action_host_fake.h"
#include "scenes/board/widget_driver_assignment.h"

namespace tavlin {
namespace {

using board_test::branch;

// Builds the reply to the driver list request, with ids 100 to 139. The test for branch 12 comes
// first, so i = 15, which fits both conditions, belongs to 12; i = 0 belongs to 1 and i = 16 to
// 11.
std::string demoDrivers()
{
    static const char *names[] = {"김민수", "이영호", "박지훈", "최성민", "정대현", "강동원", "조현우", "윤서준"};
    json::JsonOut rows = json::JsonOut::array();
    for (int i = 0; i < 40; ++i) {
        json::JsonOut d;
        d["iddriver"] = 100 + i;
        d["idbranch"] = i % 4 == 3 ? 12 : (i % 5 == 0 ? 1 : 11);
        d["regcode"] = "D" + std::to_string(i);
        // Names repeat every eight rows with the round as suffix, which keeps them distinct: i = 0
        // is 김민수, i = 8 is 김민수1 and i = 16 is 김민수2.
        d["name"] = std::string(names[i % 8]) + (i >= 8 ? std::to_string(i / 8) : "");
        // Adding 1000 keeps the last part at four digits, so a search for 1016 can match the row i
        // = 16 alone.
        d["telno"] = "0105555" + std::to_string(1000 + i);
        rows.push_back(d);
    }
    json::JsonOut body;
    body["result"] = 0;
    body["data"] = rows;
    return json::dump(body);
}

// Sends the press without a release. sendEvent delivers before it returns, so the caller can check
// the effect on its next line.
void press(QWidget *w)
{
    QMouseEvent e(QEvent::MouseButtonPress, QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                  Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

// Sends one key press per character with key code 0, so the text alone carries the input. A key of
// 0 means no special key follows; empty text with a key sends that key by itself.
void type(QWidget *w, const QString &text, int key = 0)
{
    for (QChar c : text) {
        QKeyEvent e(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(w, &e);
    }
    if (key) {
        QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &e);
    }
}

class DriverAssignmentViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        board_test::signIn({branch(11, 200), branch(12, 200)});
        // The load must come before the answer, which replies to its request. That request stays
        // first in host.sent, so a test's own request is found at index 1.
        assignment.loadDrivers();
        host.answer(demoDrivers());
        assignment.onSelectCallChanged(11);
    }
    void TearDown() override { DataHome::signedInStaff.reset(); }

    // The view of call 501 shown, with its fields and menu.
    void showView()
    {
        view = std::make_unique<DriverAssignmentView>(assignment, 11, 501);
        view->resize(560, 230);
        view->show();
        search = view->findChild<QLineEdit *>(QStringLiteral("driverSearch"));
        pick = view->findChild<QLineEdit *>(QStringLiteral("driverPick"));
        menu = view->findChild<QListView *>(QStringLiteral("driverMenu"));
        ASSERT_TRUE(search && pick && menu);
    }

    // The order of these members matters: the assignment is built on the host and the view on the
    // assignment, and destruction runs the other way round, view first.
    board_test::FakeBoardHost host;
    DriverAssignment assignment{host, host.refetch()};
    std::unique_ptr<DriverAssignmentView> view;
    QLineEdit *search = nullptr;
    QLineEdit *pick = nullptr;
    QListView *menu = nullptr;
};

TEST_F(DriverAssignmentViewTest, TypingPicksTheFirstMatchEnterClosesTheMenuAndBaechaSendsIt)
{
    showView();
    EXPECT_EQ(pick->text(), QStringLiteral("김민수 / 010-5555-1000 / 1 ▼"));
    EXPECT_FALSE(menu->isVisible());

    press(pick);
    EXPECT_TRUE(menu->isVisible());
    press(pick);
    EXPECT_FALSE(menu->isVisible());

    // Typing filters the menu and picks at once: the field already shows driver i = 16 before
    // Enter is pressed.
    type(search, QStringLiteral("1016"));
    EXPECT_TRUE(menu->isVisible());
    EXPECT_EQ(menu->model()->rowCount(), 1);
    EXPECT_EQ(pick->text(), QStringLiteral("김민수2 / 010-5555-1016 / 11 ▼"));
    const QString picture = QDir::temp().filePath(QStringLiteral("driver_assignment_panel.png"));
    EXPECT_TRUE(view->grab().save(picture));

    // Enter empties the search, which brings back the full list, yet the pick made by typing
    // stays.
    type(search, {}, Qt::Key_Return);
    EXPECT_TRUE(search->text().isEmpty());
    EXPECT_FALSE(menu->isVisible());
    EXPECT_EQ(pick->text(), QStringLiteral("김민수2 / 010-5555-1016 / 11 ▼"));
    EXPECT_GT(menu->model()->rowCount(), 1);

    view->findChild<QPushButton *>(QStringLiteral("drCallListBaechaButton"))->click();
    // Index 0 is the driver list request from SetUp. The iddriver 116 in the body is 100 + 16, the
    // driver found by 1016.
    ASSERT_EQ(host.sent.size(), 2u);
    EXPECT_EQ(host.sent[1].body, R"({"data":{"idstaff":3,"iddrcall":501,"iddriver":116}})");
}

// "기사 선택" by keyboard, as a combo box: each opening key opens the menu on the picked
// driver with the keyboard in it, Esc closes it, the arrows and Enter pick another.
TEST_F(DriverAssignmentViewTest, ThePickFieldOpensByKeysAndTheMenuPicksByArrowsAndEnter)
{
    showView();
    const auto keyOn = [](QWidget *w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QKeyEvent e(QEvent::KeyPress, key, mods);
        QCoreApplication::sendEvent(w, &e);
    };
    // Kept as a copy to compare with after each key; the assertion guards the dereferences below.
    const std::optional<Driver2> picked = assignment.selectedDriver();
    ASSERT_TRUE(picked);
    const struct
    {
        int key;
        Qt::KeyboardModifiers mods;
    } opening[] = {{Qt::Key_Return, Qt::NoModifier}, {Qt::Key_Enter, Qt::KeypadModifier},
                   {Qt::Key_Space, Qt::NoModifier},  {Qt::Key_F4, Qt::NoModifier},
                   {Qt::Key_Down, Qt::AltModifier}};
    for (const auto &o : opening) {
        SCOPED_TRACE(o.key);
        pick->setFocus();
        keyOn(pick, o.key, o.mods);
        ASSERT_TRUE(menu->isVisible());
        // Asks for the focus within the view, which Qt keeps even while the window itself is not
        // active.
        EXPECT_EQ(view->focusWidget(), menu);
        EXPECT_TRUE(menu->currentIndex().data(DriverListModel::SelectedRole).toBool()) << "on the picked driver";
        keyOn(menu, Qt::Key_Escape);
        EXPECT_FALSE(menu->isVisible());
        EXPECT_EQ(view->focusWidget(), pick);
        EXPECT_EQ(assignment.selectedDriver()->iddriver, picked->iddriver) << "Esc picks nothing";
    }
    keyOn(pick, Qt::Key_F4);
    keyOn(menu, Qt::Key_Down);
    keyOn(menu, Qt::Key_Down);
    // Read before Enter, while the menu is still open on the row about to be picked.
    const QString chosen = menu->currentIndex().data().toString();
    keyOn(menu, Qt::Key_Return);
    EXPECT_FALSE(menu->isVisible());
    EXPECT_EQ(view->focusWidget(), pick);
    EXPECT_NE(assignment.selectedDriver()->iddriver, picked->iddriver);
    // Compares the part up to the first space, the name, because the field adds a ▼ that the menu
    // row need not have.
    EXPECT_TRUE(pick->text().startsWith(chosen.section(u' ', 0, 0))) << pick->text().toStdString();
}

TEST_F(DriverAssignmentViewTest, OpenMenuPicture)
{
    DriverAssignmentView view(assignment, 11, 501);
    view.resize(560, 230);
    view.show();
    // Opened through the assignment rather than by a key, so the view has to follow a change that
    // did not start in its own widgets.
    assignment.setMenuOpen(true);
    assignment.onDriverSelected(assignment.drivers().driverAt(2));
    EXPECT_TRUE(view.grab().save(QDir::temp().filePath(QStringLiteral("driver_assignment_menu.png"))));
}

} // namespace
} // namespace tavlin
