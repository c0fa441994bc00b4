/*
 * Drives MyInfoController against a recording host that keeps its alerts, questions, notices and
 * requests in lists, so a test plays the user and the office in turn. A change call either ends in
 * an alert or leaves a request in host.server, and answer() then supplies the reply that decides
 * whether the signed-in record or the remembered password changes. The signed-in staff,
 * preferences and secret store belong to the static DataHome, so the fixture resets and refills it
 * around each test. Password storage reports through callbacks, so those checks wait instead of
 * reading at once.
 */
#include "test_branch.h"
#include "core/my_info/my_info_controller.h"

#include "core/home/data_home.h"
#include "memory_secret_store.h"
#include "records/people/staff.h"
#include "qt_test_helpers.h"
#include "recording_host.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace tavlin {
namespace {

using testing::RecordingHost;

constexpr auto kFieldKey = "0123456789abcdef0123456789abcdef";

class MyInfoControllerTest : public ::testing::Test
{
protected:
    // Signs in one staff member on both sides: DataHome::signedInStaff supplies the record, while
    // host.signedIn says that somebody is signed in.
    void SetUp() override
    {
        DataHome::reset();
        DataHome::setPreferenceFile(m_dir.filePath(QStringLiteral("prefs.ini")));
        // The map is static, so entries left by the previous test would otherwise still be there.
        m_keychain.clear();
        DataHome::setSecretStore(std::make_unique<testing::MemorySecretStore>(&m_keychain));
        AppConfig config;
        config.fieldKey = QByteArray(kFieldKey);
        DataHome::setConfig(config);
        auto me = std::make_shared<Staff>();
        me->idstaff = 101;
        me->idbranch = 11;
        me->loginId = "demo";
        me->name = "데모관리자";
        me->telno = "01090000001";
        me->branch = {testing::branch(11, "강남점", "0234560011")};
        DataHome::signedInStaff = me;
        host.signedIn = StaffRights{};
        QObject::connect(&controller, &MyInfoController::focusRequested, &controller,
                         [this](MyInfoField field) { focused.push_back(field); });
        QObject::connect(&controller, &MyInfoController::passwordsCleared, &controller, [this] { ++cleared; });
    }
    void TearDown() override { DataHome::reset(); }

    QString remembered()
    {
        std::optional<QString> got;
        DataHome::readLoginPassword([&](QString p) { got = p; });
        EXPECT_TRUE(testing::waitFor([&] { return got.has_value(); }));
        return got.value_or(QStringLiteral("<none>"));
    }
    // Fails the check of text with alert; the focus goes to field once the alert is closed.
    void expectRefused(const QString &alert, MyInfoField field, const char *what)
    {
        // Comparing the whole list also proves that there was exactly one alert. The lists are
        // emptied at the end so that the next refusal in the same test starts from nothing.
        EXPECT_EQ(host.alerts, QStringList{alert}) << what;
        host.closeAlert();
        EXPECT_EQ(focused, std::vector<MyInfoField>{field}) << what;
        host.alerts.clear();
        host.alertThens.clear();
        focused.clear();
    }

