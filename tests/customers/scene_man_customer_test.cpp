// The customer screen and the mileage ledger as drawn, on a real navigator with the app's
// route table, over the demo office.
#include "app/app_navigator.h"
#include "app/kit/branch_picker_widget.h"
#include "screen_base/demo_office_fixture.h"
#include "app/kit/fields/limited_text_edit.h"
#include "app/menu_bar.h"
#include "app/my_app.h"
#include "app/kit/page_title_bar.h"
#include "scenes/customers/man_customer_parts.h"
#include "scenes/customers/scene_customer_mileage.h"
#include "scenes/customers/scene_man_customer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>

namespace tavlin {
namespace {

using testing::waitFor;

// Signs in and shows an empty navigator before each test. The tests then open the customer screen
// through openFromBoard(), so the routes come from the app's own table in makeScene.
class ManCustomerSceneTest : public DemoOfficeFixture
{
protected:
    void SetUp() override
    {
        DemoOfficeFixture::SetUp();
        signIn();
        DataHome::isSignedIn = true;
        // The navigator has to be shown, since isVisible() on a panel is true only while its
        // ancestors are visible too.
        m_appNav.resize(1024, 480);
        m_appNav.show();
    }

    // As the board's "고객관리" opens it: the call's branch and phone.
    ManCustomerSceneState *openFromBoard(const QString &telno)
    {
        SceneArguments a;
        a.idbranch = 11;
        a.telno = telno;
        // The cast gives null when the route built some other screen. A function that returns a
        // value cannot use ASSERT_, so the failure is recorded here and the caller still receives
        // the null.
        auto *screen = qobject_cast<ManCustomerSceneState *>(m_appNav.pushNamed(QStringLiteral("/ManCustomer"), a));
        EXPECT_TRUE(screen);
        return screen;
    }
    QString cell(ManCustomerSceneState *s, int row, int column)
    {
        // data() without a role asks for the display role, so the tests compare the drawn text,
        // such as 010-5555-1001 with its dashes.
        return s->controller().model().index(row, column).data().toString();
    }
    // sendEvent() delivers the key straight to the widget before it returns, so the window need
    // not be active and nothing has to be waited for.
    static void enter(QWidget *w)
    {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Return, {});
        QApplication::sendEvent(w, &key);
    }

    // Declared before the navigator, which takes it in its constructor: members are built in the
    // order of declaration.
    RouteObserver m_appObserver;
    AppNavigator m_appNav{&makeScene, m_appObserver};
};

TEST_F(ManCustomerSceneTest, FromTheBoardItSearchesThePhoneAtOnceWithTheFocusInTheKeyword)
{
    // The blanks around the number are deliberate. The keyword is expected to hold it trimmed.
    ManCustomerSceneState *screen = openFromBoard(QStringLiteral(" 01055551001 "));
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->keyword()->text(), QStringLiteral("01055551001"));
    EXPECT_EQ(screen->focusWidget(), screen->keyword());
    EXPECT_EQ(screen->picker()->field()->text(), QStringLiteral("강남점 (023-456-0011) ▼"));
    // The search answers later, so the rows are waited for before any cell is read.
    ASSERT_TRUE(waitFor([&] { return screen->controller().model().rowCount() == 1; }));
    EXPECT_EQ(cell(screen, 0, ManCustomerModel::Name), QStringLiteral("홍길동"));
    EXPECT_EQ(cell(screen, 0, ManCustomerModel::Telno), QStringLiteral("010-5555-1001"));
    // Row buttons are looked up by customer id, here 301, not by row number.
    EXPECT_TRUE(screen->rowButtons(301));
    EXPECT_FALSE(screen->editPanel()->isVisible());
    EXPECT_FALSE(screen->pushPanel()->isVisible());

    // Enter in the keyword searches again, here the whole branch.
    screen->keyword()->clear();
    enter(screen->keyword());
    // The first search left exactly one row, so a higher count can only come from the new search.
    ASSERT_TRUE(waitFor([&] { return screen->controller().model().rowCount() > 1; }));
}

