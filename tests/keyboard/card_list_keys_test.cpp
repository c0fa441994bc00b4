// The card lists (staff members, suggestions) take the keys of every list: Tab enters the list
// and leaves it, the arrows choose a card, Space keeps it, Enter is the card's first action, and
// only the chosen card's drawn buttons come after the list in the Tab order.
#include "app/screen_base/alert_dialog.h"
#include "app/keyboard_habits.h"
#include "app/kit/row_buttons.h"
#include "core/kit/list_roles.h"
#include "qt_key_helpers.h"
#include "scenes/staff/scene_man_staff.h"
#include "scenes/suggestions/scene_suggestion.h"
#include "screens_fixture.h"

#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <gtest/gtest.h>

namespace tavlin {
namespace {

using testing::pressKey;
using testing::waitFor;

class CardListKeysTest : public ScreensFixture
{
protected:
    QWidget *focus() const { return m_appNav.focusWidget(); }
};

struct CardScreen
{
    const char *route;
    const char *list;   // the cards' list view
    const char *before; // the widget before the list in the Tab order
    // Enter on the chosen card did its first action.
    std::function<bool(MySceneState *, QListView *list, int row)> entered;
};

int chosen(const QListView *list)
{
    int at = -1;
    for (int row = 0; row < list->model()->rowCount(); ++row)
        if (list->model()->index(row, 0).data(SelectedRowRole).toBool()) {
            if (at >= 0)
                return -2; // two chosen
            at = row;
        }
    return at;
}

QColor borderOf(QListView *list, int row)
{
    const QRect card = list->visualRect(list->model()->index(row, 0));
    return list->viewport()->grab(card).toImage().pixelColor(1, card.height() / 2);
}

TEST_F(CardListKeysTest, CardListsTakeTheKeysOfEveryList)
{
    // Two more members at the head office, so its list has three cards.
    for (const char *login : {"keys1", "keys2"}) {
        const auto reply = ask([&](auto cb) {
            m_screen->host().commands().registerStaff(1, QString::fromLatin1(login), QStringLiteral("키보드"),
                                    QStringLiteral("01012345678"), QStringLiteral("pass1234"), false, false,
                                    true, false, cb);
        });
        ASSERT_GE(reply.value("result", -1), 0) << reply.dump();
    }
    const CardScreen screens[] = {
        {"/ManStaff", "manStaffCards", "manStaffAddButton",
         [](MySceneState *screen, QListView *list, int row) {
             // "변경": the edit panel, filled from the card's member.
             auto *staff = static_cast<ManStaffSceneState *>(screen);
             return staff->editPanel()->isVisible() &&
                    list->model()->index(row, 0).data().toString().contains(
                        staff->editPanel()->field(StaffField::loginId)->text());
         }},
        {"/Suggestion", "suggestionCards", "suggestionAddButton",
         [](MySceneState *screen, QListView *list, int row) {
             return static_cast<SuggestionSceneState *>(screen)->cards()->textOf(list->model()->index(row, 0)).open;
         }},
    };
    for (const CardScreen &s : screens) {
        SCOPED_TRACE(s.route);
        MySceneState *screen = m_appNav.pushNamed(QString::fromLatin1(s.route));
        auto *list = screen->findChild<QListView *>(QString::fromLatin1(s.list));
        auto *before = screen->findChild<QWidget *>(QString::fromLatin1(s.before));
        ASSERT_TRUE(list && before);
        ASSERT_TRUE(waitFor([&] { return list->model()->rowCount() >= 3; }));
        const int rows = list->model()->rowCount();
        const int last = rows - 1;
        RowButtons *buttons = RowButtons::of(list);
        ASSERT_TRUE(buttons);

        QApplication::setActiveWindow(&m_appNav);
        ASSERT_TRUE(waitFor([&] { return m_appNav.isActiveWindow(); }));

        // Tab enters the list; the ring shows around it.
        before->setFocus(Qt::TabFocusReason);
        pressKey(before, Qt::Key_Tab);
        ASSERT_EQ(focus(), list);
        QWidget *ring = focusRingOf(&m_appNav);
        ASSERT_TRUE(ring && ring->isVisible());
        EXPECT_TRUE(ring->geometry().intersects(QRect(list->mapTo(&m_appNav, QPoint(0, 0)), list->size())));

        const struct
        {
            const char *name;
            int key;
            int row; // -1: past the first card
        } steps[] = {
            // The first arrow, whichever, chooses the card the list points at.
            {"Right first", Qt::Key_Right, 0}, {"Down", Qt::Key_Down, 1}, {"Right", Qt::Key_Right, 2},
            {"Left", Qt::Key_Left, 1},   {"End", Qt::Key_End, last},    {"Down at the end", Qt::Key_Down, last},
            {"Home", Qt::Key_Home, 0},   {"Up at the top", Qt::Key_Up, 0}, {"Page Down", Qt::Key_PageDown, -1},
            {"Page Up", Qt::Key_PageUp, 0}, {"Space", Qt::Key_Space, 0}, {"Space again", Qt::Key_Space, 0},
        };
        for (const auto &step : steps) {
            SCOPED_TRACE(step.name);
            pressKey(list, step.key);
            if (step.row < 0)
                EXPECT_GT(chosen(list), 0);
            else
                EXPECT_EQ(chosen(list), step.row);
            EXPECT_EQ(focus(), list);
        }
        testing::settle(50);
        EXPECT_NE(borderOf(list, 0), borderOf(list, 1)) << "the chosen card is marked";

        // After the list: the chosen card's buttons, then out of the list; no other card's.
        pressKey(list, Qt::Key_Down);
        ASSERT_EQ(chosen(list), 1);
        pressKey(list, Qt::Key_Tab);
        QStringList reached;
        while (focus() == list && buttons->keyed() >= 0 && reached.size() < 5) {
            EXPECT_EQ(list->currentIndex().row(), 1) << "the chosen card's buttons";
            reached << buttons->labels().value(buttons->keyed());
            pressKey(list, Qt::Key_Tab);
        }
        EXPECT_EQ(reached.value(reached.size() - 1), QStringLiteral("삭제"));
        EXPECT_FALSE(reached.isEmpty());
        EXPECT_NE(focus(), list) << "Tab leaves the list";
        pressKey(focus(), Qt::Key_Backtab);
        for (qsizetype i = 0; i < reached.size(); ++i)
            pressKey(focus(), Qt::Key_Backtab);
        EXPECT_EQ(focus(), list) << "Shift+Tab comes back the same way";
        EXPECT_EQ(buttons->keyed(), -1);

        // Enter on the walked-to "삭제" asks; "아니오" keeps the card and the keyboard in the list.
        for (qsizetype i = 0; i < reached.size(); ++i)
            pressKey(list, Qt::Key_Tab);
        ASSERT_EQ(buttons->labels().value(buttons->keyed()), QStringLiteral("삭제"));
        pressKey(list, Qt::Key_Return);
        AlertDialog *question = nullptr;
        ASSERT_TRUE(waitFor([&] {
            for (AlertDialog *d : m_appNav.findChildren<AlertDialog *>())
                if (d->isVisible())
                    question = d;
            return question != nullptr;
        }));
        QPointer<AlertDialog> asked = question;
        pressKey(question->declineButton(), Qt::Key_Return);
        ASSERT_TRUE(waitFor([&] { return !asked; }));
        QApplication::setActiveWindow(&m_appNav);
        EXPECT_TRUE(waitFor([&] { return focus() == list; }, 5000));
        EXPECT_EQ(list->model()->rowCount(), rows);

        // Enter on the list is the card's first action.
        list->setFocus(Qt::TabFocusReason);
        pressKey(list, Qt::Key_Down);
        ASSERT_EQ(chosen(list), 2);
        pressKey(list, Qt::Key_Return);
        EXPECT_TRUE(waitFor([&] { return s.entered(screen, list, 2); }, 5000));

        // "네" on the chosen card's "삭제": the list loads again and the keyboard stays in it.
        QApplication::setActiveWindow(&m_appNav);
        list->setFocus(Qt::TabFocusReason);
        for (int i = 0; i < 3 && buttons->labels().value(buttons->keyed()) != QStringLiteral("삭제"); ++i)
            pressKey(list, Qt::Key_Tab);
        ASSERT_EQ(focus(), list);
        ASSERT_EQ(buttons->labels().value(buttons->keyed()), QStringLiteral("삭제"));
        pressKey(list, Qt::Key_Return);
        question = nullptr;
        ASSERT_TRUE(waitFor([&] {
            for (AlertDialog *d : m_appNav.findChildren<AlertDialog *>())
                if (d->isVisible())
                    question = d;
            return question != nullptr;
        }));
        asked = question;
        question->confirmButton()->click();
        ASSERT_TRUE(waitFor([&] { return !asked; }));
        QApplication::setActiveWindow(&m_appNav);
        ASSERT_TRUE(waitFor([&] { return list->model()->rowCount() == rows - 1; }));
        EXPECT_TRUE(waitFor([&] { return focus() == list; }, 5000))
            << (focus() ? focus()->objectName().toStdString() : std::string("nothing"));
    }
}

} // namespace
} // namespace tavlin
