// The card lists (staff members, suggestions) take the keys of every list: Tab enters the list
// and leaves it, the arrows choose a card, Space keeps it, Enter is the card's first action, and
// only the chosen card's buttons come after the list in the Tab order.
#include "app/screen_base/alert_dialog.h"
#include "app/keyboard_habits.h"
#include "qt_key_helpers.h"
#include "scenes/staff/scene_man_staff.h"
#include "scenes/suggestions/scene_suggestion.h"
#include "screens_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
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
    const char *list;   // the cards' scroll area
    const char *before; // the widget before the list in the Tab order
    std::function<QList<QWidget *>(MySceneState *)> cards;
    // Enter on the chosen card did its first action.
    std::function<bool(MySceneState *, QWidget *card)> entered;
};

template <class State, class Card> QList<QWidget *> cardsOf(MySceneState *screen)
{
    QList<QWidget *> cards;
    for (const QPointer<Card> &card : static_cast<State *>(screen)->cards())
        if (card)
            cards << card;
    return cards;
}

int chosen(const QList<QWidget *> &cards)
{
    int at = -1;
    for (int row = 0; row < cards.size(); ++row)
        if (cards[row]->property("selected").toBool()) {
            if (at >= 0)
                return -2; // two chosen
            at = row;
        }
    return at;
}

QColor borderOf(QWidget *card)
{
    return card->grab().toImage().pixelColor(1, card->height() / 2);
}

TEST_F(CardListKeysTest, CardListsTakeTheKeysOfEveryList)
{
    // Two more members at the head office, so its list has three cards.
    for (const char *login : {"keys1", "keys2"}) {
        const auto reply = ask([&](auto cb) {
            m_screen->registerStaff(1, QString::fromLatin1(login), QStringLiteral("키보드"),
                                    QStringLiteral("01012345678"), QStringLiteral("pass1234"), false, false,
                                    true, false, cb);
        });
        ASSERT_GE(reply.value("result", -1), 0) << reply.dump();
    }
    const CardScreen screens[] = {
        {"/ManStaff", "manStaffCards", "manStaffAddButton", cardsOf<ManStaffSceneState, StaffCard>,
         [](MySceneState *screen, QWidget *card) {
             // "변경": the edit panel, filled from the card's member.
             auto *staff = static_cast<ManStaffSceneState *>(screen);
             return staff->editPanel()->isVisible() &&
                    static_cast<StaffCard *>(card)->title()->text().contains(
                        staff->editPanel()->field(StaffField::loginId)->text());
         }},
        {"/Suggestion", "suggestionCards", "suggestionAddButton", cardsOf<SuggestionSceneState, SuggestionCard>,
         [](MySceneState *, QWidget *card) { return static_cast<SuggestionCard *>(card)->isOpen(); }},
    };
    for (const CardScreen &s : screens) {
        SCOPED_TRACE(s.route);
        MySceneState *screen = m_appNav.pushNamed(QString::fromLatin1(s.route));
        ASSERT_TRUE(waitFor([&] { return s.cards(screen).size() >= 3; }));
        auto *list = screen->findChild<QScrollArea *>(QString::fromLatin1(s.list));
        auto *before = screen->findChild<QWidget *>(QString::fromLatin1(s.before));
        ASSERT_TRUE(list && before);
        const QList<QWidget *> cards = s.cards(screen);
        const int last = int(cards.size()) - 1;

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
            {"Down", Qt::Key_Down, 0},   {"Down", Qt::Key_Down, 1},     {"Right", Qt::Key_Right, 2},
            {"Left", Qt::Key_Left, 1},   {"End", Qt::Key_End, last},    {"Down at the end", Qt::Key_Down, last},
            {"Home", Qt::Key_Home, 0},   {"Up at the top", Qt::Key_Up, 0}, {"Page Down", Qt::Key_PageDown, -1},
            {"Page Up", Qt::Key_PageUp, 0}, {"Space", Qt::Key_Space, 0}, {"Space again", Qt::Key_Space, 0},
        };
        for (const auto &step : steps) {
            SCOPED_TRACE(step.name);
            pressKey(list, step.key);
            if (step.row < 0)
                EXPECT_GT(chosen(cards), 0);
            else
                EXPECT_EQ(chosen(cards), step.row);
            EXPECT_EQ(focus(), list);
        }
        testing::settle(50);
        EXPECT_NE(borderOf(cards[0]), borderOf(cards[1])) << "the chosen card is marked";

        // After the list: the chosen card's buttons, then out of the list; no other card's.
        pressKey(list, Qt::Key_Down);
        ASSERT_EQ(chosen(cards), 1);
        pressKey(list, Qt::Key_Tab);
        QStringList reached;
        while (focus() && list->isAncestorOf(focus()) && reached.size() < 5) {
            auto *button = qobject_cast<QPushButton *>(focus());
            ASSERT_TRUE(button && cards[1]->isAncestorOf(button));
            reached << button->text();
            pressKey(button, Qt::Key_Tab);
        }
        EXPECT_EQ(reached.value(reached.size() - 1), QStringLiteral("삭제"));
        EXPECT_FALSE(reached.isEmpty());
        EXPECT_NE(focus(), list) << "Tab leaves the list";
        pressKey(focus(), Qt::Key_Backtab);
        for (qsizetype i = 0; i < reached.size(); ++i)
            pressKey(focus(), Qt::Key_Backtab);
        EXPECT_EQ(focus(), list) << "Shift+Tab comes back the same way";

        // Enter on the focused "삭제" asks; "아니오" keeps the card and the keyboard in the list.
        for (qsizetype i = 0; i < reached.size(); ++i)
            pressKey(focus(), Qt::Key_Tab);
        ASSERT_EQ(qobject_cast<QPushButton *>(focus())->text(), QStringLiteral("삭제"));
        pressKey(focus(), Qt::Key_Return);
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
        EXPECT_TRUE(waitFor([&] { return focus() && list->isAncestorOf(focus()); }, 5000));
        EXPECT_EQ(s.cards(screen).size(), cards.size());

        // Enter on the list is the card's first action.
        list->setFocus(Qt::TabFocusReason);
        pressKey(list, Qt::Key_Down);
        ASSERT_EQ(chosen(cards), 2);
        pressKey(list, Qt::Key_Return);
        EXPECT_TRUE(waitFor([&] { return s.entered(screen, cards[2]); }, 5000));

        // "네" on the chosen card's "삭제": the list loads again and the keyboard stays in it.
        QApplication::setActiveWindow(&m_appNav);
        list->setFocus(Qt::TabFocusReason);
        for (int i = 0; i < 3 && focus() && focus()->property("text") != QStringLiteral("삭제"); ++i)
            pressKey(focus(), Qt::Key_Tab);
        ASSERT_EQ(focus()->property("text").toString(), QStringLiteral("삭제"));
        pressKey(focus(), Qt::Key_Return);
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
        ASSERT_TRUE(waitFor([&] { return s.cards(screen).size() == cards.size() - 1; }));
        EXPECT_TRUE(waitFor([&] { return focus() == list; }, 5000))
            << (focus() ? focus()->objectName().toStdString() : std::string("nothing"));
    }
}

} // namespace
} // namespace tavlin
