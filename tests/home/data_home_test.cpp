/*
 * Drives DataHome through stored preferences, the remembered password, session state with its
 * change signals, configured addresses, the field cipher and sign-in. The store fixture gives it a
 * temporary ini file, a keychain that is a plain map and a known key. Since file and map belong to
 * the fixture, calling SetUp again within a test acts as a new program start on the same data.
 * Password reads and writes answer through callbacks, so the tests generally wait for the answer
 * before they look at the result. DataHome is static, so state has to be set up or reset
 * explicitly.
 */
#include "core/home/data_home.h"
#include "core/screen_base/signed_in.h"
#include "core/net/secret_store.h"
#include "records/people/staff.h"
#include "records/people/branch.h"
#include "records/people/staff.h"

#include "memory_secret_store.h"
#include "qt_test_helpers.h"

#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <tuple>
#include <vector>

namespace tavlin {
namespace {

using testing::MemorySecretStore;

// The key has 32 bytes. The cipher text expected in the DataHomeCipher test was made with it, so
// changing a single character here breaks that test.
const QByteArray kTestKey = QByteArrayLiteral("tavlin-test-key-0123456789abcdef");

class DataHomeStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_file = m_dir.filePath(QStringLiteral("prefs.ini"));
        DataHome::setPreferenceFile(m_file);
        // The store works on the fixture's map through a pointer, so replacing the store, as a
        // second SetUp does, keeps the entries.
        DataHome::setSecretStore(std::make_unique<MemorySecretStore>(&m_keychain));
        AppConfig config;
        config.fieldKey = kTestKey;
        DataHome::setConfig(config);
        // Only the values in memory are put back and the file is left alone, so what a later read
        // returns must have come from the file.
        DataHome::importConf = ImportConf();
        DataHome::exportConf = ExportConf::initial();
        DataHome::autoExportConf = AutoExportConf();
    }

    QString readPassword()
    {
        std::optional<QString> got;
        DataHome::readLoginPassword([&](QString p) { got = p; });
        EXPECT_TRUE(testing::waitFor([&] { return got.has_value(); }));
        return got.value_or(QStringLiteral("<none>"));
    }

    // Writes past DataHome, to plant values it would not write itself. The temporary QSettings
    // saves to the file when it is destroyed at the end of the statement.
    void putValue(const QString &key, const QVariant &value) { QSettings(m_file, QSettings::IniFormat).setValue(key, value); }
    // A missing key gives an invalid QVariant, while a stored empty string gives a valid one; the
    // removal checks rest on that difference.
    QVariant storedValue(const QString &key) const { return QSettings(m_file, QSettings::IniFormat).value(key); }

    QTemporaryDir m_dir;
    QString m_file;
    std::map<QString, QString> m_keychain;
};

TEST_F(DataHomeStoreTest, FirstStartHasNothingStored)
{
    EXPECT_EQ(DataHome::readLoginId(), QString());
    EXPECT_EQ(readPassword(), QString());
    // Reading from an empty file must leave the starting values in place.
    DataHome::readImportConf();
    DataHome::readExportConf();
    DataHome::readAutoExportConf();
    EXPECT_EQ(DataHome::importConf, ImportConf());
    EXPECT_EQ(DataHome::exportConf, ExportConf::initial());
    EXPECT_EQ(DataHome::autoExportConf, AutoExportConf());
    EXPECT_FALSE(DataHome::getPremiumFeeUsing());
}

TEST_F(DataHomeStoreTest, EveryValueRoundTrips)
{
    // The outer spaces are dropped on the way: this reads back as "kim01", and the password below
    // loses its spaces too.
    DataHome::writeLoginId(QStringLiteral("  kim01 "));
    bool stored = false;
    DataHome::writeLoginPassword(QStringLiteral(" 비밀번호1 "), [&](bool ok) { stored = ok; });
    // The write has to be finished before the restart below, or the new store could be asked
    // before the password is in the map.
    ASSERT_TRUE(testing::waitFor([&] { return stored; }));
    DataHome::importConf.icon = ImportConfItem{false, 9};
    DataHome::exportConf.speed = 3;
    DataHome::exportConf.entry(12).logi.did = "0212345678";
    DataHome::autoExportConf.endSec = 900;
    DataHome::writeImportConf();
    DataHome::writeExportConf();
    DataHome::writeAutoExportConf();
    DataHome::setPremiumFeeUsing(true);
    // Copies, because the SetUp call below puts the static members back to their starting values.
    const ImportConf importConf = DataHome::importConf;
    const ExportConf exportConf = DataHome::exportConf;
    const AutoExportConf autoExportConf = DataHome::autoExportConf;

    SetUp(); // a new start on the same files
    EXPECT_EQ(DataHome::readLoginId(), QStringLiteral("kim01"));
    EXPECT_EQ(readPassword(), QStringLiteral("비밀번호1"));
    DataHome::readImportConf();
    DataHome::readExportConf();
    DataHome::readAutoExportConf();
    EXPECT_EQ(DataHome::importConf, importConf);
    EXPECT_EQ(DataHome::exportConf, exportConf);
    EXPECT_EQ(DataHome::autoExportConf, autoExportConf);
    EXPECT_TRUE(DataHome::getPremiumFeeUsing());

    EXPECT_FALSE(storedValue(QStringLiteral("LoginPassword_cv")).isValid()) << "the password never goes to the file";
    EXPECT_FALSE(QSettings(m_file, QSettings::IniFormat).allKeys().join(',').contains(QStringLiteral("비밀번호")));
}

