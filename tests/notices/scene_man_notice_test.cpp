// The notice screen as drawn, on a real navigator, over the demo office.
#include "app/app_navigator.h"
#include "app/kit/branch_picker_widget.h"
#include "screen_base/demo_office_fixture.h"
#include "app/kit/fields/limited_text_edit.h"
#include "core/kit/list_roles.h"
#include "dialog_helpers.h"
#include "qt_key_helpers.h"
#include "row_button_clicks.h"
#include "scenes/notices/man_notice_parts.h"
#include "scenes/notices/scene_man_notice.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QButtonGroup>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>

namespace tavlin {
namespace {

// The route name and arguments are ignored, so whatever route the navigator is asked for gets the
// notice scene.
std::unique_ptr<MyScene> makeNoticeScene(const QString &, const SceneArguments &)
{
    return std::make_unique<ManNoticeScene>(SceneId::manNotice);
}

class ManNoticeSceneTest : public DemoOfficeFixture
{
protected:
    // Signing in comes before the push, because the scene asks the office for its list once it is
    // opened. The list arrives later, so the wait at the end keeps a test from addressing rows by
    // number in a model that is still empty.
    void SetUp() override
    {
        DemoOfficeFixture::SetUp();
        signIn();
        m_nav.resize(1024, 480);
        m_nav.show();
        m_notice = static_cast<ManNoticeSceneState *>(m_nav.pushNamed(QStringLiteral("/ManNotice")));
        ASSERT_TRUE(testing::waitFor([&] { return model().rowCount() > 1; }));
    }

    const ManNoticeModel &model() { return m_notice->controller().model(); }
    QWidget *focus() const { return m_nav.focusWidget(); }
    // Qt gives keyboard focus to widgets of the active window, so tests that follow the focus from
    // key to key call this first. A failed ASSERT in here only leaves this helper, not the test
    // that called it.
    void activate()
    {
        QApplication::setActiveWindow(&m_nav);
        ASSERT_TRUE(testing::waitFor([&] { return m_nav.isActiveWindow(); }));
    }
    // Read through the model's display role, so the tests compare the text the table shows and not
    // the stored record.
    QString title(int row) { return model().index(row, ManNoticeModel::Title).data().toString(); }
    // Sends a single press straight to the widget, with no release, and returns once it has been
    // handled. It needs no active window. The event can live on the stack because sendEvent
    // doesn't take ownership of it.
    static void key(QWidget *w, int k, const QString &text = {})
    {
        QKeyEvent press(QEvent::KeyPress, k, {}, text);
        QApplication::sendEvent(w, &press);
    }