TEST_F(ManCustomerSceneTest, TheLedgerOpensOverTheRowAndItsBalanceComesBack)
{
    ManCustomerSceneState *screen = openFromBoard(QStringLiteral("01055551001"));
    ASSERT_TRUE(waitFor([&] { return screen->rowButtons(301) != nullptr; }));
    // Kept as drawn, to compare with the first ledger line, which holds the current balance.
    const QString before = cell(screen, 0, ManCustomerModel::Mileage);
    screen->rowButtons(301)->button(ManCustomerController::RowAction::mileage)->click();

    auto *ledger = qobject_cast<CustomerMileageSceneState *>(m_appNav.top());
    ASSERT_TRUE(ledger);
    EXPECT_FALSE(ledger->findChild<MenuBarWidget *>()); // its own page, without the menu bar
    EXPECT_EQ(ledger->focusWidget(), ledger->amountField(MileageField::grant));
    ASSERT_TRUE(waitFor([&] { return ledger->controller().model().rowCount() > 1; }));
    EXPECT_EQ(ledger->controller().model().index(0, CustomerMileageModel::Balance).data().toString(), before);

    QLineEdit *grant = ledger->amountField(MileageField::grant);
    grant->setText(QStringLiteral("1000"));
    // setText() does not emit editingFinished, so the test emits it as leaving the field would.
    emit grant->editingFinished();
    EXPECT_EQ(grant->text(), QStringLiteral("1,000"));
    enter(grant); // Enter presses its own "지급"
    // The emptied field is taken as the sign that the grant went through. The balance is read only
    // after it.
    ASSERT_TRUE(waitFor([&] { return grant->text().isEmpty(); }));
    const std::int64_t balance = ledger->controller().balance();
    ledger->titleBar()->backButton()->click();

    // The same screen object is on top again, so the new balance must have reached its existing
    // row. The stored number and the drawn text are checked separately.
    ASSERT_EQ(m_appNav.top(), screen);
    EXPECT_EQ(screen->controller().model().customer(301)->customer.mileage, balance);
    EXPECT_EQ(cell(screen, 0, ManCustomerModel::Mileage), formatNumber(0, double(balance)));
}

TEST_F(ManCustomerSceneTest, TheEditPanelShowsTheDecryptedMemoAndEnterGoesFromNameToMemo)
{
    ManCustomerSceneState *screen = openFromBoard(QStringLiteral("01055551001"));
    ASSERT_TRUE(waitFor([&] { return screen->rowButtons(301) != nullptr; }));
    screen->rowButtons(301)->button(ManCustomerController::RowAction::edit)->click();
    CustomerEditPanel *edit = screen->editPanel();
    ASSERT_TRUE(edit->isVisible());
    EXPECT_EQ(edit->nameField()->text(), QStringLiteral("홍길동"));
    EXPECT_EQ(edit->memoField()->toPlainText(), QStringLiteral("단골 고객, 조용한 운행 선호"));
    EXPECT_EQ(edit->emailField()->text(), QStringLiteral("customer1@example.com"));
    EXPECT_EQ(screen->focusWidget(), edit->nameField());
    enter(edit->nameField());
    EXPECT_EQ(screen->focusWidget(), edit->memoField());
    EXPECT_TRUE(screen->table()->selectionModel()->isRowSelected(0, {})); // tinted

    // Cancel only hides the panel, and the pointer stays valid for the check after it.
    edit->cancelButton()->click();
    EXPECT_FALSE(edit->isVisible());
}

TEST_F(ManCustomerSceneTest, RowButtonsOpenTheirRoutesWithTheCustomer)
{
    ManCustomerSceneState *screen = openFromBoard(QStringLiteral("01055551001"));
    ASSERT_TRUE(waitFor([&] { return screen->rowButtons(301) != nullptr; }));
    screen->rowButtons(301)->button(ManCustomerController::RowAction::callHistory)->click();
    // Depth 2 is the customer screen at index 0 and the opened route at index 1. The pop() after
    // it brings the depth back to 1, so the next button can be checked with the same numbers.
    ASSERT_EQ(m_appNav.depth(), 2);
    EXPECT_EQ(m_appNav.routeNameAt(1), QStringLiteral("/CustomerCall"));
    m_appNav.pop();
    screen->rowButtons(301)->button(ManCustomerController::RowAction::payments)->click();
    ASSERT_EQ(m_appNav.depth(), 2);
    EXPECT_EQ(m_appNav.routeNameAt(1), QStringLiteral("/CustomerPayment"));
    m_appNav.pop();
    // Unlike the two buttons before it, this one opens a panel on the same screen and pushes no
    // route.
    screen->rowButtons(301)->button(ManCustomerController::RowAction::push)->click();
    EXPECT_TRUE(screen->pushPanel()->isVisible());
    EXPECT_EQ(screen->pushPanel()->receiver()->text(), QStringLiteral("010-5555-1001"));
    EXPECT_EQ(screen->focusWidget(), screen->pushPanel()->titleField());
}

} // namespace
} // namespace tavlin
