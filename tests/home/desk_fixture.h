#pragma once

#include "app/app_navigator.h"
#include "app/menu_bar.h"
#include "app/my_app.h"
#include "app/screen_base/alert_dialog.h"
#include "app/screen_base/wait_overlay.h"
#include "core/board/dr_call_list_controller.h"
#include "core/board/dr_call_list_money.h"
#include "core/net/outcome_requests.h"
#include "core/desk/held_payments.h"
#include "core/desk/registration_journal.h"
#include "home/home_fixture.h"
#include "qt_test_helpers.h"
#include "scenes/board/dr_call_list_payments.h"
#include "scenes/board/scene_dr_call_list.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

namespace tavlin {

// The app's own window against the demo office, its gateway included: signed in through
// the home screen as the demo member, the screens reached through the menu.
class DeskFixture : public HomeFixture
{
protected:
    void SetUp() override
    {
        HomeFixture::SetUp();
        m_config.gatewayHost = QString::fromStdString(m_server.host());
        DataHome::setConfig(m_config);
    }
    void TearDown() override
    {
        m_app.reset();
        HomeFixture::TearDown();
    }

    void startAndSignIn()
    {
        m_app = std::make_unique<MyApp>();
        m_app->resize(1280, 760);
        m_app->show();
        ASSERT_TRUE(testing::waitFor([&] { return find<QWidget>("homeSignInBox") && find<QWidget>("homeSignInBox")->isVisible(); }));
        find<QLineEdit>("loginIdField")->setText(QStringLiteral("demo"));
        find<QLineEdit>("homePasswordField")->setText(QStringLiteral("tavlin-demo"));
        emit find<QLineEdit>("homePasswordField")->returnPressed();
        ASSERT_TRUE(testing::waitFor([&] { return DataHome::isSignedIn.value(); }));
    }

    template <class W> W *find(const char *name) const
    {
        MySceneState *top = m_app->navigator()->top();
        return top ? top->findChild<W *>(QString::fromLatin1(name)) : nullptr;
    }
    // The alert or question open over the window, waited for; nullptr when none shows.
    AlertDialog *openDialog() const
    {
        AlertDialog *open = nullptr;
        testing::waitFor([&] {
            for (auto *d : m_app->findChildren<AlertDialog *>())
                if (d->isVisible())
                    open = d;
            return open != nullptr;
        });
        return open;
    }
    static QString textOf(AlertDialog *dialog)
    {
        return dialog ? dialog->findChild<QLabel *>(QStringLiteral("alertMessage"))->text() : QString();
    }
    void chooseFromMenu(const QString &label)
    {
        auto *bar = m_app->navigator()->top()->findChild<MenuBarWidget *>();
        ASSERT_NE(bar, nullptr);
        for (auto *button : bar->findChildren<QPushButton *>()) {
            if (button->text() == label) {
                button->click();
                return;
            }
        }
        FAIL() << "no menu entry " << label.toStdString();
    }
    // The demo member's payment journal as it is on disk.
    QJsonObject journal() const
    {
        QFile f(PaymentJournal::fileFor(HeldPayments::folder, DataHome::serverRoot(), 101));
        return f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll()).object()
                                           : QJsonObject();
    }
    // The registrations left unknown as their own file beside the journal keeps them.
    QJsonArray registrationsOnDisk() const
    {
        QFile f(RegistrationJournal::fileFor(PaymentJournal::fileFor(HeldPayments::folder, DataHome::serverRoot(), 101)));
        return f.open(QIODevice::ReadOnly)
                   ? QJsonDocument::fromJson(f.readAll()).object().value(QStringLiteral("entries")).toArray()
                   : QJsonArray();
    }
    // The window's close once no request waits for its reply, under the wait dialog or not
    // (until then a close only says to wait).
    bool closeOnceAnswered()
    {
        EXPECT_TRUE(testing::waitFor([&] { return !WaitOverlay::heldOver(m_app.get()) && outcomeRequestsInFlight() == 0; }));
        return m_app->close();
    }
    DrCallListSceneState *board() const { return qobject_cast<DrCallListSceneState *>(m_app->navigator()->top()); }
    // The row's call as its selection loads it.
    std::shared_ptr<const DrCall> loadedCall(const DrCallItemPtr &row)
    {
        if (!row)
            return nullptr;
        board()->controller()._onDrCallItemSelected(row->iddrcall);
        std::shared_ptr<const DrCall> call;
        testing::waitFor([&] {
            for (const DrCallItemPtr &now : board()->controller().callItems())
                if (now->iddrcall == row->iddrcall)
                    call = now->drCall;
            return call != nullptr && !WaitOverlay::heldOver(m_app.get());
        });
        return call;
    }
    // The board's 결제 on a row with card still to pay, once the list shows one: opens the
    // payment of an unpaid call other than `skip`; its call in `chosen`.
    void payOnTheBoard(int *chosen = nullptr, int skip = 0)
    {
        DrCallItemPtr unpaid;
        ASSERT_TRUE(testing::waitFor([&] {
            for (const DrCallItemPtr &row : board()->controller().filteredCallItems())
                if (row->isPayableCall() && row->unpaidCard > 0 && row->iddrcall != skip)
                    unpaid = row;
            return unpaid != nullptr;
        }));
        if (chosen)
            *chosen = unpaid->iddrcall;
        board()->payments().money().onPaymentSelected(*unpaid);
    }

    std::unique_ptr<MyApp> m_app;
};

} // namespace tavlin