TEST_F(DataHomeStoreTest, EmptyValuesCountAsMissing)
{
    // The keys exist but hold empty text, which must read the same as a key that is absent.
    for (const char *key : {"LoginId_cv", "LoginPassword_cv", "ImportConf_cv", "ExportConf_cv", "AutoExportConf_cv"})
        putValue(QString::fromLatin1(key), QString());
    EXPECT_EQ(DataHome::readLoginId(), QString());
    EXPECT_EQ(readPassword(), QString());
    DataHome::readImportConf();
    DataHome::readExportConf();
    EXPECT_EQ(DataHome::importConf, ImportConf());
    EXPECT_EQ(DataHome::exportConf, ExportConf::initial());

    bool done = false;
    DataHome::writeLoginPassword(QStringLiteral("   "), [&](bool) { done = true; });
    // There is no wait here: for a password of spaces alone the callback runs before the call
    // returns, and nothing is put in the keychain.
    EXPECT_TRUE(done);
    EXPECT_TRUE(m_keychain.empty());
}

TEST_F(DataHomeStoreTest, UnreadableValuesNeverBlockStartOrSignIn)
{
    // The planted values fail in different ways: text that is no JSON, JSON with a string where a
    // number belongs, text that is no cipher text, and a word that is no boolean.
    putValue(QStringLiteral("ExportConf_cv"), QStringLiteral("{not json"));
    putValue(QStringLiteral("AutoExportConf_cv"), QStringLiteral(R"({"beginSec":"x"})"));
    putValue(QStringLiteral("LoginPassword_cv"), QStringLiteral("not-a-cipher-text"));
    putValue(QStringLiteral("premiumFeeUsing"), QStringLiteral("maybe"));

    DataHome::readExportConf();
    DataHome::readAutoExportConf();
    EXPECT_EQ(DataHome::exportConf, ExportConf::initial());
    EXPECT_EQ(DataHome::autoExportConf, AutoExportConf());
    EXPECT_EQ(storedValue(QStringLiteral("ExportConf_cv")).toString(), QStringLiteral("{not json"))
        << "a bad setting stays as it is until the user saves";
    // This read is also what removes the bad entry, so the check for its absence has to follow it.
    EXPECT_EQ(readPassword(), QString());
    EXPECT_FALSE(storedValue(QStringLiteral("LoginPassword_cv")).isValid()) << "an unreadable password is dropped";
    EXPECT_FALSE(DataHome::getPremiumFeeUsing());
}

TEST_F(DataHomeStoreTest, PasswordFromAnOlderBuildMovesToTheKeychain)
{
    // Encoding with the fixture's key gives the form in which the password used to lie in the ini
    // file, so the read can decode it.
    putValue(QStringLiteral("LoginPassword_cv"), DataHome::encode(QStringLiteral("oldpass")));
    EXPECT_EQ(readPassword(), QStringLiteral("oldpass"));
    EXPECT_FALSE(storedValue(QStringLiteral("LoginPassword_cv")).isValid());
    // The answer can arrive before the keychain write is done, so the move is waited for
    // separately.
    ASSERT_TRUE(testing::waitFor([&] { return m_keychain.count(QStringLiteral("LoginPassword_cv")) == 1; }));
    // The ini entry is gone by now, so this second answer can only come from the keychain.
    EXPECT_EQ(readPassword(), QStringLiteral("oldpass"));
}