    // Declared before the navigator, which is constructed with it: members are built in this order
    // and destroyed in reverse, so the observer outlives its user.
    RouteObserver m_observer;
    AppNavigator m_nav{&makeNoticeScene, m_observer};
    // Borrowed from the navigator by pushNamed; nothing in the fixture deletes it.
    ManNoticeSceneState *m_notice = nullptr;
};

TEST_F(ManNoticeSceneTest, OpensOnTheHeadOfficeNewestFirstWithTheFocusInTheBranchSearch)
{
    EXPECT_EQ(m_notice->focusWidget(), m_notice->picker()->search());
    EXPECT_EQ(title(0), QStringLiteral("고객 응대 수칙 개정"));
    EXPECT_EQ(model().headerData(ManNoticeModel::Id, Qt::Horizontal, Qt::DisplayRole).toString(),
              QStringLiteral("공지No"));
    // An ASSERT, because the next line dereferences the pointer. Button 1 of a row is delete,
    // which leaves button 0 for change; the tests below use these numbers.
    ASSERT_NE(m_notice->rowButtons(), nullptr);
    EXPECT_EQ(m_notice->rowButtons()->labels().value(1), QStringLiteral("삭제"));
    EXPECT_FALSE(m_notice->addPanel()->isVisible());
    EXPECT_FALSE(m_notice->editPanel()->isVisible());
}

TEST_F(ManNoticeSceneTest, TheAddPanelWalksTitleToContentAndKeepsItsTextsWhenClosed)
{
    m_notice->addButton()->click();
    NoticePanel *add = m_notice->addPanel();
    ASSERT_TRUE(add->isVisible());
    EXPECT_FALSE(m_notice->addButton()->isVisible());
    EXPECT_EQ(m_notice->focusWidget(), add->title());
    EXPECT_EQ(add->title()->limit(), 500);
    EXPECT_EQ(add->content()->maxLength(), 1000);

    add->title()->setText(QStringLiteral("주말 점검"));
    // Return means two different things in this panel: in the title it moves on to the content,
    // while in the content it has to type a line break.
    key(add->title(), Qt::Key_Return);
    ASSERT_EQ(m_notice->focusWidget(), add->content());
    add->content()->setPlainText(QStringLiteral("첫 줄"));
    // setPlainText leaves the cursor at the start, so without this move the line break would land
    // before the text.
    add->content()->moveCursor(QTextCursor::End);
    key(add->content(), Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_EQ(add->content()->toPlainText(), QStringLiteral("첫 줄\n")); // a new line, not a confirm
    add->popupOn()->setChecked(true);

    // Cancel only hides the panel. The same title and popup choice must still be there when the
    // add button opens it again.
    add->cancelButton()->click();
    EXPECT_FALSE(add->isVisible());
    m_notice->addButton()->click();
    EXPECT_EQ(add->title()->text(), QStringLiteral("주말 점검"));
    EXPECT_TRUE(add->popupOn()->isChecked());
}

TEST_F(ManNoticeSceneTest, ChangeFillsTheEditPanelAndATapOnAnotherRowClosesIt)
{
    // Row 1, button 0: the change button of the second notice. Row 0 is avoided, so a panel that
    // always took the first notice would fail.
    ASSERT_TRUE(testing::clickRowButton(m_notice->table(), 1, 0));
    NoticePanel *edit = m_notice->editPanel();
    ASSERT_TRUE(edit->isVisible());
    EXPECT_EQ(edit->title()->text(), title(1));
    EXPECT_EQ(m_notice->focusWidget(), edit->title());
    EXPECT_TRUE(model().index(1, 0).data(SelectedRowRole).toBool());

    // The signal is emitted directly, so no mouse position is involved. The tap has to do two
    // things: close the panel that was editing row 1, and move the selection from row 1 to row 2.
    emit m_notice->table()->clicked(model().index(2, ManNoticeModel::Title));
    EXPECT_FALSE(edit->isVisible());
    EXPECT_TRUE(model().index(2, 0).data(SelectedRowRole).toBool());
    EXPECT_FALSE(model().index(1, 0).data(SelectedRowRole).toBool());
}

// By keyboard: Down chooses a notice, Tab walks its drawn "변경" and "삭제" while the table
// keeps the focus, Space presses "삭제", whose question comes first.
TEST_F(ManNoticeSceneTest, TabWalksARowsButtonsAndSpaceOnDeleteAsksFirst)
{
    QTableView *table = m_notice->table();
    table->setFocus(Qt::TabFocusReason);
    key(table, Qt::Key_Down);
    ASSERT_TRUE(model().index(0, 0).data(SelectedRowRole).toBool());
    // The first Tab reaches button 0 and the second reaches button 1, so keyed() must be 1. The
    // keys go on being sent to the table, since the buttons are drawn and are not widgets of their
    // own.
    key(table, Qt::Key_Tab);
    key(table, Qt::Key_Tab);
    EXPECT_EQ(m_notice->rowButtons()->keyed(), 1);
    const int rows = model().rowCount();
    key(table, Qt::Key_Space, QStringLiteral(" "));
    AlertDialog *question = testing::waitForQuestion(m_nav);
    ASSERT_TRUE(question);
    question->declineButton()->click();
    // Deleted later and not at once, because the dialog has only just handled the click on its own
    // button.
    question->deleteLater();
    // Declining must leave everything as it was: the same number of rows, the same chosen row, and
    // no edit panel opened by the Space key.
    EXPECT_EQ(model().rowCount(), rows);
    EXPECT_TRUE(model().index(0, 0).data(SelectedRowRole).toBool());
    EXPECT_FALSE(m_notice->editPanel()->isVisible());
}

// Shift+Tab from the title enters the "팝업" choice on the one checked, and the arrows choose:
// a notice meant to pop up is sent so, in the add panel and in the edit panel.
TEST_F(ManNoticeSceneTest, ThePopupChoiceIsEnteredOnTheCheckedChoiceAndTheArrowsChoose)
{
    activate();
    m_notice->addButton()->click();
    NoticePanel *add = m_notice->addPanel();
    ASSERT_EQ(focus(), add->title());
    testing::pressKey(add->title(), Qt::Key_Backtab);
    // The arrow check below proves something only if the choice starts on 사용안함, so that is made
    // certain first.
    ASSERT_FALSE(add->popupOn()->isChecked());
    EXPECT_EQ(focus(), add->popupOn()->group()->checkedButton()) << "Shift+Tab lands on the checked 사용안함";
    testing::pressKey(focus(), Qt::Key_Right);
    EXPECT_TRUE(add->form().showPopup) << "the arrow chose 사용";
    EXPECT_EQ(focus(), add->popupOn());
    // The two radio buttons count as one stop: a single Tab leaves the group and goes back to the
    // title, not to the other choice.
    testing::pressKey(focus(), Qt::Key_Tab);
    EXPECT_EQ(focus(), add->title());

    // A stored notice: its edit panel is entered on its stored choice, and an arrow changes it.
    ASSERT_TRUE(testing::clickRowButton(m_notice->table(), 0, 0));
    NoticePanel *edit = m_notice->editPanel();
    // The demo notice's own setting isn't assumed. With two choices the arrow must give the
    // opposite of whatever was stored, so the check compares against this value.
    const bool stored = edit->form().showPopup;
    testing::pressKey(edit->title(), Qt::Key_Backtab);
    EXPECT_EQ(focus(), edit->popupOn()->group()->checkedButton());
    testing::pressKey(focus(), Qt::Key_Left);
    EXPECT_EQ(edit->form().showPopup, !stored) << "the arrow chose the other";
}

// After a notice is registered on top, the list points at it: the first Down chooses it and
// Enter opens it, not the notice that was first before.
TEST_F(ManNoticeSceneTest, AfterANewNoticeOnTopDownChoosesItAndEnterOpensIt)
{
    activate();
    QTableView *table = m_notice->table();
    table->setFocus(Qt::TabFocusReason);
    // The current row is only where the keyboard stands; it is not yet a chosen notice, which
    // SelectedRowRole reports.
    ASSERT_EQ(table->currentIndex().row(), 0) << "the list points at its first notice";
    // Kept so that the notice can be found again on row 1 once the new one has pushed it down.
    const QString first = title(0);

    m_notice->addButton()->click();
    NoticePanel *add = m_notice->addPanel();
    add->title()->setText(QStringLiteral("설 연휴 운행"));
    add->content()->setPlainText(QStringLiteral("연휴에는 24시간 접수합니다."));
    add->confirmButton()->click();
    AlertDialog *question = testing::waitForQuestion(m_nav);
    ASSERT_TRUE(question);
    question->confirmButton()->click();
    question->deleteLater();
    // The reply comes after the question is confirmed, so the new title has to be waited for. Row
    // 1 is then checked to show that the old first notice moved down and was not replaced.
    ASSERT_TRUE(testing::waitFor([&] { return title(0) == QStringLiteral("설 연휴 운행"); }));
    ASSERT_EQ(title(1), first);

    // A Qt view's current index normally stays with its item when a row is inserted above it. That
    // would leave the keyboard on row 1, and Down would pass over the new notice.
    table->setFocus(Qt::TabFocusReason);
    testing::pressKey(table, Qt::Key_Down);
    EXPECT_TRUE(model().index(0, 0).data(SelectedRowRole).toBool()) << "Down chose the new notice";
    EXPECT_FALSE(model().index(1, 0).data(SelectedRowRole).toBool());
    testing::pressKey(table, Qt::Key_Return);
    ASSERT_TRUE(m_notice->editPanel()->isVisible());
    EXPECT_EQ(m_notice->editPanel()->title()->text().toStdString(), "설 연휴 운행");
}

// Filling the edit panel with a stored notice longer than the limits keeps it whole.
TEST(NoticePanel, AStoredNoticePastTheLimitsFillsWhole)
{
    NoticePanel panel(NoticePanel::Kind::edit);
    // Each text is 30 characters past its limit and repeats one letter, so a cut at the limit
    // would show as a shorter string.
    const NoticeForm stored{true, QString(kNoticeTitleLimit + 30, QChar(u'제')),
                            QString(kNoticeContentLimit + 30, QChar(u'내'))};
    panel.fill(stored);
    // Reading the form straight back must lose nothing; otherwise opening a long notice and saving
    // it untouched would shorten it.
    const NoticeForm shown = panel.form();
    EXPECT_EQ(shown.title, stored.title);
    EXPECT_EQ(shown.content, stored.content);
    EXPECT_TRUE(shown.showPopup);
}

} // namespace
} // namespace tavlin
