#include "core/data_home.h"
#include "core/payment_journal.h"
#include "map/google_map_windows.h"

#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Every test starts signed out with nothing pending, whatever the one before it left
// behind (a failing test stops before its own clean-up), and with a payment journal
// folder of its own: no journal of an earlier test (nor of this PC's user) comes back.
class FreshSession final : public ::testing::EmptyTestEventListener
{
    void OnTestStart(const ::testing::TestInfo &) override
    {
        tavlin::DataHome::reset();
        tavlin::HeldPayments::folder = m_root.filePath(QString::number(++m_tests));
    }

    QTemporaryDir m_root;
    int m_tests = 0;
};

} // namespace

// Every app test runs with a real QApplication; offscreen unless told otherwise, so the
// tests run the same on a desktop, under Xvfb and in CI.
int main(int argc, char **argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    tavlin::prepareMapWebEngine();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshSession);
    return RUN_ALL_TESTS();
}