TEST_F(DataHomeStoreTest, UntickingRemovesBoth)
{
    DataHome::writeLoginId(QStringLiteral("kim"));
    bool stored = false;
    DataHome::writeLoginPassword(QStringLiteral("pw"), [&](bool ok) { stored = ok; });
    ASSERT_TRUE(testing::waitFor([&] { return stored; }));
    DataHome::removeLoginId();
    DataHome::removeLoginPassword();
    EXPECT_FALSE(storedValue(QStringLiteral("LoginId_cv")).isValid());
    // Checked without a wait, so the entry must have left the map by the time removeLoginPassword
    // returns.
    EXPECT_TRUE(m_keychain.empty());
    EXPECT_EQ(DataHome::readLoginId(), QString());
    EXPECT_EQ(readPassword(), QString());
}

TEST_F(DataHomeStoreTest, WithoutAKeychainThePasswordIsNotRememberedAndTheUserIsToldOnce)
{
    testing::ConsoleCapture console;
    // The false makes the store act as one without a keychain.
    DataHome::setSecretStore(std::make_unique<MemorySecretStore>(&m_keychain, false));
    EXPECT_EQ(readPassword(), QString()); // at start, as every start does
    // An optional, since the expected answer is itself false: a plain bool could not show whether
    // the callback had run at all.
    std::optional<bool> stored;
    DataHome::writeLoginPassword(QStringLiteral("pw"), [&](bool ok) { stored = ok; });
    ASSERT_TRUE(testing::waitFor([&] { return stored.has_value(); }));
    EXPECT_FALSE(*stored);
    // Asking for the warning also uses it up: the first call returns the text and the next one an
    // empty string, so the user sees it once.
    EXPECT_FALSE(DataHome::passwordStoreWarning().isEmpty());
    EXPECT_TRUE(DataHome::passwordStoreWarning().isEmpty());
    EXPECT_EQ(readPassword(), QString());
    EXPECT_FALSE(storedValue(QStringLiteral("LoginPassword_cv")).isValid());
    // The console says it once, as what is done instead rather than a fault.
    EXPECT_EQ(console.all().toStdString(), "no keychain on this machine: the password is typed at each sign-in, not kept");
}

// The keychain library's cause goes on the same one line when it names one; its generic
// "Unknown error" (libsecret without a session bus) names none and is left out.
TEST_F(DataHomeStoreTest, TheKeychainLibrarysCauseIsToldInTheSameLineWhenItNamesOne)
{
    const struct
    {
        const char *cause;
        const char *line;
    } cases[] = {
        {"Unknown error", "no keychain on this machine: the password is typed at each sign-in, not kept"},
        {"", "no keychain on this machine: the password is typed at each sign-in, not kept"},
        {"Cannot autolaunch D-Bus without X11 $DISPLAY",
         "no keychain on this machine (Cannot autolaunch D-Bus without X11 $DISPLAY): the password is typed at each "
         "sign-in, not kept"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.cause);
        testing::ConsoleCapture console;
        // Each row expects its own line, so the "told once" state must begin again with each newly
        // set store.
        DataHome::setSecretStore(std::make_unique<MemorySecretStore>(&m_keychain, false, QString::fromUtf8(c.cause)));
        EXPECT_EQ(readPassword(), QString());
        std::optional<bool> stored;
        DataHome::writeLoginPassword(QStringLiteral("pw"), [&](bool ok) { stored = ok; });
        ASSERT_TRUE(testing::waitFor([&] { return stored.has_value(); }));
        // Together with the read and the write above, this makes three uses of the store that may
        // lead to only one line.
        EXPECT_EQ(readPassword(), QString());
        EXPECT_EQ(console.all().toStdString(), c.line);
    }
}

// What screens follow: each write of a followed member says so once.
TEST_F(DataHomeStoreTest, SharedStateAnnouncesItsChanges)
{
    std::map<std::string, int> heard;
    // Serves as the context object of the connections. It is declared after heard and so destroyed
    // before it, which ends the connections while the map they write to still exists.
    QObject listener;
    auto count = [&](auto signal, const char *name) {
        // The name is captured by value because the parameter is gone once count returns; heard is
        // captured by reference so that all the lambdas share one map.
        QObject::connect(&DataHome::events(), signal, &listener, [&heard, name] { ++heard[name]; });
    };
    count(&DataHomeEvents::signedInStaffChanged, "staff");
    count(&DataHomeEvents::branchTreeChanged, "branches");
    count(&DataHomeEvents::feeCacheChanged, "fees");
    count(&DataHomeEvents::handOverSettingsChanged, "handOver");
    count(&DataHomeEvents::pendingCardPaymentChanged, "pending");

    DataHome::signedInStaff = std::make_shared<Staff>();
    DataHome::isSignedIn = true;
    DataHome::rootBranch = std::make_shared<BranchInfo>();
    DataHome::signedIn().putFeeCalcData(40, FeeCalcData());
    DataHome::exportConf.speed = 2; // changed in place, announced by the write
    DataHome::writeExportConf();
    DataHome::holdCardPayment(5, {884, QStringLiteral("30001234"), {}, 0});

    // "staff" is 2 because assigning signedInStaff and assigning isSignedIn both emit
    // signedInStaffChanged. The others come from one write each; setting the speed alone emits
    // nothing, or "handOver" would be 2.
    const std::map<std::string, int> expected = {
        {"staff", 2}, {"branches", 1}, {"fees", 1}, {"handOver", 1}, {"pending", 1}};
    EXPECT_EQ(heard, expected);
    // The fee data must be filed under the id it was given with, not merely announced.
    EXPECT_EQ(DataHome::signedIn().feeCache.value().count(40), 1u);
    ASSERT_EQ(DataHome::pendingCardPayments.value().count(5), 1u);
    EXPECT_EQ(DataHome::pendingCardPayments.value().at(5).idpaymentresult, 884);
    EXPECT_TRUE(DataHome::hasPendingCardPayment());
    EXPECT_TRUE(DataHome::isSignedIn);
}

