// The registry value the token is written to, over a real INI file standing in for HKCU.
#include "ferrol_test_support.h"
#include "scripted_ferrol.h"

#include "bridge_client/user_registry.h"
#include "qt_test_helpers.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace tavlin::test {
namespace {

TEST(UserRegistry, CreatesTheKeyAndEachWriteReplacesTheValue)
{
    QTemporaryDir dir;
    // The folders new and folder do not exist in the fresh temporary directory, so the first write
    // has to make the path as well as the value.
    const UserRegistry registry = UserRegistry::iniFile(dir.filePath(QStringLiteral("new/folder/hkcu.ini")));
    // A null string, not merely an empty one, is the sign of a missing value.
    EXPECT_TRUE(registry.readString(UserRegistry::kTokenKey, UserRegistry::kTokenValue).isNull());
    EXPECT_TRUE(registry.writeString(UserRegistry::kTokenKey, UserRegistry::kTokenValue, QStringLiteral("75")));
    EXPECT_TRUE(registry.writeString(UserRegistry::kTokenKey, UserRegistry::kTokenValue, QStringLiteral("99959")));
    // A second object over the same path, with the key and value names spelled out, shows that the
    // text reached the file.
    EXPECT_EQ(UserRegistry::iniFile(dir.filePath(QStringLiteral("new/folder/hkcu.ini")))
                  .readString(QStringLiteral("software\\tulmox"), QStringLiteral("usrkey")),
              QStringLiteral("99959"));
}

class UnwritableRegistry : public ::testing::Test, protected FerrolEnvironmentFixture
{
};

TEST_F(UnwritableRegistry, MeansNoLibraryCall)
{
    tavlin::testing::ConsoleCapture console;
    // A plain file stands where the INI file would need a folder, so the path cannot be created
    // and the write fails.
    QFile blocker(m_dir.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    FerrolEnvironment env = environment(QStringLiteral(SCRIPTED_FERROL_PATH));
    env.registry = UserRegistry::iniFile(blocker.fileName() + QStringLiteral("/hkcu.ini"));
    // The program answers as running, so the error below cannot come from a program that was not
    // found.
    scripted_ferrol::reset({{"FindIcon2013App"}});
    EXPECT_EQ(Ferrol::importFromIcon({2}, env), QStringLiteral("error"));
    EXPECT_TRUE(console.all().startsWith(QStringLiteral("importFromIcon error: the registry value")));
    EXPECT_TRUE(scripted_ferrol::record().calls.empty());
}

} // namespace
} // namespace tavlin::test
