// An alert, a question or a chooser opened while a wait is up, or just as it ends, has the
// keys once the wait dialog hides, under a real window manager: typed Return, Tab and Space
// answer it.
#include "app/keyboard_habits.h"
#include "app/screen_base/alert_dialog.h"
#include "app/screen_base/choice_dialog.h"
#include "app/screen_base/wait_overlay.h"
#include "real_keyboard.h"

#include <QLineEdit>
#include <QVBoxLayout>
#include <QWindow>

#include <optional>

namespace tavlin {
namespace {

using testing::takesTheKeys;
using testing::waitFor;

enum class Order { openedUnderTheWait, openedAsTheWaitEnds };
enum class Kind { alert, question, chooser };

struct Case
{
    Kind kind;
    Order order;
};

const char *nameOf(Kind kind)
{
    const char *names[] = {"Alert", "Question", "Chooser"};
    return names[int(kind)];
}

void PrintTo(const Case &c, std::ostream *os)
{
    *os << nameOf(c.kind)
        << (c.order == Order::openedUnderTheWait ? " opened under the wait"
                                                 : " opened as the wait ends");
}

std::string caseName(const ::testing::TestParamInfo<Case> &info)
{
    return std::string(nameOf(info.param.kind)) +
           (info.param.order == Order::openedUnderTheWait ? "UnderTheWait" : "AsTheWaitEnds");
}

class ModalKeysTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(testing::expectRealDesktop());
        installKeyboardHabits(*qApp);
        m_window = std::make_unique<QWidget>();
        m_window->setObjectName(QStringLiteral("window"));
        auto *column = new QVBoxLayout(m_window.get());
        m_field = new QLineEdit;
        column->addWidget(m_field);
        m_window->resize(640, 420);
        m_window->show();
        m_window->activateWindow();
        ASSERT_TRUE(takesTheKeys(m_window.get())) << testing::activeWindowName();
        m_field->setFocus();
    }

    // The dialog of the case over the window; `answer` is what its keys chose.
    QWidget *open(Kind kind)
    {
        switch (kind) {
        case Kind::alert:
        case Kind::question: {
            auto *dialog = new AlertDialog(
                kind == Kind::alert ? AlertDialog::Kind::alert : AlertDialog::Kind::question,
                QStringLiteral("확인하세요"), m_window.get(), {}, {}, [this](bool yes) {
                    m_answer = yes ? QStringLiteral("yes") : QStringLiteral("no");
                });
            dialog->open();
            return dialog;
        }
        case Kind::chooser: {
            RowChoice choice;
            choice.title = QStringLiteral("접수 여부 확인");
            choice.text = QStringLiteral("아래 중 하나를 선택하세요.");
            choice.columns = {QStringLiteral("오더번호")};
            choice.rows = {{QStringLiteral("1001")}, {QStringLiteral("1002")}};
            auto *dialog = new ChoiceDialog(choice, m_window.get(),
                                            [this](ChoiceDialog::Answer answer, int row) {
                                                m_answer = answer == ChoiceDialog::Answer::picked
                                                               ? QStringLiteral("row %1").arg(row)
                                                               : QStringLiteral("no row");
                                            });
            dialog->open();
            return dialog;
        }
        }
        return nullptr;
    }

    // Enter answers an alert; Tab moves a question's focus from 아니오 to 네; Space chooses
    // the chooser's first row, which Enter then picks.
    static QStringList typedKeys(Kind kind)
    {
        switch (kind) {
        case Kind::alert:
            return {QStringLiteral("Return")};
        case Kind::question:
            return {QStringLiteral("Tab"), QStringLiteral("Return")};
        case Kind::chooser:
            break;
        }
        return {QStringLiteral("space"), QStringLiteral("Return")};
    }
    static std::string answerOf(Kind kind) { return kind == Kind::chooser ? "row 0" : "yes"; }

