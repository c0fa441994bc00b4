// The automatic hand-over end to end: the demo office's queue on the stand-in server, a real
// Ferrol worker, the stand-in cavroferrol, corvoferrolapp and the simulated Logi D2.
#include "ferrol_test_support.h"

#include "app/demo_office_fixture.h"
#include "core/auto_export_controller.h"
#include "core/named_timers.h"
#include "core/screen_host.h"
#include "qt_test_helpers.h"

#include <gtest/gtest.h>

namespace tavlin::test {
namespace {

using tavlin::testing::waitFor;

class AutoExportEndToEnd : public DemoOfficeFixture, protected FerrolEnvironmentFixture, public ScreenHost
{
protected:
    void TearDown() override
    {
        qunsetenv("TAVLIN_SIM_PROGRAMS");
        DemoOfficeFixture::TearDown();
    }

    // The demo screen's commands; what the operator would see is recorded.
    ServerCommands &commands() override { return *m_screen; }
    HostTimers &timers() override { return m_timers; }
    void notice(const QString &text) override { m_notices << text; }
    void alert(const QString &text, Callback<> then) override
    {
        m_alerts << text;
        then();
    }
    void askYesNo(const QString &, Callback<>, Callback<>) override {}
    void holdProgress() override {}
    void releaseProgress() override {}
    QDateTime now() const override { return QDateTime::currentDateTime(); }
    std::optional<StaffRights> rights() const override { return std::nullopt; }
    QObject *life() override { return &m_life; }

    QObject m_life;
    QtNamedTimers m_timers;
    QStringList m_notices;
    QStringList m_alerts;
};

TEST_F(AutoExportEndToEnd, HandsTheFirstQueuedCallToTheSimulatedLogiD2)
{
    qputenv("TAVLIN_SIM_PROGRAMS", "logi_d2");
    signIn();
    Ferrol ferrol(environment(QStringLiteral(STANDIN_FERROL_PATH)), Ferrol::kWorkerTimeout);
    AutoExportController chain(*this, [&ferrol](int programType, ExportWorkerMessage message, QObject *context,
                                                 Ferrol::Answer answered) {
        return ferrol.startExport(programType, std::move(message), context, std::move(answered));
    });
    chain.onInitState();
    ASSERT_TRUE(waitFor([&] { return chain.isAuthorized(); }));
    chain.setProgramOn(3, false);
    chain.setProgramOn(4, false);
    ASSERT_TRUE(chain.onIsAutoChanged(true));

    ASSERT_TRUE(waitFor([&] { return !m_notices.isEmpty() || !m_alerts.isEmpty(); }, 120000))
        << chain.logMessage().toStdString();
    EXPECT_EQ(m_notices, QStringList{QStringLiteral("내보내기를 완료하였습니다")}) << chain.logMessage().toStdString();
    EXPECT_TRUE(m_alerts.isEmpty()) << m_alerts.join(QLatin1Char('\n')).toStdString();
    const int handedOver = chain.exportCallId();
    EXPECT_EQ(handedOver, 525);

    // The chain goes on to the next queued call; switched off, it stops there.
    ASSERT_TRUE(waitFor([&] { return chain.exportCallId() != handedOver; }, 30000));
    chain.onIsAutoChanged(false);
    ASSERT_TRUE(waitFor([&] { return chain.phase() == AutoExportController::Phase::idle; }, 120000));

    // The server took the log and DRCALLEXPORT: the call is handed over and out of the queue.
    const auto call = ask([&](auto cb) { m_screen->getDrCallInfo(handedOver, cb); });
    EXPECT_EQ(call["data"].value("state", -1), 10) << call.dump();
    EXPECT_EQ(call["data"].value("program_out", -1), 1) << call.dump();
}

} // namespace
} // namespace tavlin::test
