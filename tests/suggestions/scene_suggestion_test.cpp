// The suggestion screen as drawn over the demo office, and the home screen's way to it.
#include "app/app_navigator.h"
#include "screen_base/demo_office_fixture.h"
#include "app/kit/fields/limited_text_edit.h"
#include "app/my_app.h"
#include "scenes/home/scene_home.h"
#include "scenes/suggestions/scene_suggestion.h"
#include "scenes/suggestions/suggestion_parts.h"
#include "row_button_clicks.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QHelpEvent>
#include <QListView>
#include <QPushButton>
#include <QToolTip>

namespace tavlin {
namespace {

// Ignores the route name, so this navigator can show nothing but suggestion scenes.
std::unique_ptr<MyScene> makeSuggestionScene(const QString &, const SceneArguments &)
{
    return std::make_unique<SuggestionScene>(SceneId::suggestion);
}

// Each test starts signed in, on a shown suggestion screen whose cards have arrived.
class SuggestionSceneTest : public DemoOfficeFixture
{
protected:
    void SetUp() override
    {
        DemoOfficeFixture::SetUp();
        signIn();
        m_suggestNav.resize(1024, 480);
        m_suggestNav.show();
        m_screen = static_cast<SuggestionSceneState *>(m_suggestNav.pushNamed(QStringLiteral("/Suggestion")));
        // The tests look up four cards, 451, 453, 454 and 455, so at least four rows must be there
        // before they begin.
        ASSERT_TRUE(testing::waitFor([&] { return m_screen->list()->model()->rowCount() > 3; }));
    }

    // The row of a report's card, or -1.
    int card(int idsuggestion) const
    {
        // Cards are found by id, so the tests do not depend on the order of the list.
        const QAbstractItemModel *model = m_screen->list()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            if (model->index(row, 0).data(SuggestionModel::IdRole).toInt() == idsuggestion)
                return row;
        return -1;
    }
    SuggestionCardText shown(int row) const { return m_screen->cards()->textOf(m_screen->list()->model()->index(row, 0)); }
    QList<int> buttonsOf(int row) const { return m_screen->cards()->buttons()->shownOf(row); }
    // Pasted where the cursor stands, at the end.
    static void typeAtEnd(LimitedTextEdit *field, const QString &text)
    {
        // Moving to the end also drops any selection, which the paste would otherwise replace.
        field->moveCursor(QTextCursor::End);
        QApplication::clipboard()->setText(text);
        field->paste();
    }

