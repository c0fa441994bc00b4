// The suggestion screen as drawn over the demo office, and the home screen's way to it.
#include "app/app_navigator.h"
#include "screen_base/demo_office_fixture.h"
#include "app/kit/elided_label.h"
#include "app/kit/fields/limited_text_edit.h"
#include "app/my_app.h"
#include "scenes/home/scene_home.h"
#include "scenes/suggestions/scene_suggestion.h"
#include "scenes/suggestions/suggestion_parts.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

namespace tavlin {
namespace {

std::unique_ptr<MyScene> makeSuggestionScene(const QString &, const SceneArguments &)
{
    return std::make_unique<SuggestionScene>(SceneId::suggestion);
}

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
        ASSERT_TRUE(testing::waitFor([&] { return m_screen->cards().size() > 3; }));
    }

    // The card of a report, or null.
    SuggestionCard *card(int idsuggestion) const
    {
        for (const QPointer<SuggestionCard> &c : m_screen->cards())
            if (c && c->idsuggestion() == idsuggestion)
                return c;
        return nullptr;
    }
    // Pasted where the cursor stands, at the end.
    static void typeAtEnd(LimitedTextEdit *field, const QString &text)
    {
        field->moveCursor(QTextCursor::End);
        QApplication::clipboard()->setText(text);
        field->paste();
    }
    static void press(QWidget *w)
    {
        QMouseEvent down(QEvent::MouseButtonPress, QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)), Qt::LeftButton,
                         Qt::LeftButton, {});
        QApplication::sendEvent(w, &down);
    }

    RouteObserver m_observer;
    AppNavigator m_suggestNav{&makeSuggestionScene, m_observer};
    SuggestionSceneState *m_screen = nullptr;
};

TEST_F(SuggestionSceneTest, AnAnsweredCardHasNoChangeAndOpensOnItsAnswer)
{
    EXPECT_EQ(m_screen->focusWidget(), m_screen->addButton());
    SuggestionCard *answered = card(453);
    ASSERT_NE(answered, nullptr);
    EXPECT_TRUE(answered->property("answered").toBool());
    EXPECT_TRUE(answered->changeButton()->isHidden());
    EXPECT_FALSE(answered->removeButton()->isHidden());
    EXPECT_EQ(answered->title()->fullText(), QStringLiteral("접수 화면 글자 크기"));
    EXPECT_FALSE(answered->content()->isVisibleTo(answered));

    press(answered);
    ASSERT_TRUE(answered->isOpen());
    EXPECT_TRUE(answered->title()->isHidden());
    EXPECT_TRUE(answered->content()->text().contains(QStringLiteral("\n글자 크기를 고를 수 있게")));
    EXPECT_EQ(answered->answerDate()->text(), QStringLiteral("검토일 2026-12-08 10:20:00"));
    EXPECT_FALSE(answered->answerBlock()->isHidden());

    SuggestionCard *open = card(455);
    ASSERT_NE(open, nullptr);
    EXPECT_FALSE(open->property("answered").toBool());
    EXPECT_FALSE(open->changeButton()->isHidden());
}

TEST_F(SuggestionSceneTest, TheAddPanelTakes3000CharactersAndTheEditPanel5000)
{
    m_screen->addButton()->click();
    LimitedTextEdit *add = m_screen->addPanel()->field();
    ASSERT_TRUE(m_screen->addPanel()->isVisible());
    EXPECT_EQ(m_screen->focusWidget(), add);
    typeAtEnd(add, QString(3001, QChar(u'가')));
    EXPECT_EQ(add->toPlainText().size(), 3000);

    card(455)->changeButton()->click();
    EXPECT_FALSE(m_screen->addPanel()->isVisible());
    LimitedTextEdit *edit = m_screen->editPanel()->field();
    ASSERT_TRUE(m_screen->editPanel()->isVisible());
    EXPECT_EQ(edit->toPlainText(), QStringLiteral("고객 검색에서 가끔 화면이 잠시 멈춥니다."));
    typeAtEnd(edit, QString(5001, QChar(u'가')));
    EXPECT_EQ(edit->toPlainText().size(), 5000);
    // While the edit panel is open every card shows only its header line.
    EXPECT_FALSE(card(455)->isOpen());

    press(card(451));
    EXPECT_FALSE(m_screen->editPanel()->isVisible());
    EXPECT_TRUE(card(451)->isOpen());
    m_screen->addButton()->click();
    EXPECT_EQ(add->toPlainText().size(), 3000); // kept while closed
}

TEST_F(SuggestionSceneTest, TheHomeScreensButtonOpensTheSuggestionScreen)
{
    DataHome::isSignedIn = true;
    MyApp app;
    app.show();
    auto *home = qobject_cast<HomeSceneState *>(app.navigator()->top());
    ASSERT_NE(home, nullptr);
    auto *button = home->findChild<QPushButton *>(QStringLiteral("suggestionButton"));
    ASSERT_TRUE(button && button->isEnabled());
    button->click();
    auto *screen = qobject_cast<SuggestionSceneState *>(app.navigator()->top());
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(app.navigator()->depth(), 1); // in place of the home screen
    EXPECT_TRUE(testing::waitFor([&] { return !screen->cards().isEmpty(); }));
}

} // namespace
} // namespace tavlin
