// The automatic hand-over end to end: the demo office's queue on the stand-in server, a real
// Ferrol worker, the stand-in cavroferrol, corvoferrolapp and the simulated Logi D2.
#include "ferrol_test_support.h"

#include "screen_base/demo_office_fixture.h"
#include "core/handover/auto_export_controller.h"
#include "core/screen_base/named_timers.h"
#include "core/screen_base/wall_clock.h"
#include "qt_test_helpers.h"
#include "recording_host.h"

#include <gtest/gtest.h>

namespace tavlin::test {
namespace {

using tavlin::testing::waitFor;

class AutoExportEndToEnd : public DemoOfficeFixture, protected FerrolEnvironmentFixture
{
protected:
    // The demo screen's commands on real timers; nobody signed in on the host, and what the
    // operator would see is recorded, each alert closed at once.
    void SetUp() override
    {
        DemoOfficeFixture::SetUp();
        m_host.forwardTo = m_screen;
        m_host.signedIn = std::nullopt;
        m_host.clock = wallNow();
        m_host.onAlert = [](const QString &, std::function<void()> closed) {
            if (closed)
                closed();
        };
    }
    void TearDown() override
    {
        qunsetenv("TAVLIN_SIM_PROGRAMS");
        DemoOfficeFixture::TearDown();
    }

    // Signed in, with the simulated Logi D2 running and only Logi switched on, the chain on
    // workers of this time-out is switched on once its check has answered.
    std::unique_ptr<AutoExportController> switchedOn(std::chrono::milliseconds timeout)
    {
        qputenv("TAVLIN_SIM_PROGRAMS", "logi_d2");
        signIn();
        m_ferrol = std::make_unique<Ferrol>(environment(QStringLiteral(STANDIN_FERROL_PATH)), timeout);
        auto chain = std::make_unique<AutoExportController>(
            m_host, [this](int programType, ExportWorkerMessage message, QObject *context, Ferrol::Answer answered,
                           Ferrol::Overdue overdue) {
                return m_ferrol->startExport(programType, std::move(message), context, std::move(answered),
                                             std::move(overdue));
            });
        chain->onInitState();
        if (!waitFor([&] { return chain->isAuthorized(); }))
            return nullptr;
        chain->setProgramOn(3, false);
        chain->setProgramOn(4, false);
        return chain->onIsAutoChanged(true) ? std::move(chain) : nullptr;
    }

    std::unique_ptr<Ferrol> m_ferrol;

    QtNamedTimers m_timers;
    tavlin::testing::RecordingHost m_host{m_timers};
    QStringList &m_notices = m_host.notices;
    QStringList &m_alerts = m_host.alerts;
};

TEST_F(AutoExportEndToEnd, HandsTheFirstQueuedCallToTheSimulatedLogiD2)
{
    const auto on = switchedOn(Ferrol::kWorkerTimeout);
    ASSERT_TRUE(on);
    AutoExportController &chain = *on;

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

// A library that does not answer within the time-out: the wait overlay goes at once with the
// unknown outcome on the log line, and the late answer is still checked and logged.
TEST_F(AutoExportEndToEnd, AnOverdueHandOverFreesTheWindowAndItsLateAnswerIsLogged)
{
    const auto on = switchedOn(std::chrono::milliseconds(1));
    ASSERT_TRUE(on);
    AutoExportController &chain = *on;

    ASSERT_TRUE(waitFor([&] { return chain.logMessage() == CallHandover::kExportOverdueText; }, 60000))
        << chain.logMessage().toStdString();
    EXPECT_EQ(m_host.progressHeld, 0);
    EXPECT_EQ(chain.phase(), AutoExportController::Phase::handingOver);

    ASSERT_TRUE(waitFor([&] { return !m_notices.isEmpty() || !m_alerts.isEmpty(); }, 120000))
        << chain.logMessage().toStdString();
    EXPECT_EQ(m_notices, QStringList{QStringLiteral("내보내기를 완료하였습니다")}) << chain.logMessage().toStdString();
    EXPECT_EQ(m_host.progressHeld, 0);
    chain.onIsAutoChanged(false);
    ASSERT_TRUE(waitFor([&] { return chain.phase() == AutoExportController::Phase::idle; }, 120000));
}

} // namespace
} // namespace tavlin::test