TEST_F(DataHomeStoreTest, ResetPutsTheSessionBackAndSaysSo)
{
    DataHome::signedInStaff = std::make_shared<Staff>();
    DataHome::rootBranch = std::make_shared<BranchInfo>();
    DataHome::isSignedIn = true;
    DataHome::selectSceneId = SceneId::callList;
    DataHome::holdCardPayment(1, {12, {}, {}, 0});
    DataHome::signedIn().putFeeCalcData(3, FeeCalcData());
    DataHome::importConf.icon = ImportConfItem{false, 9};
    DataHome::premiumFeeUsing = true;
    int pendingHeard = 0;
    QObject listener;
    // Connected after the payment was held, so the single emission expected below is the one made
    // by the reset.
    QObject::connect(&DataHome::events(), &DataHomeEvents::pendingCardPaymentChanged, &listener,
                     [&] { ++pendingHeard; });

    DataHome::reset();

    EXPECT_FALSE(DataHome::signedInStaff);
    EXPECT_FALSE(DataHome::rootBranch);
    EXPECT_FALSE(DataHome::isSignedIn);
    EXPECT_EQ(DataHome::selectSceneId, SceneId::home);
    EXPECT_FALSE(DataHome::hasPendingCardPayment());
    // signedIn() stays usable after a reset, with an empty fee cache in place of the old one.
    EXPECT_TRUE(DataHome::signedIn().feeCache.value().empty());
    EXPECT_EQ(DataHome::importConf, ImportConf());
    EXPECT_EQ(DataHome::exportConf, ExportConf::initial());
    EXPECT_FALSE(DataHome::premiumFeeUsing);
    EXPECT_EQ(pendingHeard, 1);
}

TEST(DataHomeLocations, BuiltFromTheConfiguredHosts)
{
    AppConfig config;
    config.serverRoot = QStringLiteral("office.example/tavlin");
    config.updateHost = QStringLiteral("office.example");
    config.gatewayHost = QStringLiteral("pay.example");
    DataHome::setConfig(config);
    // The api and receipt addresses keep the path of the server root, while the notice and dn
    // addresses start at the bare update host.
    EXPECT_EQ(DataHome::api_root(), QStringLiteral("https://office.example/tavlin/if/branch.mobileif.php"));
    EXPECT_EQ(DataHome::url_upload_receipt(), QStringLiteral("https://office.example/tavlin/upload/receipt.php"));
    EXPECT_EQ(DataHome::dn_notice(), QStringLiteral("https://office.example/notice.txt"));
    EXPECT_EQ(DataHome::dn_version(), QStringLiteral("https://office.example/dn/tavlin_ver.txt"));
    EXPECT_EQ(DataHome::dn_setup_file(), QStringLiteral("https://office.example/dn/tavlinsetup.exe"));
    // The argument brings its own leading slash and is put behind "/api" on the gateway host.
    EXPECT_EQ(DataHome::gatewayUrl(QStringLiteral("/card_auth.php")), QStringLiteral("https://pay.example/api/card_auth.php"));
}

