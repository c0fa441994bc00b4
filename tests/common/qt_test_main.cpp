#include "core/home/data_home.h"
#include "core/home/user_folders.h"
#include "core/desk/held_payments.h"
#include "core/screen_base/wall_clock.h"
#include "map/google_map_windows.h"
#include "memory_secret_store.h"
#include "own_user_folders.h"
#include "screens.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

namespace {

// The hour every test runs at: demo data made "an hour ago" and a board's "today" must not
// cross midnight, or depend on when CI happens to run.
const QDateTime kTestNow(QDate(2026, 12, 15), QTime(10, 0));

// Every test starts signed out with nothing pending, whatever the one before it left
// behind (a failing test stops before its own clean-up), at the same hour, with an empty
// preference file and keychain of its own, and a payment journal folder of its own: no
// journal of an earlier test (nor of this PC's user) comes back.
class FreshSession final : public ::testing::EmptyTestEventListener
{
public:
    explicit FreshSession(QString home) : m_prefs(QDir(home).filePath(QStringLiteral("prefs.ini"))) {}

private:
    void OnTestStart(const ::testing::TestInfo &) override
    {
        tavlin::setWallClock(kTestNow);
        tavlin::DataHome::reset();
        tavlin::HeldPayments::folder = m_journals.filePath(QString::number(++m_tests));
        QFile::remove(m_prefs);
        tavlin::DataHome::setPreferenceFile(m_prefs);
        m_keychain.clear();
        tavlin::DataHome::setSecretStore(std::make_unique<tavlin::testing::MemorySecretStore>(&m_keychain));
    }

    const QString m_prefs;
    std::map<QString, QString> m_keychain;
    QTemporaryDir m_journals;
    int m_tests = 0;
};

} // namespace

// Every app test runs with a real QApplication; offscreen unless told otherwise, so the
// tests run the same on a desktop, under Xvfb and in CI. Each run has a home of its own:
// nothing of the machine's user configuration is read or written.
int main(int argc, char **argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QTemporaryDir home;
    if (!home.isValid())
        return 2;
    tavlin::testing::useOwnUserFolders(home.path());
    tavlin::UserFolders::nameApplication();
    tavlin::prepareMapWebEngine();
    QApplication app(argc, argv);
    tavlin::installScreens();
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshSession(home.path()));
    return RUN_ALL_TESTS();
}