    std::unique_ptr<QWidget> m_window;
    QLineEdit *m_field = nullptr;
    std::optional<QString> m_answer;
};

// The operator clicks the window a dialog blocks (the window manager gives it the focus):
// the keys stay with the dialog.
TEST_F(ModalKeysTest, AClickOnTheBlockedWindowLeavesTheKeysWithTheDialog)
{
    for (const Kind kind : {Kind::alert, Kind::question, Kind::chooser}) {
        SCOPED_TRACE(nameOf(kind));
        m_answer.reset();
        QPointer<QWidget> dialog = open(kind);
        ASSERT_TRUE(takesTheKeys(dialog)) << "the keys are with " << testing::activeWindowName();
        // Beside the dialog, which stands over the middle of the window.
        ASSERT_NO_FATAL_FAILURE(
            testing::clickOn(m_window.get(), QPoint(10, m_window->height() - 10)));
        ASSERT_TRUE(takesTheKeys(dialog)) << "the keys are with " << testing::activeWindowName();
        ASSERT_NO_FATAL_FAILURE(testing::typeKeys(typedKeys(kind)));
        ASSERT_TRUE(waitFor([&] { return m_answer.has_value(); }, 10000))
            << "the typed keys never reached the dialog";
        EXPECT_EQ(m_answer->toStdString(), answerOf(kind));
        ASSERT_TRUE(takesTheKeys(m_window.get())) << testing::activeWindowName();
    }
}

class ModalAfterWaitTest : public ModalKeysTest, public ::testing::WithParamInterface<Case>
{
};

TEST_P(ModalAfterWaitTest, TheDialogHasTheKeysOnceTheWaitHides)
{
    const Case c = GetParam();
    WaitOverlay *wait = WaitOverlay::of(m_window.get());
    QPointer<QWidget> dialog;
    if (c.order == Order::openedUnderTheWait) {
        // As a reply that opens an alert and sends the next request at once.
        wait->acquire();
        dialog = open(c.kind);
        testing::settle(500);
        wait->release();
    } else {
        // Shown, the wait leaves the keys with the window (it keeps them from it).
        wait->acquire();
        ASSERT_TRUE(waitFor(
            [&] { return wait->windowHandle() && wait->windowHandle()->isExposed(); }, 10000));
        testing::settle(300);
        EXPECT_EQ(QApplication::activeWindow(), m_window.get()) << testing::activeWindowName();
        wait->release();
        dialog = open(c.kind);
    }
    ASSERT_TRUE(waitFor([&] { return !wait->isVisible(); }));
    ASSERT_TRUE(takesTheKeys(dialog)) << "the keys are with " << testing::activeWindowName();

    ASSERT_NO_FATAL_FAILURE(testing::typeKeys(typedKeys(c.kind)));
    ASSERT_TRUE(waitFor([&] { return m_answer.has_value(); }, 10000))
        << "the typed keys never reached the dialog";
    EXPECT_EQ(m_answer->toStdString(), answerOf(c.kind));
    EXPECT_TRUE(waitFor([&] { return !dialog || !dialog->isVisible(); }));
    // And back to the field the operator left.
    EXPECT_TRUE(takesTheKeys(m_window.get())) << testing::activeWindowName();
    EXPECT_TRUE(m_field->hasFocus());
}

INSTANTIATE_TEST_SUITE_P(Dialogs, ModalAfterWaitTest,
                         ::testing::Values(Case{Kind::alert, Order::openedUnderTheWait},
                                           Case{Kind::alert, Order::openedAsTheWaitEnds},
                                           Case{Kind::question, Order::openedUnderTheWait},
                                           Case{Kind::question, Order::openedAsTheWaitEnds},
                                           Case{Kind::chooser, Order::openedUnderTheWait},
                                           Case{Kind::chooser, Order::openedAsTheWaitEnds}),
                         caseName);

} // namespace
} // namespace tavlin
