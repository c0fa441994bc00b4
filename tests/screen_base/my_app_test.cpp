/*
 * Runs the main window as a whole: its first screen, its fallback for route names, and above all
 * when it may close. A close attempt has three outcomes here: it goes through, it is refused with
 * a plain alert, or it asks a question whose answer decides. Which one comes depends on static
 * state that each test sets up before calling close(): payments held by an editor or by nobody,
 * registrations left unknown, and whether their journals can be written.
 */
#include "app/screen_base/alert_dialog.h"
#include "app/app_navigator.h"
#include "core/home/data_home.h"
#include "core/desk/desk_journals.h"
#include "core/desk/held_payments.h"
#include "core/desk/registration_journal.h"
#include "core/desk/unknown_registrations.h"
#include "core/screen_base/menu_rules.h"
#include "app/my_app.h"
#include "scenes/home/scene_home.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using tavlin::DataHome;
using tavlin::SceneId;

namespace {

// Dismissed dialogs can remain children of the window until they are deleted, so visibility
// decides what counts as open.
QList<tavlin::AlertDialog *> openAlerts(QWidget *window)
{
    QList<tavlin::AlertDialog *> open;
    for (auto *d : window->findChildren<tavlin::AlertDialog *>())
        if (d->isVisible())
            open << d;
    return open;
}



TEST(MyApp, OpensOnTheHomeRoute)
{
    tavlin::MyApp app;
    app.show();
    EXPECT_EQ(app.windowTitle(), QStringLiteral("타블린"));
    EXPECT_EQ(app.minimumSize(), QSize(1024, 480));
    // Asks for less than the minimum on both axes, so the sizes checked next prove that the
    // minimum holds.
    app.resize(600, 300);
    EXPECT_GE(app.width(), 1024);
    EXPECT_GE(app.height(), 480);

    tavlin::AppNavigator *nav = app.navigator();
    ASSERT_EQ(nav->depth(), 1);
    auto *home = qobject_cast<tavlin::HomeSceneState *>(nav->top());
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(home->sceneId(), SceneId::home);
    EXPECT_EQ(DataHome::selectSceneId, SceneId::home);
    auto *title = home->findChild<QLabel *>(QStringLiteral("homeTitle"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), QStringLiteral("타블린"));
    EXPECT_TRUE(title->isVisible());
}

TEST(MyApp, EveryNameOpensAScreen)
{
    tavlin::MyApp app;
    // Unknown names, and screens opened without their arguments, open the home screen.
    for (const char *name : {"/nowhere", "/ManCallStat", "/CustomerCall", "/CustomerPayment"}) {
        tavlin::MySceneState *screen = app.navigator()->pushNamed(QString::fromLatin1(name));
        ASSERT_NE(qobject_cast<tavlin::HomeSceneState *>(screen), nullptr) << name;
        EXPECT_EQ(screen->sceneId(), SceneId::home) << name;
    }
}

TEST(MyApp, WindowStaysOpenWhileACallEditorHoldsACardPayment)
{
    tavlin::MyApp app;
    app.show();
    // The holder is marked as an editor's first; with that mark the close is refused outright,
    // where an orphaned holder's journaled payment leads to a question.
    tavlin::HeldPayments::editorWorksOn(7);
    DataHome::holdCardPayment(7, {31, {}, {}, 0});
    EXPECT_FALSE(app.close());
    EXPECT_TRUE(app.isVisible());
    QList<tavlin::AlertDialog *> alerts = openAlerts(&app);
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts.first()->findChild<QLabel *>(QStringLiteral("alertMessage"))->text(),
              tavlin::pendingCardPaymentText());
    // Dismissed so that the next count of 1 is the new alert alone.
    alerts.first()->dismiss();

    // The guard moves to the screen that started last.
    app.navigator()->replaceAllNamed(QStringLiteral("/"));
    // The replaced page's deferred delete is carried out here, so the refusal that follows has to
    // come from the new one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(app.close());
    EXPECT_EQ(openAlerts(&app).size(), 1);
    openAlerts(&app).first()->dismiss();

    DataHome::releaseCardPayment(7);
    EXPECT_TRUE(app.close());
    EXPECT_FALSE(app.isVisible());
    // The editor mark is static state like the payment and outlives the window, so it is taken
    // back for the tests that follow.
    tavlin::HeldPayments::workerEnded(7);
}

