#include "core/home/home_controller.h"
#include "core/desk/held_payments.h"
#include "core/screen_base/named_timers.h"
#include "core/net/server_commands.h"
#include "core/screen_base/wall_clock.h"
#include "records/people/branch.h"
#include "records/people/staff.h"
#include "desk_child.h"
#include "plain_user.h"
#include "home/home_fixture.h"
#include "recording_host.h"
#include "standin/standin_tls.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSysInfo>

#include <gtest/gtest.h>

namespace tavlin {
namespace {

using standin::Reply;
using standin::Request;
using testing::waitFor;

// Expected both when a download fails its signature check and when a file already accepted fails
// the second check before launch.
const QString kCannotDownload = QStringLiteral("다운로드할 수 없습니다.");
// Expected as a notice, not an alert, for replies the sign-in cannot use: an empty body, status
// 500, text that is not JSON, or a staff record without a usable id.
const QString kNoReply = QStringLiteral("통신 상태가 원할하지 않습니다. 잠시 후 다시 로그인해 주세요");

// The home screen's controller against the demo office and its update server, with real
// preference files, an in-memory keychain, a real signature check and a recording launcher.
class HomeControllerTest : public HomeFixture
{
protected:
    void SetUp() override
    {
        HomeFixture::SetUp();
        // Equal to m_local's default of "8", so the gate opens without a question unless a test
        // serves another number.
        serveVersion("8");
        // Nobody is signed in yet; alerts close and questions are answered on the next turn
        // of the loop, unless the test holds the question to answer it itself.
        m_host.forwardTo = &m_commands;
        m_host.signedIn = std::nullopt;
        m_host.clock = wallNow();
        // The close callback is queued rather than called here, so the controller finishes the
        // code that raised the alert before its continuation runs. An alert may come without a
        // callback.
        m_host.onAlert = [](const QString &, std::function<void()> closed) {
            if (closed)
                QMetaObject::invokeMethod(qApp, closed, Qt::QueuedConnection);
        };
        // The answer is copied when the question is asked: changing m_answerYes afterwards only
        // affects the next question.
        m_host.onQuestion = [this](const QString &message, std::function<void(bool)> answer) {
            m_questions << message;
            if (m_holdQuestion) {
                // Nothing is queued for a held question. The controller goes on waiting until the
                // test calls m_heldYes, which answers yes within that call.
                m_heldYes = [answer] { answer(true); };
                return;
            }
            QMetaObject::invokeMethod(qApp, [answer, yes = m_answerYes] { answer(yes); }, Qt::QueuedConnection);
        };
    }
    // Every release of the wait overlay had its hold.
    void TearDown() override
    {
        EXPECT_FALSE(m_host.progressUnderflow);
        HomeFixture::TearDown();
    }

    // Built on first use and then kept, so a test that needs a fresh start must reset m_controller
    // first. The services are the standard ones except for the build number, the launcher and the
    // process end, which would otherwise act on the test process itself.
    HomeController &controller()
    {
        if (!m_controller) {
            HomeServices s = HomeServices::standard(m_transport, m_config);
            // Reads m_local at the time of the call, so a test may change it up to the moment it
            // starts the controller.
            s.localBuildNumber = [this] { return m_local; };
            s.launch = [this](const QString &path) {
                m_launched << path;
                // Read at the moment of launch, so the comparison is with the bytes that would
                // have run, whatever happens to the file later.
                m_launchedBytes = readFile(path);
                return QString();
            };
            s.endProcess = [this] { ++m_ended; };
            m_controller = std::make_unique<HomeController>(std::move(s), m_host);
            QObject::connect(m_controller.get(), &HomeController::signedIn, [this](const QString &t) { m_title = t; });
            QObject::connect(m_controller.get(), &HomeController::focusRequested,
                             [this](HomeController::Field f) { m_focus = f; });
        }
        return *m_controller;
    }
    // Starts and waits for the version gate.
    void startAndPassGate()
    {
        // The ASSERT below leaves only this helper when it fails; the calling test goes on, and
        // its own checks then fail too.
        controller().start();
        ASSERT_TRUE(waitFor([&] { return m_controller->versionChecked(); }));
    }