    QTemporaryDir m_dir;
    // Outlives the test: the store stays DataHome's until the next one is set.
    static inline std::map<QString, QString> m_keychain;
    // Declared before the controller, which is built on it, so that it is also destroyed after it.
    RecordingHost host;
    MyInfoController controller{host};
    std::vector<MyInfoField> focused;
    int cleared = 0;
};

TEST_F(MyInfoControllerTest, OpensWithTheSignedInRecordAndAPhoneInItsDashedForm)
{
    const MyInfoShown shown = controller.shown();
    EXPECT_EQ(shown.loginId, QStringLiteral("demo"));
    EXPECT_EQ(shown.name, QStringLiteral("데모관리자"));
    EXPECT_EQ(shown.telno, QStringLiteral("010-9000-0001"));
    EXPECT_TRUE(host.server.sent.empty());
}

TEST_F(MyInfoControllerTest, InformationChecksRunInOrderAndAPassingFormIsSentAtOnceEncoded)
{
    struct Case
    {
        const char *what;
        QString name;
        QString telno;
        QString alert;
        MyInfoField field;
    };
    // The blank name comes with a phone that is bad too, yet only the name alert is expected,
    // which pins the order of the checks. "12-34-56" has eight characters but six digits, so
    // dashes do not count towards the length.
    const Case refused[] = {
        {"one character", QStringLiteral("김"), QStringLiteral("01012345678"), kNameTooShortText, MyInfoField::name},
        {"blanks only, before the bad phone", QStringLiteral("   "), QStringLiteral("1"), kNameTooShortText,
         MyInfoField::name},
        {"6 digits", QStringLiteral("김실장"), QStringLiteral("123456"), kPhoneInvalidText, MyInfoField::telno},
        {"6 digits with dashes", QStringLiteral("김실장"), QStringLiteral("12-34-56"), kPhoneInvalidText,
         MyInfoField::telno},
    };
    for (const Case &c : refused) {
        controller.onMyInfoChangeSelect(c.name, c.telno);
        expectRefused(c.alert, c.field, c.what);
    }
    EXPECT_EQ(host.server.count("MYINFOCHG"), 0);

    // The shortest phone accepted here: seven digits once the dash is dropped. The name loses its
    // outer blanks before it is sent.
    controller.onMyInfoChangeSelect(QStringLiteral(" 김실장 "), QStringLiteral("012-3456"));
    EXPECT_TRUE(host.questions.empty());
    const QString phone = DataHome::encode(QStringLiteral("0123456"));
    // An empty encoding would let the body comparison below pass with no phone in it.
    ASSERT_FALSE(phone.isEmpty());
    EXPECT_EQ(host.server.last("MYINFOCHG").body,
              QStringLiteral(R"({"data":{"idstaff":101,"name":"김실장","telno":"%1"}})").arg(phone));
    EXPECT_TRUE(host.server.last("MYINFOCHG").showProgress);
}

TEST_F(MyInfoControllerTest, AChangedNameAndPhoneReachTheSignedInRecordThroughItsSignal)
{
    // Keeps the branch pointer from before the change, so the later comparison is of identity and
    // not of equal contents.
    const BranchInfoPtr ownBranch = DataHome::signedInStaff->branch[0];
    int announced = 0;
    QObject::connect(&DataHome::events(), &DataHomeEvents::signedInStaffChanged, &controller, [&] { ++announced; });

    controller.onMyInfoChangeSelect(QStringLiteral("김실장"), QStringLiteral("01055556666"));
    // A negative result leaves the record as it was and raises no signal, even though the request
    // went out.
    host.server.answer("MYINFOCHG", R"({"result":-1,"message":"변경할 수 없습니다."})");
    EXPECT_EQ(DataHome::signedInStaff->name, "데모관리자");
    EXPECT_EQ(announced, 0);

    controller.onMyInfoChangeSelect(QStringLiteral("김실장"), QStringLiteral("01055556666"));
    host.server.answer("MYINFOCHG", R"({"result":101})");
    EXPECT_EQ(host.notices.last(), QStringLiteral("내정보를 변경하였습니다."));
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(DataHome::signedInStaff->name, "김실장");
    // The record holds the plain digits, not the encoded form that was sent; shown() adds the
    // dashes.
    EXPECT_EQ(DataHome::signedInStaff->telno, "01055556666");
    EXPECT_EQ(DataHome::signedInStaff->loginId, "demo");
    EXPECT_EQ(DataHome::signedInStaff->branch[0], ownBranch); // the branch tree is not rebuilt
    EXPECT_EQ(controller.shown().telno, QStringLiteral("010-5555-6666"));
}

TEST_F(MyInfoControllerTest, PasswordChecksTrimButKeepCase)
{
    // Seven characters as typed but three after trimming, so the length check must work on the
    // trimmed text.
    controller.onPasswordChangeSelect(QStringLiteral("  abc  "), QStringLiteral("  abc  "));
    expectRefused(kPasswordTooShortText, MyInfoField::pwd, "3 characters inside blanks");
    controller.onPasswordChangeSelect(QStringLiteral("Secret1"), QStringLiteral("secret1"));
    expectRefused(kPasswordsDifferText, MyInfoField::pwdConfirm, "differs in case only");
    EXPECT_EQ(host.server.count("MYPWDCHG"), 0);

    // The two fields are padded differently and still match, because both trim to "Secret1".
    controller.onPasswordChangeSelect(QStringLiteral(" Secret1 "), QStringLiteral("Secret1  "));
    EXPECT_TRUE(host.alerts.isEmpty());
    EXPECT_TRUE(host.questions.empty());
    const QString body = host.server.last("MYPWDCHG").body;
    EXPECT_EQ(body, QStringLiteral(R"({"data":{"idstaff":101,"pwd":"%1"}})").arg(DataHome::encode("Secret1")));
    EXPECT_FALSE(body.contains(QStringLiteral("Secret1")));
}

TEST_F(MyInfoControllerTest, ANewPasswordReplacesARememberedOneAndClearsTheFields)
{
    bool stored = false;
    // The write completes later, so the test waits for its callback before relying on the old
    // password.
    DataHome::writeLoginPassword(QStringLiteral("old-pass"), [&](bool ok) { stored = ok; });
    ASSERT_TRUE(testing::waitFor([&] { return stored; }));

    // Refused: nothing changes.
    controller.onPasswordChangeSelect(QStringLiteral("new-pass"), QStringLiteral("new-pass"));
    host.server.answer("MYPWDCHG", R"({"result":-1,"message":"사용할 수 없는 비밀번호입니다."})");
    EXPECT_EQ(cleared, 0);
    // Leaves time for a mistaken write to land; checking at once could miss it.
    testing::settle(50);
    EXPECT_EQ(remembered(), QStringLiteral("old-pass"));

    controller.onPasswordChangeSelect(QStringLiteral("new-pass"), QStringLiteral("new-pass"));
    host.server.answer("MYPWDCHG", R"({"result":101})");
    EXPECT_EQ(host.notices.last(), QStringLiteral("비밀번호를 변경하였습니다."));
    EXPECT_EQ(cleared, 1);
    // The notice and the clearing come with the reply, but the new password may reach the store
    // later, so it is polled for.
    EXPECT_TRUE(testing::waitFor([&] { return remembered() == QStringLiteral("new-pass"); }));
}

TEST_F(MyInfoControllerTest, ANewPasswordIsNotStoredWhenNoneWasRemembered)
{
    controller.onPasswordChangeSelect(QStringLiteral("new-pass"), QStringLiteral("new-pass"));
    host.server.answer("MYPWDCHG", R"({"result":101})");
    EXPECT_EQ(cleared, 1);
    testing::settle(100);
    // Looks into the store itself, since a null QString equals an empty one and remembered() alone
    // could not tell a stored empty password from no entry.
    EXPECT_TRUE(m_keychain.empty());
    EXPECT_EQ(remembered(), QString());
}

TEST_F(MyInfoControllerTest, WithNobodySignedInNothingIsSent)
{
    // DataHome::signedInStaff stays set, and both forms below would pass their checks, so the
    // refusals come from the host's empty answer alone.
    host.signedIn = std::nullopt;
    controller.onMyInfoChangeSelect(QStringLiteral("김실장"), QStringLiteral("01055556666"));
    controller.onPasswordChangeSelect(QStringLiteral("new-pass"), QStringLiteral("new-pass"));
    EXPECT_EQ(host.alerts, QStringList(2, notSignedInText()));
    EXPECT_TRUE(host.server.sent.empty());
}

} // namespace
} // namespace tavlin