    // Must stay above the navigator, which is given it on construction and is destroyed before it.
    RouteObserver m_observer;
    AppNavigator m_suggestNav{&makeSuggestionScene, m_observer};
    SuggestionSceneState *m_screen = nullptr;
};

TEST_F(SuggestionSceneTest, AnAnsweredCardHasNoChangeAndOpensOnItsAnswer)
{
    EXPECT_EQ(m_screen->focusWidget(), m_screen->addButton());
    const int answered = card(453);
    ASSERT_GE(answered, 0);
    EXPECT_TRUE(shown(answered).answered);
    EXPECT_EQ(buttonsOf(answered), QList<int>{SuggestionCards::remove}) << "no \"변경\"";
    EXPECT_EQ(shown(answered).title, QStringLiteral("접수 화면 글자 크기"));
    EXPECT_FALSE(shown(answered).open);
    // Taken before the click, as the measure for the growth checked below.
    const int closedHeight = m_screen->cards()->cardRect(answered).height();

    ASSERT_TRUE(testing::clickRow(m_screen->list(), answered));
    ASSERT_TRUE(shown(answered).open);
    // An open card leaves the title empty and shows the whole text as its content.
    EXPECT_TRUE(shown(answered).title.isEmpty());
    EXPECT_TRUE(shown(answered).content.contains(QStringLiteral("\n글자 크기를 고를 수 있게")));
    EXPECT_EQ(shown(answered).answerDate, QStringLiteral("검토일 2026-12-08 10:20:00"));
    EXPECT_FALSE(shown(answered).answer.isEmpty());
    EXPECT_TRUE(testing::waitFor([&] { return m_screen->cards()->cardRect(answered).height() > closedHeight; }))
        << "the open card grows to its text";

    const int open = card(455);
    ASSERT_GE(open, 0);
    EXPECT_FALSE(shown(open).answered);
    EXPECT_EQ(buttonsOf(open), (QList<int>{SuggestionCards::change, SuggestionCards::remove}));

    // A title cut with "…" shows whole as the tool tip.
    QWidget *viewport = m_screen->list()->viewport();
    // The point is 300 right and 20 down from the card's corner and has to fall on the title; a
    // changed header layout may need another offset.
    const QPoint onTitle = m_screen->cards()->cardRect(card(454)).topLeft() + QPoint(300, 20);
    QHelpEvent tip(QEvent::ToolTip, onTitle, viewport->mapToGlobal(onTitle));
    // sendEvent returns after the event is handled, so the tip's text can be read at once.
    QApplication::sendEvent(viewport, &tip);
    EXPECT_EQ(QToolTip::text(), shown(card(454)).title);
    // Without this, an empty tip and an empty title would pass as equal.
    EXPECT_FALSE(QToolTip::text().isEmpty());
}

// The open card's text wraps across the list's width: a narrower window makes it taller, and
// the buttons stay at the header's right end inside the card.
TEST_F(SuggestionSceneTest, AnOpenCardWrapsItsTextToTheListsWidth)
{
    const int answered = card(453);
    ASSERT_TRUE(testing::clickRow(m_screen->list(), answered));
    SuggestionCards *cards = m_screen->cards();
    ASSERT_TRUE(testing::waitFor([&] { return cards->cardRect(answered).height() > cards->cardRect(card(455)).height(); }));
    testing::settle(50);
    const QRect wide = cards->cardRect(answered);
    // The card may fall short of the viewport by the spacing on both sides and one pixel: with a
    // viewport of 1000 and a spacing of 5, at least 989.
    EXPECT_GE(wide.width(), m_screen->list()->viewport()->width() - 2 * m_screen->list()->spacing() - 1);
    const QRect remove = cards->buttons()->buttonRect(answered, SuggestionCards::remove);
    EXPECT_TRUE(wide.contains(remove));
    EXPECT_GT(remove.left(), wide.center().x()) << "at the right end";

    // Narrows the list alone; the window keeps its size.
    m_screen->list()->setFixedWidth(300);
    EXPECT_TRUE(testing::waitFor([&] { return cards->cardRect(answered).height() > wide.height(); }))
        << cards->cardRect(answered).height() << " after " << wide.height();
    EXPECT_LT(cards->cardRect(answered).width(), wide.width());
    EXPECT_TRUE(cards->cardRect(answered).contains(cards->buttons()->buttonRect(answered, SuggestionCards::remove)));
}

TEST_F(SuggestionSceneTest, TheAddPanelTakes3000CharactersAndTheEditPanel5000)
{
    m_screen->addButton()->click();
    LimitedTextEdit *add = m_screen->addPanel()->field();
    ASSERT_TRUE(m_screen->addPanel()->isVisible());
    EXPECT_EQ(m_screen->focusWidget(), add);
    // '가' is a single QChar, so size() counts characters: 3001 are pasted into the empty field and
    // 3000 stay.
    typeAtEnd(add, QString(3001, QChar(u'가')));
    EXPECT_EQ(add->toPlainText().size(), 3000);

    // Opening the edit panel closes the add panel; the two are not shown together.
    ASSERT_TRUE(testing::clickRowButton(m_screen->list(), card(455), SuggestionCards::change));
    EXPECT_FALSE(m_screen->addPanel()->isVisible());
    LimitedTextEdit *edit = m_screen->editPanel()->field();
    ASSERT_TRUE(m_screen->editPanel()->isVisible());
    EXPECT_EQ(edit->toPlainText(), QStringLiteral("고객 검색에서 가끔 화면이 잠시 멈춥니다."));
    // The limit covers the stored text too: it has 23 characters, so only 4977 of the pasted ones
    // fit.
    typeAtEnd(edit, QString(5001, QChar(u'가')));
    EXPECT_EQ(edit->toPlainText().size(), 5000);
    // While the edit panel is open every card shows only its header line.
    EXPECT_FALSE(shown(card(455)).open);

    // A click on any card, here not the edited one, closes the edit panel and opens that card.
    ASSERT_TRUE(testing::clickRow(m_screen->list(), card(451)));
    EXPECT_FALSE(m_screen->editPanel()->isVisible());
    EXPECT_TRUE(shown(card(451)).open);
    m_screen->addButton()->click();
    EXPECT_EQ(add->toPlainText().size(), 3000); // kept while closed
}

TEST_F(SuggestionSceneTest, TheHomeScreensButtonOpensTheSuggestionScreen)
{
    DataHome::isSignedIn = true;
    // MyApp brings its own navigator, so the screen that SetUp pushed plays no part here.
    MyApp app;
    app.show();
    auto *home = qobject_cast<HomeSceneState *>(app.navigator()->top());
    ASSERT_NE(home, nullptr);
    // The button is found by its object name, so renaming it breaks this test. It must be enabled,
    // because click() does nothing on a disabled button.
    auto *button = home->findChild<QPushButton *>(QStringLiteral("suggestionButton"));
    ASSERT_TRUE(button && button->isEnabled());
    button->click();
    // The screen is replaced within the click, so it is read without waiting; only its list comes
    // later.
    auto *screen = qobject_cast<SuggestionSceneState *>(app.navigator()->top());
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(app.navigator()->depth(), 1); // in place of the home screen
    EXPECT_TRUE(testing::waitFor([&] { return screen->list()->model()->rowCount() > 0; }));
}

} // namespace
} // namespace tavlin