    void serveVersion(const std::string &text, int status = 200)
    {
        // The text and status are captured by value because the handler outlives this call. The
        // text is sent as it stands, blanks and line breaks included, so that trimming is left to
        // the controller.
        m_server.onPath("/dn/tavlin_ver.txt", [text, status](const Request &) { return Reply::make(status, text, "text/plain"); });
    }
    // A file that cannot be opened reads as an empty string.
    static std::string readFile(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
    }
    // A missing key gives an invalid QVariant, which lets a test tell a forgotten value from one
    // stored empty.
    QVariant storedPref(const QString &key) const { return QSettings(m_prefs, QSettings::IniFormat).value(key); }
    // An empty argument writes nothing and clears nothing: what was stored earlier stays. The
    // password goes straight into the map behind the keychain, past the controller.
    void remember(const QString &id, const QString &password)
    {
        if (!id.isEmpty())
            DataHome::writeLoginId(id);
        if (!password.isEmpty())
            m_keychain[QStringLiteral("LoginPassword_cv")] = password;
    }
    // True means only that some outcome came: signed in, an alert or a notice. Callers check which
    // one, and clear the lists and the signed-in flag beforehand, since a leftover would end the
    // wait at once. A question is not an outcome here, so a sign-in that stops at one and is
    // refused would run into the timeout.
    bool signInAndWait(const QString &id, const QString &pwd)
    {
        controller().onLoginSelect(id, pwd);
        return waitFor([&] { return DataHome::isSignedIn || !m_alerts.isEmpty() || !m_notices.isEmpty(); });
    }

protected:
    // The order of these members matters: m_commands is built from m_transport and m_host from
    // m_timers, and the controller, declared after them all, is destroyed before the objects it
    // was given.
    QtNamedTimers m_timers;
    ServerTransport m_transport{trustingOptions()};
    // The address is put together for each command from DataHome's current root, so SIGNIN goes to
    // the root followed by "?command=SIGNIN".
    TransportCommands m_commands{m_transport, [](const QString &command) {
                                     return QUrl(DataHome::api_root() + QStringLiteral("?command=") + command);
                                 }};
    testing::RecordingHost m_host{m_timers};
    std::unique_ptr<HomeController> m_controller;