// A payment no call editor holds (a board's chain, or one a restart brought back) is in the
// journal and comes back at the next sign-in: the window asks, and closes on "네".
TEST(MyApp, WithOtherPaymentsHeldTheWindowAsksAndClosesOnYes)
{
    // The journal is opened before the payment is held, so the payment goes into the file for this
    // office and number, which is read back at the end.
    tavlin::DeskJournals::open(QStringLiteral("office.test"), 101);
    tavlin::MyApp app;
    app.show();
    const quint64 holder = DataHome::newPaymentHolder();
    DataHome::holdCardPayment(holder, {31, QStringLiteral("30012345"), {}, 22000});
    tavlin::HeldPayments::orphan(holder);
    // Declining comes first: the second pass then shows that it left both the window and the cause
    // of the question in place.
    for (const bool yes : {false, true}) {
        EXPECT_FALSE(app.close());
        QList<tavlin::AlertDialog *> asked = openAlerts(&app);
        ASSERT_EQ(asked.size(), 1);
        ASSERT_EQ(asked.first()->objectName(), QStringLiteral("questionDialog"));
        EXPECT_EQ(asked.first()->findChild<QLabel *>(QStringLiteral("alertMessage"))->text(),
                  QStringLiteral("처리를 마치지 못한 결제가 있습니다.\n- 승인번호 30012345, 결제번호 31, 22,000원\n"
                                 "결제 기록 파일에 남아 있어 다음 로그인 때 다시 표시됩니다.\n종료하시겠습니까?"));
        (yes ? asked.first()->confirmButton() : asked.first()->declineButton())->click();
        EXPECT_EQ(app.isVisible(), !yes);
    }
    // Read from the file by a fresh journal object after the window has closed, which proves that
    // closing on "네" did not drop the payment.
    auto journal = tavlin::PaymentJournal(tavlin::PaymentJournal::fileFor(tavlin::HeldPayments::folder,
                                                                         QStringLiteral("office.test"), 101))
                       .load();
    ASSERT_EQ(journal.open.size(), 1u);
    EXPECT_EQ(journal.open[0].payment.authno, QStringLiteral("30012345"));
}

TEST(MyApp, WindowStaysOpenWhileAHeldPaymentCannotBeJournaled)
{
    // A folder inside a plain file can never be made.
    QTemporaryDir dir;
    QFile plain(QDir(dir.path()).filePath(QStringLiteral("plain")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    tavlin::HeldPayments::folder = plain.fileName() + QStringLiteral("/journal");
    tavlin::DeskJournals::open(QStringLiteral("office.test"), 101);
    tavlin::MyApp app;
    app.show();
    DataHome::holdCardPayment(DataHome::newPaymentHolder(), {31, QStringLiteral("30012345"), {}, 22000});
    // A payment that exists in memory only would be lost with the window, so this is a plain alert
    // with no choice to close, not the question.
    EXPECT_FALSE(app.close());
    QList<tavlin::AlertDialog *> alerts = openAlerts(&app);
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts.first()->findChild<QLabel *>(QStringLiteral("alertMessage"))->text(),
              tavlin::heldPaymentsNotJournaledText());
    EXPECT_EQ(alerts.first()->objectName(), QStringLiteral("alertDialog"));
    EXPECT_TRUE(app.isVisible());
}

TEST(MyApp, WindowStaysOpenWhileARegistrationLeftUnknownCannotBeJournaled)
{
    // The registrations' file replaced by a folder: no write of it goes through, so a
    // registration left unknown lives in memory only and would be neither named nor looked up
    // after a close.
    tavlin::DeskJournals::open(QStringLiteral("office.test"), 101);
    const QString journal = tavlin::RegistrationJournal::fileFor(
        tavlin::PaymentJournal::fileFor(tavlin::HeldPayments::folder, QStringLiteral("office.test"), 101));
    // mkpath() cannot make a folder where a file of that name exists, so the file goes first.
    QFile::remove(journal);
    ASSERT_TRUE(QDir().mkpath(journal));
    tavlin::UnknownRegistration entry;
    entry.sent.iddrcall = 516;
    tavlin::UnknownRegistrations::keep(entry);
    // Checks the setup itself: had the write gone through, the close would ask instead of
    // refusing.
    ASSERT_FALSE(tavlin::UnknownRegistrations::lastWriteOk());
    tavlin::MyApp app;
    app.show();
    const QStringList named{QStringLiteral("호출 516")};
    EXPECT_FALSE(app.close());
    QList<tavlin::AlertDialog *> alerts = openAlerts(&app);
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts.first()->findChild<QLabel *>(QStringLiteral("alertMessage"))->text(),
              tavlin::unknownRegistrationsNotJournaledText(named));
    EXPECT_EQ(alerts.first()->objectName(), QStringLiteral("alertDialog"));
    alerts.first()->confirmButton()->click();
    EXPECT_TRUE(app.isVisible());

    // Writable again: the journal takes it, and the close may promise the next sign-in.
    ASSERT_TRUE(QDir(journal).removeRecursively());
    // Nothing here calls keep() again, so the write is retried on the way to this question; the
    // entry that load() finds below shows that it reached the file.
    EXPECT_FALSE(app.close());
    alerts = openAlerts(&app);
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts.first()->objectName(), QStringLiteral("questionDialog"));
    EXPECT_EQ(alerts.first()->findChild<QLabel *>(QStringLiteral("alertMessage"))->text(),
              tavlin::closeWithUnknownRegistrationsText(named));
    EXPECT_EQ(tavlin::RegistrationJournal(journal).load().entries.size(), 1);
    alerts.first()->declineButton()->click();
    EXPECT_TRUE(app.isVisible());
}

} // namespace