TEST(DataHomeCipher, UsesTheConfiguredKeyAndFailsCleanlyWithoutOne)
{
    AppConfig config;
    config.fieldKey = kTestKey;
    DataHome::setConfig(config);
    // The result is compared with a fixed text, so key, method and text form cannot change
    // unnoticed, which would make values encoded earlier unreadable.
    EXPECT_EQ(DataHome::encode(QStringLiteral("a")), QStringLiteral("tiymP+cf1RAh+RLn+KGibg=="));
    EXPECT_EQ(*DataHome::fieldDecoder()("tiymP+cf1RAh+RLn+KGibg=="), "a");
    // Malformed input comes back as a failed result that the caller can test, not as an empty
    // text.
    EXPECT_FALSE(DataHome::fieldDecoder()("%%").ok());

    // Nine bytes do not make a usable key. From here encode gives an empty string, and decode
    // fails on the very text that was readable a moment ago.
    config.fieldKey = "too short";
    DataHome::setConfig(config);
    testing::ConsoleCapture console;
    EXPECT_EQ(DataHome::encode(QStringLiteral("a")), QString());
    EXPECT_FALSE(DataHome::decode(QStringLiteral("tiymP+cf1RAh+RLn+KGibg==")).ok());
    // An empty text decodes to an empty text even without a usable key, so an unset field is not
    // an error.
    EXPECT_EQ(*DataHome::decode(QString()), QString());
    // The console may report the problem but must not print the key itself.
    EXPECT_FALSE(console.all().contains(QLatin1String("too short")));
}

TEST(DataHomeSignIn, TitleNamesTheOwnBranchAndATreeIsKeptOnlyForBranches)
{
    const auto branch = [](int id, int grade, int g2, const char *name) {
        auto b = std::make_shared<BranchInfo>();
        b->idbranch = id;
        b->grade = grade;
        b->g2 = g2;
        b->name = name;
        return b;
    };
    // With own id 11 the title ends in that branch's name. With 99, which is not in the list, the
    // part after the dash stays empty, but the tree is still built.
    const struct
    {
        const char *what;
        int idbranch;
        std::vector<std::tuple<int, int, int, const char *>> branches;
        QString title;
        int rootId; // 0: the tree from before stays
    } cases[] = {
        {"own branch listed", 11, {{2, 2, 0, "강남지역"}, {11, 1, 2, "강남점"}}, "타블린-강남점", 2},
        {"own branch not listed", 99, {{2, 2, 0, "강남지역"}, {11, 1, 2, "강남점"}}, "타블린-", 2},
        {"no branch at all", 11, {}, "타블린-", 0},
    };
    for (const auto &c : cases) {
        DataHome::reset();
        const auto earlier = branch(7, 2, 0, "earlier tree");
        // A recognisable tree is planted before each sign-in, so the last row can tell "left
        // alone" (still 7) from "replaced".
        DataHome::rootBranch = earlier;
        Staff staff;
        staff.idstaff = 5;
        staff.idbranch = c.idbranch;
        for (const auto &[id, grade, g2, name] : c.branches)
            staff.branch.push_back(branch(id, grade, g2, name));
        DataHome::setSignedInStaff(staff);
        EXPECT_EQ(DataHome::signedInWindowTitle(), c.title) << c.what;
        ASSERT_TRUE(DataHome::signedInStaff) << c.what;
        EXPECT_EQ(DataHome::signedInStaff->idstaff, 5) << c.what;
        EXPECT_EQ(DataHome::rootBranch->idbranch, c.rootId ? c.rootId : 7) << c.what;
        if (c.rootId) {
            // Of the two listed branches, 2 becomes the root and 11 its only child.
            EXPECT_EQ(DataHome::rootBranch->childs.size(), 1u) << c.what;
        }
    }
    // A plain TEST has no TearDown, so the signed-in state is cleared here before other tests run.
    DataHome::reset();
}

TEST_F(DataHomeStoreTest, EachHolderReleasesOnlyItsOwnPendingPayment)
{
    // Each holder draws its own number, which is the key of its entry in pendingCardPayments.
    const quint64 first = DataHome::newPaymentHolder();
    const quint64 second = DataHome::newPaymentHolder();
    ASSERT_NE(first, second);
    DataHome::holdCardPayment(first, {41, QStringLiteral("11110000"), {}, 0});
    // The idpaymentresult is 0 here, and the entry must still count as pending until its holder
    // releases it.
    DataHome::holdCardPayment(second, {0, QStringLiteral("22220000"), {}, 0});

    DataHome::releaseCardPayment(first);
    DataHome::releaseCardPayment(first); // a second release changes nothing
    EXPECT_TRUE(DataHome::hasPendingCardPayment());
    // The count is looked up by holder, so releasing the first twice must not have taken the
    // second's entry.
    EXPECT_EQ(DataHome::pendingCardPayments.value().count(second), 1u);

    DataHome::releaseCardPayment(second);
    EXPECT_FALSE(DataHome::hasPendingCardPayment());
}

} // namespace
} // namespace tavlin