    // Without a value it stands for an app whose own build number cannot be found out.
    std::optional<QString> m_local = QStringLiteral("8");
    bool m_answerYes = false;
    bool m_holdQuestion = false;
    std::function<void()> m_heldYes;
    // An alias of the host's list: clearing it here clears what the host has recorded.
    QStringList &m_alerts = m_host.alerts;
    QStringList &m_notices = m_host.notices;
    QStringList m_questions, m_launched;
    std::string m_launchedBytes;
    // Follows the host's count of wait overlay holds as it changes; 0 means that each hold has
    // been released.
    const int &m_progress = m_host.progressHeld;
    int m_ended = 0;
    QString m_title;
    std::optional<HomeController::Field> m_focus;
};

TEST_F(HomeControllerTest, RememberedValuesFillTheBoxAndTickTheirBoxes)
{
    // Both values, the id alone, and neither. A box has to be ticked exactly when its own value
    // was stored, so the second case expects the id box ticked and the password box not.
    const struct
    {
        QString id, password;
    } cases[] = {{"kim01", "pw-1"}, {"kim01", ""}, {"", ""}};
    for (const auto &c : cases) {
        DataHome::removeLoginId();
        m_keychain.clear();
        remember(c.id, c.password);
        // Dropping the former controller makes the next one read the values just stored instead of
        // keeping those of the last round.
        m_controller.reset();
        int filled = 0;
        // Built but not yet started, so the connection below is in place before start() can emit
        // prefilled.
        controller();
        QObject::connect(m_controller.get(), &HomeController::prefilled, [&] { ++filled; });
        m_controller->start();
        ASSERT_TRUE(waitFor([&] { return m_controller->versionChecked(); }));
        // The open gate does not tell whether the stored values have been read, so the loop gets a
        // little more time.
        testing::settle(50);
        EXPECT_EQ(m_controller->loginId(), c.id);
        EXPECT_EQ(m_controller->password(), c.password);
        EXPECT_EQ(m_controller->saveLoginId(), !c.id.isEmpty()) << c.id.toStdString();
        EXPECT_EQ(m_controller->savePassword(), !c.password.isEmpty()) << c.password.toStdString();
        // A lower bound only: the id and the password may be reported in separate signals.
        EXPECT_GE(filled, 1);
    }
}

TEST_F(HomeControllerTest, AnUnreadableKeychainNeitherBlocksTheBoxNorTheSignIn)
{
    // Replaced before the controller is built, so its first read already meets this store.
    DataHome::setSecretStore(std::make_unique<testing::MemorySecretStore>(&m_keychain, false));
    remember(QStringLiteral("demo"), {});
    startAndPassGate();
    // A failed read has to look like nothing stored: an empty field and an unticked box, with
    // sign-in by typed values still possible.
    EXPECT_EQ(m_controller->password(), QString());
    EXPECT_FALSE(m_controller->savePassword());
    ASSERT_TRUE(signInAndWait(QStringLiteral("demo"), QStringLiteral("tavlin-demo")));
    EXPECT_TRUE(DataHome::isSignedIn);
}

TEST_F(HomeControllerTest, BlankInputIsRefusedBeforeAnythingIsSent)
{
    // Input of blanks and tabs counts as empty: " \t " gets the same alert as "". The focus must
    // go to the field that was blank, not simply to the first one.
    const struct
    {
        QString id, password, alert;
        HomeController::Field focus;
    } cases[] = {
        {"", "tavlin-demo", "로그인 ID를 입력하세요", HomeController::Field::LoginId},
        {" \t ", "tavlin-demo", "로그인 ID를 입력하세요", HomeController::Field::LoginId},
        {"demo", "", "비밀번호를 입력하세요", HomeController::Field::Password},
        {"demo", "   ", "비밀번호를 입력하세요", HomeController::Field::Password},
    };
    startAndPassGate();
    for (const auto &c : cases) {
        // Both are cleared for each round, otherwise the focus of the round before would end the
        // wait before this one has done anything.
        m_alerts.clear();
        m_focus.reset();
        controller().onLoginSelect(c.id, c.password);
        ASSERT_TRUE(waitFor([&] { return m_focus.has_value(); }));
        EXPECT_EQ(m_alerts, QStringList{c.alert});
        EXPECT_EQ(*m_focus, c.focus);
    }
    // A copy taken after all the rounds. The version check has left requests of its own in it, so
    // only SIGNIN is looked for.
    const auto requests = m_server.requests();
    EXPECT_TRUE(std::none_of(requests.begin(), requests.end(), [](const Request &r) { return r.command == "SIGNIN"; }));
    EXPECT_FALSE(DataHome::isSignedIn);
}

TEST_F(HomeControllerTest, SignInRunsTheWholeSequenceAndRemembersOnlyWhatIsTicked)
{
    // An earlier sign-in remembered both; this time only the id box stays ticked.
    remember(QStringLiteral("old-id"), QStringLiteral("old-password"));
    // The setting is written to storage and then wiped from memory, so finding {false, 14} again
    // at the end proves that the sign-in loaded it.
    DataHome::importConf.icon = ImportConfItem{false, 14};
    DataHome::writeImportConf();
    DataHome::importConf = ImportConf();
    DataHome::setPremiumFeeUsing(true);
    startAndPassGate();
    // Set only after the start, because starting fills the box from the stored values and would
    // tick both again.
    controller().setSaveLoginId(true);
    controller().setSavePassword(false);

    // Blanks on both sides of the id and a tab after the password, so the sign-in succeeds only if
    // both are trimmed.
    ASSERT_TRUE(signInAndWait(QStringLiteral("  demo "), QStringLiteral(" tavlin-demo\t")));
    ASSERT_TRUE(m_alerts.isEmpty() && m_notices.isEmpty()) << m_alerts.join(',').toStdString();

    // Sent trimmed, the password encrypted.
    const auto requests = m_server.requests();
    const auto signIn = std::find_if(requests.begin(), requests.end(), [](const Request &r) { return r.command == "SIGNIN"; });
    ASSERT_NE(signIn, requests.end());
    // The quotes are part of the match, so an id sent with its blanks would not be found.
    EXPECT_NE(signIn->body.find("\"loginId\":\"demo\""), std::string::npos) << signIn->body;
    EXPECT_EQ(signIn->body.find("tavlin-demo"), std::string::npos) << "password in the clear";

    // The new id has replaced the "old-id" stored at the top.
    EXPECT_EQ(storedPref(QStringLiteral("LoginId_cv")).toString(), QStringLiteral("demo"));
    EXPECT_EQ(m_keychain.count(QStringLiteral("LoginPassword_cv")), 0u) << "unticked: forgotten";

    ASSERT_TRUE(DataHome::signedInStaff);
    EXPECT_EQ(DataHome::signedInStaff->idstaff, 101);
    ASSERT_TRUE(DataHome::rootBranch);
    EXPECT_EQ(DataHome::rootBranch->idbranch, 1);
    EXPECT_FALSE(DataHome::rootBranch->childs.empty()) << "tree built";
    EXPECT_EQ(m_title, QStringLiteral("타블린-타블린 본사"));
    EXPECT_EQ(DataHome::importConf.icon, (ImportConfItem{false, 14}));
    EXPECT_TRUE(DataHome::premiumFeeUsing);
    EXPECT_TRUE(DataHome::isSignedIn);
    EXPECT_FALSE(m_controller->signInBoxShown());

    // The next start fills the id alone, its box ticked.
    m_controller.reset();
    // Only the flag is put back. The preference file and the keychain stay as the sign-in left
    // them, and those are what the next controller reads.
    DataHome::isSignedIn = false;
    startAndPassGate();
    testing::settle(50);
    EXPECT_EQ(m_controller->loginId(), QStringLiteral("demo"));
    EXPECT_EQ(m_controller->password(), QString());
    EXPECT_TRUE(m_controller->saveLoginId());
    EXPECT_FALSE(m_controller->savePassword());
}

TEST_F(HomeControllerTest, TickedPasswordGoesToTheKeychainNotThePreferenceFile)
{
    startAndPassGate();
    controller().setSaveLoginId(false);
    controller().setSavePassword(true);
    // Stored after the start, so the controller has not seen this id; the sign-in must still
    // remove it because the box is unticked.
    remember(QStringLiteral("old-id"), {});
    ASSERT_TRUE(signInAndWait(QStringLiteral("demo"), QStringLiteral("tavlin-demo")));
    // The sign-in can be reported before the password has reached the keychain, so the entry gets
    // a wait of its own.
    ASSERT_TRUE(waitFor([&] { return m_keychain.count(QStringLiteral("LoginPassword_cv")) == 1; }));
    EXPECT_EQ(m_keychain[QStringLiteral("LoginPassword_cv")], QStringLiteral("tavlin-demo"));
    EXPECT_FALSE(storedPref(QStringLiteral("LoginPassword_cv")).isValid());
    EXPECT_FALSE(storedPref(QStringLiteral("LoginId_cv")).isValid()) << "unticked: forgotten";
}

TEST_F(HomeControllerTest, AFailedSignInStoresNothingAndStaysSignedOut)
{
    // The row without a reply has to stay first: once a later row installs its SIGNIN handler, the
    // demo office no longer answers that command. A result of "-3" is taken as a number although
    // it comes as text, and the server's own message becomes the alert. Replies that cannot be
    // used give the notice instead.
    const struct
    {
        const char *what;
        std::optional<Reply> reply; // none: the demo office answers (wrong password)
        QString alert, notice;
    } cases[] = {
        {"wrong password", std::nullopt, "아이디 또는 비밀번호가 일치하지 않습니다.", ""},
        {"negative result as text", Reply::json(R"({"result":"-3","message":"사용 중지된 계정입니다."})"), "사용 중지된 계정입니다.", ""},
        {"empty reply", Reply::make(200, ""), "", kNoReply},
        {"status 500", Reply::make(500, "{}"), "", kNoReply},
        {"not JSON", Reply::make(200, "<html>"), "", kNoReply},
        {"no staff record", Reply::json(R"({"result":1,"message":"","data":{"idstaff":"x"}})"), "", kNoReply},
    };
    remember(QStringLiteral("kept-id"), QStringLiteral("kept-password"));
    startAndPassGate();
    for (const auto &c : cases) {
        if (c.reply)
            m_server.onCommand("SIGNIN", [reply = *c.reply](const Request &) { return reply; });
        m_alerts.clear();
        m_notices.clear();
        // With these ticks a successful sign-in would store "demo" and forget the password, so the
        // checks for the kept values below would catch anything saved too early.
        controller().setSaveLoginId(true);
        controller().setSavePassword(false);
        ASSERT_TRUE(signInAndWait(QStringLiteral("demo"), c.reply ? QStringLiteral("tavlin-demo") : QStringLiteral("wrong")))
            << c.what;
        EXPECT_EQ(m_alerts, c.alert.isEmpty() ? QStringList() : QStringList{c.alert}) << c.what;
        EXPECT_EQ(m_notices, c.notice.isEmpty() ? QStringList() : QStringList{c.notice}) << c.what;
        EXPECT_FALSE(DataHome::isSignedIn) << c.what;
        EXPECT_FALSE(DataHome::signedInStaff) << c.what;
        EXPECT_EQ(storedPref(QStringLiteral("LoginId_cv")).toString(), QStringLiteral("kept-id")) << c.what;
        EXPECT_EQ(m_keychain[QStringLiteral("LoginPassword_cv")], QStringLiteral("kept-password")) << c.what;
    }
}

TEST_F(HomeControllerTest, VersionTableOpensTheGateOnEveryPath)
{
    const QString cannotCheck = QStringLiteral("버전을 확인할 수 없습니다.");
    // Any difference asks, a lower server number as well: 8 against 7 brings the question just as
    // 8 against 9 does. Blanks and line breaks are ignored, so " 42\n" equals 42. If either number
    // cannot be had, both are reported as 0, even when the app's own was readable, and an alert
    // replaces the question.
    const struct
    {
        const char *what;
        std::optional<QString> local;
        std::string server;
        int status;
        bool asks;
        QString alert;
        int verLocal, verServer;
    } cases[] = {
        {"equal", "8", "8", 200, false, "", 8, 8},
        {"blanks and a line break", "42", " 42\n", 200, false, "", 42, 42},
        {"server lower", "8", "7", 200, true, "", 8, 7},
        {"server higher", "8", "9", 200, true, "", 8, 9},
        {"not a number", "8", "<html>error</html>", 200, false, cannotCheck, 0, 0},
        {"empty", "8", " \n", 200, false, cannotCheck, 0, 0},
        {"missing on the server", "8", "8", 404, false, cannotCheck, 0, 0},
        {"app's number unknown", std::nullopt, "8", 200, false, cannotCheck, 0, 0},
    };
    for (const auto &c : cases) {
        m_controller.reset();
        m_alerts.clear();
        m_questions.clear();
        m_local = c.local;
        serveVersion(c.server, c.status);
        startAndPassGate();
        EXPECT_EQ(m_questions.size(), c.asks ? 1 : 0) << c.what;
        EXPECT_EQ(m_alerts, c.alert.isEmpty() ? QStringList() : QStringList{c.alert}) << c.what;
        EXPECT_EQ(m_controller->verLocal(), c.verLocal) << c.what;
        EXPECT_EQ(m_controller->verServer(), c.verServer) << c.what;
        // A failed check or a "no" to the update must not keep the member from signing in.
        EXPECT_TRUE(m_controller->signInBoxShown()) << c.what;
        EXPECT_TRUE(m_launched.isEmpty()) << c.what;
    }
}

TEST_F(HomeControllerTest, NoticeIsShownTrimmedAndKeptWhenTheServerFails)
{
    m_server.onPath("/notice.txt", [](const Request &) { return Reply::make(200, "\n  오늘 점검이 있습니다.  \n", "text/plain; charset=UTF-8"); });
    startAndPassGate();
    ASSERT_TRUE(waitFor([&] { return !m_controller->noticeText().isEmpty(); }));
    EXPECT_EQ(m_controller->noticeText(), QStringLiteral("오늘 점검이 있습니다."));

    m_server.onPath("/notice.txt", [](const Request &) { return Reply::make(503, "busy", "text/plain"); });
    // Counted before the second start, so the wait below ends on the new request and not on the
    // first one.
    const int before = requestsTo("/notice.txt");
    m_controller->start();
    ASSERT_TRUE(waitFor([&] { return requestsTo("/notice.txt") > before; }));
    // A failed fetch leaves nothing to wait for, so the loop runs on long enough for a wrong
    // overwrite to show.
    testing::settle(100);
    EXPECT_EQ(m_controller->noticeText(), QStringLiteral("오늘 점검이 있습니다."));
}

TEST_F(HomeControllerTest, AcceptedInstallerRunsFromAPrivateFolderAndTheAppEnds)
{
    serveVersion("9");
    m_answerYes = true;
    // Started without startAndPassGate, whose wait would fail: on this path the gate does not
    // open.
    controller().start();
    ASSERT_TRUE(waitFor([&] { return m_ended > 0; }));
    ASSERT_EQ(m_launched.size(), 1);
    const QFileInfo installer(m_launched.front());
    EXPECT_EQ(installer.fileName(), QStringLiteral("tavlinsetup.exe"));
    // The bytes at launch equal the installer the server offers, so the file was complete when it
    // was handed over.
    EXPECT_EQ(m_launchedBytes, kInstaller);
    EXPECT_EQ(m_launched.front(), m_controller->setupFilePath());
    const QFileInfo folder(installer.absolutePath());
    EXPECT_TRUE(folder.absoluteFilePath().startsWith(QDir::tempPath()));
    // The mask leaves only the group's and others' read and write bits, and none may be set.
    EXPECT_EQ(folder.permissions() & (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup | QFile::WriteGroup),
              QFile::Permissions());
    EXPECT_FALSE(m_controller->versionChecked()) << "the gate stays shut: the app ends";
    EXPECT_EQ(m_progress, 0);
    EXPECT_EQ(m_ended, 1);
    // The installer stays for the installer process once the app has gone.
    m_controller.reset();
    EXPECT_TRUE(installer.exists());
    // The controller leaves the folder behind on purpose, so the test removes it.
    QDir(installer.absolutePath()).removeRecursively();
}

TEST_F(HomeControllerTest, UnsignedTamperedOrForeignInstallersAreRefusedAndNeverRun)
{
    std::string error;
    // A second key pair in a folder of its own. The signature made with it fits the installer's
    // bytes, but the key is not the publisher's.
    const auto stranger = standin::ensurePublisherFiles(m_dir.path().toStdString() + "/stranger", "Someone else", &error);
    // Covers exactly kInstaller, so the tampered case pairs a genuine signature with longer
    // contents.
    const std::string signature = standin::signDetached(m_publisher.key, kInstaller);
    const struct
    {
        const char *what;
        std::string installer;
        std::optional<std::string> signature; // none: no signature on the server
    } cases[] = {
        {"unsigned", kInstaller, std::nullopt},
        {"tampered", kInstaller + " and a virus", signature},
        {"signed by someone else", kInstaller, standin::signDetached(stranger.key, kInstaller)},
    };
    serveVersion("9");
    m_answerYes = true;
    for (const auto &c : cases) {
        m_server.onPath("/dn/tavlinsetup.exe", [b = c.installer](const Request &) { return Reply::make(200, b, "application/octet-stream"); });
        m_server.onPath("/dn/tavlinsetup.exe.sig", [s = c.signature](const Request &) {
            return s ? Reply::make(200, *s, "application/octet-stream") : Reply::make(404, "", "text/plain");
        });
        m_controller.reset();
        m_alerts.clear();
        // Unlike an accepted installer, a refused one lets the gate open, and the member can go on
        // with the installed app.
        startAndPassGate();
        EXPECT_EQ(m_alerts, QStringList{kCannotDownload}) << c.what;
        EXPECT_TRUE(m_launched.isEmpty()) << c.what;
        EXPECT_EQ(m_controller->setupFilePath(), QString()) << c.what;
        EXPECT_EQ(m_progress, 0) << c.what;
    }
    // Gives a queued end of the process time to show up before the count is checked.
    testing::settle(50);
    EXPECT_EQ(m_ended, 0);
}

TEST_F(HomeControllerTest, ADownloadedInstallerIsCheckedAgainBeforeItRuns)
{
    // The versions are equal here, so no question comes up and the download below is the only one.
    startAndPassGate();
    std::optional<bool> accepted;
    m_controller->downloadSetupFile([&](bool ok) { accepted = ok; });
    ASSERT_TRUE(waitFor([&] { return accepted.has_value(); }));
    ASSERT_TRUE(*accepted);
    // Copied now, because the refusal below empties the controller's own path and the test still
    // has to look for the file.
    const QString path = m_controller->setupFilePath();
    ASSERT_FALSE(path.isEmpty());

    // One byte is added after the download has been accepted, so only a second check at launch can
    // notice it.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("!");
    file.close();
    EXPECT_FALSE(m_controller->launchSetupFile());
    testing::settle(50);
    EXPECT_TRUE(m_launched.isEmpty());
    EXPECT_EQ(m_ended, 0);
    EXPECT_EQ(m_alerts, QStringList{kCannotDownload});
    EXPECT_EQ(m_controller->setupFilePath(), QString());
    EXPECT_FALSE(QFileInfo::exists(path)) << "the refused file is removed";
}

TEST_F(HomeControllerTest, YesAfterTheButtonDownloadStartsThatFileWithoutDownloadingAgain)
{
    serveVersion("9");
    // The question stays open until the download from the button is done.
    m_holdQuestion = true;
    // A controller of the test's own, with the same recording host, whose launcher notes only the
    // path.
    HomeServices s = HomeServices::standard(m_transport, m_config);
    s.localBuildNumber = [] { return QStringLiteral("8"); };
    s.launch = [this](const QString &path) { m_launched << path; return QString(); };
    s.endProcess = [this] { ++m_ended; };
    HomeController home(std::move(s), m_host);
    home.start();
    // The held answer is set once the question is open, which proves that the start has got as far
    // as asking.
    ASSERT_TRUE(waitFor([&] { return bool(m_heldYes); }));
    std::optional<bool> accepted;
    home.downloadSetupFile([&](bool ok) { accepted = ok; });
    ASSERT_TRUE(waitFor([&] { return accepted.has_value(); }));
    ASSERT_TRUE(*accepted);
    // Answers within this call; the controller must now use the file the other download has left.
    m_heldYes();
    ASSERT_TRUE(waitFor([&] { return m_ended > 0; }));
    EXPECT_EQ(m_launched, QStringList{home.setupFilePath()});
    // One request in all: the yes did not fetch the installer a second time.
    EXPECT_EQ(requestsTo("/dn/tavlinsetup.exe"), 1);
    QDir(QFileInfo(home.setupFilePath()).absolutePath()).removeRecursively();
}

// Two processes of the same member on one server would each rewrite the same payment
// journal from their own memory, and the later one would take the other's live holds for
// its own. The first desk is a real child process holding a payment.
TEST_F(HomeControllerTest, ASecondDeskOfTheSameMemberIsRefusedUntilTheFirstHasEnded)
{
    // The two ways differ in the lock file: a clean end removes it, a kill leaves it behind. The
    // next sign-in has to succeed after either.
    const struct
    {
        const char *how;
        bool crash;
    } ends[] = {{"its window closed", false}, {"killed", true}};
    for (const auto &end : ends) {
        SCOPED_TRACE(end.how);
        DataHome::reset();
        m_controller.reset();
        m_alerts.clear();
        // A folder for each round, so no round meets the lock or journal of the one before.
        HeldPayments::folder = m_dir.filePath(QString::fromLatin1(end.how));
        const QString root = DataHome::serverRoot();
        // The flag becomes a digit: ORD-0 for the clean end and ORD-1 for the kill.
        const QString orderNo = QStringLiteral("ORD-%1").arg(end.crash);
        testing::DeskChild first(TAVLIN_DESK_CHILD,
                                 {HeldPayments::folder, root, QStringLiteral("101"),
                                  QString::fromStdString(m_server.caFile().string()),
                                  QString::fromStdString(m_server.host()), QStringLiteral("4000123412340001"),
                                  orderNo, QStringLiteral("22000"), QStringLiteral("503"), QStringLiteral("703")});
        // The child prints this line once its payment is under way; waiting for it makes sure the
        // journal and the lock are there before they are opened below.
        ASSERT_EQ(first.waitForLine(QStringLiteral("sent")), QStringLiteral("sent ") + orderNo) << first.lines().join(u'|').toStdString();
        const QString journalPath = PaymentJournal::fileFor(HeldPayments::folder, root, 101);
        const QString lockPath = journalPath + QStringLiteral(".lock");
        // An old lock is no stale one while its process lives.
        QFile lockFile(lockPath);
        ASSERT_TRUE(lockFile.open(QIODevice::ReadWrite));
        // The lock is made to look an hour old, 3600 seconds, so a desk that judged by age alone
        // would wrongly take it over.
        ASSERT_TRUE(lockFile.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
        lockFile.close();
        QFile journalFile(journalPath);
        ASSERT_TRUE(journalFile.open(QIODevice::ReadOnly));
        // Kept byte for byte, so that even a rewrite with the same entries in another form would
        // be noticed.
        const QByteArray journal = journalFile.readAll();
        journalFile.close();
        ASSERT_TRUE(journal.contains(orderNo.toUtf8()));

        startAndPassGate();
        ASSERT_TRUE(signInAndWait(QStringLiteral("demo"), QStringLiteral("tavlin-demo")));
        // The alert is what ends this wait: the password was right, but the journal is held by the
        // first desk.
        EXPECT_EQ(m_alerts, QStringList{HeldPayments::openElsewhereText()});
        EXPECT_FALSE(DataHome::isSignedIn);
        EXPECT_FALSE(DataHome::signedInStaff);
        EXPECT_FALSE(DataHome::hasPendingCardPayment()) << "the first desk's payment is not taken for an orphan";
        ASSERT_TRUE(journalFile.open(QIODevice::ReadOnly));
        EXPECT_EQ(journalFile.readAll(), journal) << "nothing written over the first desk's journal";
        journalFile.close();

        // Another member of the office signs in beside it.
        m_alerts.clear();
        // The claim belongs to one member's journal, not to the folder or the computer, so it does
        // not stop this member.
        ASSERT_TRUE(signInAndWait(QStringLiteral("gangnam1"), QStringLiteral("gangnam-1234")));
        EXPECT_TRUE(m_alerts.isEmpty()) << m_alerts.join(u'|').toStdString();
        EXPECT_TRUE(DataHome::isSignedIn);
        // Signs the other member out before the first desk ends, so the next sign-in starts from
        // nothing.
        DataHome::reset();
        m_controller.reset();

        ASSERT_TRUE(end.crash ? first.kill() : first.endCleanly());
        EXPECT_EQ(QFileInfo::exists(lockPath), end.crash) << "a crash leaves its lock behind";
        m_alerts.clear();
        startAndPassGate();
        ASSERT_TRUE(signInAndWait(QStringLiteral("demo"), QStringLiteral("tavlin-demo")));
        EXPECT_TRUE(DataHome::isSignedIn);
        // This time the sign-in succeeds and the alert comes with it, to tell of the payment taken
        // over from the ended desk.
        ASSERT_EQ(m_alerts.size(), 1);
        EXPECT_TRUE(m_alerts[0].contains(orderNo)) << "its held payment comes back here: " << m_alerts[0].toStdString();
        EXPECT_TRUE(DataHome::hasPendingCardPayment());
        // Now this process has the journal: a third desk is refused.
        testing::DeskChild third(TAVLIN_DESK_CHILD, {HeldPayments::folder, root, QStringLiteral("101")});
        EXPECT_EQ(third.waitForLine(QStringLiteral("claim")), QStringLiteral("claim elsewhere"));
        // The exit code by which the child reports a refused claim.
        EXPECT_EQ(third.waitForExit(), 3);
    }
}

// A lock left behind keeps nobody out of the held payments of the member's journal: one no
// desk can keep (empty after a power cut at its creation, or one this user cannot write,
// left by a run under another account) is taken over at once; one that names another
// computer (a renamed PC, a folder two PCs share) only once the operator, told who holds it
// and what a take-over risks, says yes. As root, the sign-in runs with a plain user's file
// permissions.
TEST_F(HomeControllerTest, ALockLeftBehindIsTakenOverAndTheHeldPaymentComesBack)
{
    // The third case needs a process id that is no longer running, otherwise its lock would look
    // like that of a live desk.
    const QByteArray endedPid = QByteArray::number(testing::endedProcessId());
    ASSERT_NE(endedPid, "0");
    ASSERT_TRUE(testing::PlainUser::own(m_dir.path()));
    // A lock holds the process id, the program and the computer's name, one to a line. The third
    // case names this computer, so the ended process can be recognised and nobody is asked. The
    // second names another one, where process 4242 cannot be looked up from here, so the operator
    // has to decide.
    const struct
    {
        const char *what;
        QByteArray lock;
        bool asks;
        bool readOnly = false;
    } cases[] = {
        {"empty", "", false},
        {"another computer's", "4242\ntavlin_app\nfront-desk-2\n", true},
        {"another account's, read-only", endedPid + "\ntavlin_app\n" + QSysInfo::machineHostName().toUtf8() + '\n',
         false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        DataHome::reset();
        m_controller.reset();
        m_alerts.clear();
        m_questions.clear();
        m_answerYes = false;
        HeldPayments::folder = m_dir.filePath(QString::fromLatin1(c.what));
        ASSERT_TRUE(QDir().mkpath(HeldPayments::folder));
        ASSERT_TRUE(testing::PlainUser::own(HeldPayments::folder));
        const QString journal =
            PaymentJournal::fileFor(HeldPayments::folder, DataHome::serverRoot(), 101);
        JournalEntry left;
        left.payment.orderNo = QStringLiteral("ORD-LEFT-7");
        left.payment.amount = 18000;
        // One payment is put straight into the journal, as a desk that ended without settling it
        // would leave it.
        ASSERT_TRUE(PaymentJournal(journal).write({left}));
        const QString lockPath = journal + QStringLiteral(".lock");
        QFile lock(lockPath);
        ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
        lock.write(c.lock);
        lock.close();
        if (c.readOnly) {
            // Made read-only only after its contents are written, since the write above needs the
            // permission.
            ASSERT_TRUE(lock.setPermissions(QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
        }
        // Created after the files are laid out and kept until the end of the round, so the sign-in
        // and the checks after it run under these permissions.
        testing::PlainUser user;
        ASSERT_TRUE(user.checked());

        startAndPassGate();
        if (c.asks) {
            // Called directly because a "no" ends in neither a sign-in nor an alert or notice, and
            // signInAndWait would run out of time.
            controller().onLoginSelect(QStringLiteral("demo"), QStringLiteral("tavlin-demo"));
            ASSERT_TRUE(waitFor([&] { return !m_questions.isEmpty(); }));
            // The "no" is queued by the host; this lets it arrive before the checks that nothing
            // has changed.
            testing::settle(50);
            const QString question = m_questions.value(0);
            for (const QString &named :
                 {QStringLiteral("front-desk-2"), QStringLiteral("4242"),
                  QStringLiteral("tavlin_app"), QDir::toNativeSeparators(lockPath),
                  QStringLiteral("두 번 처리되거나 기록에서 사라질 수")})
                EXPECT_TRUE(question.contains(named))
                    << named.toStdString() << " in " << question.toStdString();
            EXPECT_FALSE(DataHome::isSignedIn) << "no: nobody signed in";
            EXPECT_TRUE(m_alerts.isEmpty()) << m_alerts.join(u'|').toStdString();
            ASSERT_TRUE(lock.open(QIODevice::ReadOnly));
            EXPECT_EQ(lock.readAll(), c.lock) << "no: the lock stays";
            lock.close();
            // Emptied so that the count further down covers the second attempt alone, which has to
            // ask again.
            m_questions.clear();
            m_answerYes = true;
        }
        ASSERT_TRUE(signInAndWait(QStringLiteral("demo"), QStringLiteral("tavlin-demo")));
        EXPECT_EQ(m_questions.size(), c.asks ? 1 : 0);
        EXPECT_TRUE(DataHome::isSignedIn);
        ASSERT_EQ(m_alerts.size(), 1);
        EXPECT_TRUE(m_alerts[0].contains(QStringLiteral("ORD-LEFT-7")))
            << m_alerts[0].toStdString();
        EXPECT_TRUE(DataHome::hasPendingCardPayment());
        ASSERT_TRUE(lock.open(QIODevice::ReadOnly));
        // The first line must be this process's id. The line break belongs to the match, so an id
        // of 42 would not pass for a lock that says 4242 or 421.
        EXPECT_TRUE(lock.readAll().startsWith(
            QByteArray::number(QCoreApplication::applicationPid()) + '\n'))
            << "the lock is this desk's";
        lock.close();
    }
}

} // namespace
} // namespace tavlin
