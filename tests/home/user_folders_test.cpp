#include "bridge_client/user_registry.h"
#include "core/home/app_config.h"
#include "core/home/data_home.h"
#include "core/home/user_folders.h"
#include "core/desk/desk_journals.h"
#include "core/desk/held_payments.h"
#include "desk_child.h"
#include "plain_user.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QSslSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>

namespace tavlin {
namespace {

// The Linux column of README's table of a user's files, as written there ("~/.config/...").
QString readmePath(const QString &file)
{
    QFile readme(QStringLiteral(TAVLIN_SOURCE_DIR "/README.md"));
    if (!readme.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    const QRegularExpression row(QStringLiteral("^\\| %1 \\| `([^`]+)`").arg(QRegularExpression::escape(file)));
    for (const QString &line : QString::fromUtf8(readme.readAll()).split(u'\n')) {
        const auto match = row.match(line);
        if (match.hasMatch())
            return match.captured(1);
    }
    return {};
}

// The same path read as a user reads it: "~/.config" and "~/.local/share" are the XDG
// folders the test program runs with.
QString documentedPath(const QString &file)
{
    QString path = readmePath(file);
    for (const auto &[shorthand, variable] :
         {std::pair{"~/.config/", "XDG_CONFIG_HOME"}, std::pair{"~/.local/share/", "XDG_DATA_HOME"}}) {
        if (path.startsWith(QLatin1String(shorthand)))
            path.replace(0, qsizetype(std::strlen(shorthand)), qEnvironmentVariable(variable) + u'/');
    }
    return path;
}

QString writeFile(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    f.write(text);
    return path;
}

// The user's folders are the test program's own; each test leaves them empty.
class DocumentedUserFiles : public ::testing::Test
{
protected:
    void TearDown() override { clear(); }
    void clear()
    {
        DeskJournals::close();
        for (const QString &folder : {UserFolders::configuration(), UserFolders::data()})
            QDir(folder).removeRecursively();
        for (const char *base : {"XDG_CONFIG_HOME", "XDG_DATA_HOME"})
            QDir(qEnvironmentVariable(base) + QStringLiteral("/tavlin_app")).removeRecursively();
    }

    static JournalEntry entry(const char *orderNo, int amount)
    {
        JournalEntry e;
        e.payment.orderNo = QString::fromLatin1(orderNo);
        e.payment.amount = amount;
        e.detail.since = QDateTime(QDate(2026, 12, 1), QTime(9, 0));
        return e;
    }
    static bool noteByHand(const QString &path, const JournalEntry &settled, const std::vector<JournalEntry> &open)
    {
        PaymentJournal journal(path);
        journal.load();
        return journal.noteByHand(settled, QStringLiteral("결제사에서 취소됨"), open);
    }
    static QString journalText(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    // The member's journal where README says the start leaves an earlier build's copy.
    static QString earlierJournal(const QString &serverRoot, int idstaff)
    {
        const QString documented = documentedPath(QStringLiteral("payment journal the start left"));
        return QFileInfo(documented).dir().filePath(
            QFileInfo(PaymentJournal::fileFor(UserFolders::data(), serverRoot, idstaff)).fileName());
    }
    void takeInTwice(bool cannotBeRemoved)
    {
        const QString serverRoot = QStringLiteral("office.example/tavlin");
        const QString earlier = earlierJournal(serverRoot, 7);
        const QString folder = QFileInfo(earlier).absolutePath();
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(noteByHand(earlier, entry("BYHAND-OLD", 2000),
                               {entry("ORDER-OLD-1", 16500), entry("ORDER-OLD-2", 9000)}));
        const QString copy = journalText(earlier);
        std::optional<testing::PlainUser> user;
        if (cannotBeRemoved) {
            // Another account's file in a folder everyone may write, sticky: the user may
            // lock it and read it, never remove it.
            ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 01777), 0);
            ASSERT_TRUE(testing::PlainUser::own(qEnvironmentVariable("XDG_DATA_HOME")));
            user.emplace();
            ASSERT_TRUE(user->checked());
        }
        const QString stays = QStringLiteral("합쳤으나, 지울 수 없어 그대로 남아 있습니다");

        EXPECT_EQ(signIn(serverRoot, 7).toStdString(), "ORDER-OLD-1,ORDER-OLD-2");
        const QString first = DeskJournals::takeAlert();
        EXPECT_EQ(first.contains(stays), cannotBeRemoved) << first.toStdString();
        quint64 settled = 0;
        for (const auto &[holder, p] : DataHome::pendingCardPayments.value())
            if (p.orderNo == QLatin1String("ORDER-OLD-1"))
                settled = holder;
        ASSERT_TRUE(HeldPayments::settleByHand(settled, QStringLiteral("결제사에서 취소됨")));
        if (cannotBeRemoved) {
            EXPECT_EQ(journalText(earlier), copy) << "it stays as it was";
        } else {
            EXPECT_FALSE(QFile::exists(earlier));
            writeFile(earlier, copy.toUtf8());
        }

        EXPECT_EQ(signIn(serverRoot, 7).toStdString(), "ORDER-OLD-2") << "the settled hold stays settled";
        const QString second = DeskJournals::takeAlert();
        EXPECT_EQ(second.contains(stays), cannotBeRemoved) << second.toStdString();
        if (cannotBeRemoved)
            EXPECT_TRUE(second.contains(QDir::toNativeSeparators(earlier))) << second.toStdString();
        else
            EXPECT_FALSE(QFile::exists(earlier)) << "taken in before, it goes";
        DataHome::reset();
    }

    // A sign-in of the member: the order numbers of the holds it brings back, sorted.
    static QString signIn(const QString &serverRoot, int idstaff)
    {
        DataHome::reset();
        HeldPayments::folder.clear();
        DeskJournals::open(serverRoot, idstaff);
        QStringList held;
        for (const auto &[holder, p] : DataHome::pendingCardPayments.value())
            held << p.orderNo;
        held.sort();
        return held.join(u',');
    }
};

TEST_F(DocumentedUserFiles, TheConfigurationFileIsReadFromTheDocumentedPath)
{
    const QString path = documentedPath(QStringLiteral("configuration file"));
    ASSERT_TRUE(path.startsWith(qEnvironmentVariable("XDG_CONFIG_HOME"))) << path.toStdString();
    writeFile(path, "[server]\nroot=readme.example/tavlin\n");
    EXPECT_EQ(AppConfig::load(AppConfig::defaultIniPath(), QProcessEnvironment()).serverRoot.toStdString(),
              "readme.example/tavlin")
        << "read " << AppConfig::defaultIniPath().toStdString();
}

// What the app itself says on its console up to the TLS backend it names, started as a new
// user starts it: in the home folder `home`, with no XDG or TAVLIN_ variables.
QString startNewUsersApp(const QString &home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString &name : env.keys()) {
        if (name.startsWith(QLatin1String("XDG_")) || name.startsWith(QLatin1String("TAVLIN_")))
            env.remove(name);
    }
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess app;
    app.setProcessEnvironment(env);
    app.setProcessChannelMode(QProcess::MergedChannels);
    app.start(QStringLiteral(TAVLIN_APP_PATH), {});
    if (!app.waitForStarted(10000))
        return QStringLiteral("(the app did not start)");
    QByteArray said;
    const auto lineSaid = [&said] {
        const qsizetype at = said.indexOf("TLS backend:");
        return at >= 0 && said.indexOf('\n', at) >= 0;
    };
    QDeadlineTimer deadline(30000);
    while (!lineSaid() && app.state() == QProcess::Running && !deadline.hasExpired()) {
        app.waitForReadyRead(200);
        said += app.readAll();
    }
    app.kill();
    app.waitForFinished(10000);
    said += app.readAll();
    return QString::fromLocal8Bit(said);
}

// A home folder holding the configuration file README names, or none: the app says once
// which file configured it and the server that file names, or, without one, what it uses
// instead; then the TLS backend it reads replies with (which decides how a server's
// close_notify shows).
TEST(NewUser, TheAppSaysOnceWhatConfiguresIt)
{
    ASSERT_FALSE(QFileInfo::exists(QFileInfo(QStringLiteral(TAVLIN_APP_PATH)).dir().filePath(QStringLiteral("tavlin.ini"))))
        << "a tavlin.ini beside the built app is read first";
    const QString raw = readmePath(QStringLiteral("configuration file"));
    ASSERT_TRUE(raw.startsWith(QLatin1String("~/"))) << raw.toStdString();
    for (const bool withFile : {true, false}) {
        SCOPED_TRACE(withFile ? "with README's configuration file" : "without one");
        QTemporaryDir home;
        const QString ini = home.path() + raw.mid(1);
        if (withFile) {
            ASSERT_FALSE(writeFile(ini, "[server]\nroot=readme-check.invalid/tavlin\n").isEmpty());
        }
        const QString said = startNewUsersApp(home.path());

        QStringList configuration;
        for (const QString &line : said.split(u'\n')) {
            if (line.contains(QLatin1String("configuration:")))
                configuration << line.section(QStringLiteral("configuration:"), 1).trimmed();
        }
        const QString expected =
            withFile ? ini + QStringLiteral(" (read), server readme-check.invalid/tavlin")
                     : QStringLiteral("no ") + ini +
                           QStringLiteral(": the environment and the built-in defaults are used, server "
                                          "tavlin-server.invalid/tavlin");
        EXPECT_EQ(configuration.join(u'\n').toStdString(), expected.toStdString())
            << "the app said:\n" << said.toStdString();
        const QString backend = said.section(QStringLiteral("TLS backend:"), 1).section(u'\n', 0, 0).trimmed();
        EXPECT_TRUE(QSslSocket::availableBackends().contains(backend))
            << "the app named \"" << backend.toStdString() << "\" as its TLS backend; available: "
            << QSslSocket::availableBackends().join(u',').toStdString();
    }
}

// Where a remembered sign-in has always been: it must not vanish when the folders get a name.
TEST_F(DocumentedUserFiles, PreferencesAreReadFromTheDocumentedPath)
{
    const QString path = documentedPath(QStringLiteral("preference file"));
    ASSERT_TRUE(path.endsWith(QLatin1String("/Tavlin/tavlin.conf"))) << path.toStdString();
    QSettings(path, QSettings::IniFormat).setValue(QStringLiteral("LoginId_cv"), QStringLiteral("기사1"));
    DataHome::setPreferenceFile(QString());
    EXPECT_EQ(DataHome::readLoginId().toStdString(), "기사1");
}

TEST_F(DocumentedUserFiles, TheBridgeTokenIsWrittenToTheDocumentedRegistryStandIn)
{
    const QString path = documentedPath(QStringLiteral("registry stand-in"));
    ASSERT_FALSE(path.isEmpty());
    ASSERT_TRUE(UserRegistry::platform().writeString(UserRegistry::kTokenKey, UserRegistry::kTokenValue,
                                                     QStringLiteral("75")));
    EXPECT_EQ(UserRegistry::iniFile(path).readString(UserRegistry::kTokenKey, UserRegistry::kTokenValue).toStdString(),
              "75");
}

TEST_F(DocumentedUserFiles, SignInFindsAPaymentLeftOpenInTheDocumentedJournalFolder)
{
    const QString documented = documentedPath(QStringLiteral("payment journal"));
    ASSERT_TRUE(QFileInfo(documented).fileName().startsWith(QLatin1String("payment-journal-")))
        << documented.toStdString();
    const QString serverRoot = QStringLiteral("office.example/tavlin");
    JournalEntry left;
    left.payment.orderNo = QStringLiteral("ORDER-7");
    left.payment.amount = 25000;
    ASSERT_TRUE(PaymentJournal(PaymentJournal::fileFor(QFileInfo(documented).absolutePath(), serverRoot, 7))
                    .write({left}));

    HeldPayments::folder.clear();
    DeskJournals::open(serverRoot, 7);
    ASSERT_EQ(DataHome::pendingCardPayments.value().size(), 1u);
    EXPECT_EQ(DataHome::pendingCardPayments.value().begin()->second.orderNo.toStdString(), "ORDER-7");
}

// A build before the folders had a name kept its files in folders named after the program.
TEST_F(DocumentedUserFiles, StartTakesOverTheFoldersNamedAfterTheProgram)
{
    const QString base = qEnvironmentVariable("XDG_DATA_HOME");
    const QString journal = writeFile(base + QStringLiteral("/tavlin_app/payment-journal-abc-7.json"), "{}");
    const QString ini = writeFile(qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/tavlin_app/tavlin.ini"),
                                  "[server]\nroot=old.example/tavlin\n");
    writeFile(QDir(UserFolders::configuration()).filePath(QStringLiteral("tavlin.conf")), "[General]\n");

    UserFolders::takeOverEarlierFolders();

    EXPECT_TRUE(QFile::exists(QDir(UserFolders::data()).filePath(QStringLiteral("payment-journal-abc-7.json"))));
    EXPECT_EQ(AppConfig::load(AppConfig::defaultIniPath(), QProcessEnvironment()).serverRoot.toStdString(),
              "old.example/tavlin");
    EXPECT_TRUE(QFile::exists(QDir(UserFolders::configuration()).filePath(QStringLiteral("tavlin.conf"))));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(journal).absolutePath())) << "the emptied old folder is removed";
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(ini).absolutePath()));
}

// A journal the start could not move (the data folder has one of the same name, from a
// second install or a downgrade and upgrade) joins the member's at sign-in: the holds of
// both come back, once each, with both by-hand records. One that cannot join stays where
// README says and is named with the reason; so does the journal of a desk of the earlier
// build still open at the first start, when the data folder does not exist yet.
TEST_F(DocumentedUserFiles, AJournalTheStartLeavesBehindJoinsTheMembersAtSignIn)
{
    const QString serverRoot = QStringLiteral("office.example/tavlin");
    const struct
    {
        const char *what;
        const char *oldText; // nullptr: a readable journal with ORDER-OLD
        bool keptByADesk;
        bool firstStart;     // no data folder of the new name yet
        const char *why;     // nullptr: it joins
    } cases[] = {
        {"readable", nullptr, false, false, nullptr},
        {"unreadable", "{\"journal\":1,\"open\":[{", false, false, "파일을 읽을 수 없습니다"},
        {"kept by a desk of that folder", nullptr, true, false, "타블린이 아직 열려 있습니다"},
        {"kept by a desk at the first start", nullptr, true, true, "타블린이 아직 열려 있습니다"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        clear();
        const QString current = PaymentJournal::fileFor(UserFolders::data(), serverRoot, 7);
        const QString earlier = earlierJournal(serverRoot, 7);
        const QString earlierFolder = QFileInfo(earlier).absolutePath();
        ASSERT_EQ(earlierFolder.toStdString(),
                  (qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/tavlin_app")).toStdString())
            << "README names the folder earlier builds kept their journals in";
        QDir().mkpath(earlierFolder);
        if (!c.firstStart) {
            QDir().mkpath(UserFolders::data());
            ASSERT_TRUE(noteByHand(current, entry("BYHAND-NEW", 1000),
                                   {entry("ORDER-NEW", 25000), entry("ORDER-BOTH", 9000)}));
        }
        if (c.oldText)
            writeFile(earlier, c.oldText);
        else
            ASSERT_TRUE(noteByHand(earlier, entry("BYHAND-OLD", 2000),
                                   {entry("ORDER-OLD", 16500), entry("ORDER-BOTH", 9000)}));
        std::optional<testing::DeskChild> desk;
        if (c.keptByADesk) {
            desk.emplace(TAVLIN_DESK_CHILD,
                         QStringList{earlierFolder, serverRoot, QStringLiteral("7")});
            ASSERT_EQ(desk->waitForLine(QStringLiteral("signed in")),
                      QStringLiteral("signed in 2"));
        }
        const QString oldText = journalText(earlier);

        UserFolders::takeOverEarlierFolders();
        ASSERT_TRUE(QFile::exists(earlier)) << "the start moves no journal over another, nor a kept one";
        if (desk) {
            EXPECT_TRUE(QFile::exists(lockFileOf(earlier))) << "nor its lock";
        }

        const QString held = signIn(serverRoot, 7);
        const QString alert = DeskJournals::takeAlert();
        if (!c.why) {
            EXPECT_EQ(held.toStdString(), "ORDER-BOTH,ORDER-NEW,ORDER-OLD");
            EXPECT_TRUE(alert.contains(QStringLiteral("ORDER-OLD"))) << alert.toStdString();
            EXPECT_FALSE(QFileInfo::exists(earlierFolder))
                << "taken in, the earlier file and its emptied folder go";
            const QString joined = journalText(current);
            for (const char *byHand : {"BYHAND-NEW", "BYHAND-OLD"})
                EXPECT_TRUE(joined.contains(QLatin1String(byHand))) << byHand;
            const QJsonArray open = QJsonDocument::fromJson(joined.toUtf8()).object()[QStringLiteral("open")].toArray();
            EXPECT_EQ(std::count_if(open.begin(), open.end(),
                                    [](const QJsonValue &e) { return e[QLatin1String("orderNo")] == QLatin1String("ORDER-BOTH"); }),
                      1)
                << "a hold in both is held once";
        } else {
            EXPECT_EQ(held.toStdString(), c.firstStart ? "" : "ORDER-BOTH,ORDER-NEW");
            for (const QString &said : {QStringLiteral("합치지 못해 그대로 두었습니다"),
                                        QDir::toNativeSeparators(earlier), QString::fromUtf8(c.why)})
                EXPECT_TRUE(alert.contains(said)) << said.toStdString() << " in " << alert.toStdString();
            EXPECT_EQ(journalText(earlier), oldText) << "left as it was";
        }
    }
}

// A copy taken in at one sign-in is still there at the next: it cannot be removed, or it
// came back (a roaming profile's sync, a backup put back). It is never taken in again, or
// a hold settled since would come back unfinished.
TEST_F(DocumentedUserFiles, ACopyTakenInThatCannotBeRemovedIsNamedAndNeverTakenInAgain)
{
    if (!testing::PlainUser::anotherAccountAtHand())
        GTEST_SKIP() << "a file this user cannot remove from a folder they may write belongs to "
                        "another account: only a run as root can plant one";
    takeInTwice(true);
}

TEST_F(DocumentedUserFiles, ACopyTakenInThatComesBackIsNeverTakenInAgain)
{
    takeInTwice(false);
}

// The member's journal as a build that marked copies by their fingerprints alone left it,
// having taken in the earlier folder's copy at 10:00 and settled one of its holds its own way;
// the copy's desk, its clock days behind, wrote on since and took a new hold. Nothing the
// payments carry tells the settled one from the new one: both are held, and the sign-in names
// them for their look-up.
TEST_F(DocumentedUserFiles, ACopyTakenInByABuildThatMarkedNoPaymentsLosesNoHoldAndNamesWhatItCannotPlace)
{
    const QString serverRoot = QStringLiteral("office.example/tavlin");
    const QString current = PaymentJournal::fileFor(UserFolders::data(), serverRoot, 7);
    const QString earlier = earlierJournal(serverRoot, 7);
    ASSERT_TRUE(QDir().mkpath(UserFolders::data()));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(earlier).absolutePath()));
    ASSERT_TRUE(PaymentJournal(current).write({entry("ORDER-OLD-2", 9000)}));
    QJsonObject left = QJsonDocument::fromJson(journalText(current).toUtf8()).object();
    left[QStringLiteral("takenIn")] = QJsonArray{QJsonObject{
        {QStringLiteral("sha256"), QString(64, u'0')},
        {QStringLiteral("file"), QDir::toNativeSeparators(earlier)},
        {QStringLiteral("at"), QStringLiteral("2026-12-01T10:00:00")}}};
    writeFile(current, QJsonDocument(left).toJson());
    JournalEntry settled = entry("ORDER-OLD-1", 16500);
    settled.payment.authno = QStringLiteral("30010001");
    JournalEntry still = entry("ORDER-OLD-2", 9000);
    still.payment.authno = QStringLiteral("30010002");
    JournalEntry fresh = entry("ORDER-NEW", 4000);
    fresh.detail.since = QDateTime(QDate(2026, 11, 28), QTime(11, 0));
    ASSERT_TRUE(PaymentJournal(earlier).write({settled, still, fresh}));

    EXPECT_EQ(signIn(serverRoot, 7).toStdString(), "ORDER-NEW,ORDER-OLD-1,ORDER-OLD-2");
    const QString alert = DeskJournals::takeAlert();
    const QString named = alert.section(QStringLiteral("\n\n"), 0, 0);
    for (const QString &said : {QStringLiteral("알 수 없는 결제를 미처리 결제로 두었습니다"),
                                QDir::toNativeSeparators(earlier), QStringLiteral("ORDER-OLD-1"),
                                QStringLiteral("ORDER-NEW")})
        EXPECT_TRUE(named.contains(said)) << said.toStdString() << " in " << alert.toStdString();
    EXPECT_FALSE(named.contains(QStringLiteral("ORDER-OLD-2"))) << "held in both: the copy's is the newer";
    DataHome::reset();
}

// Qt's data folder on Windows is the roaming one, where earlier builds kept the journals;
// the start brings them to this PC's own folder.
TEST(UserFolders, EarlierDataFoldersAreTheProgramNamedAndTheRoamingOne)
{
    const struct
    {
        const char *system, *roaming, *data, *earlier;
    } cases[] = {
        {"Linux", "/home/kim/.local/share/Tavlin", "/home/kim/.local/share/Tavlin",
         "/home/kim/.local/share/tavlin_app"},
        {"Windows", "/Users/kim/AppData/Roaming/Tavlin", "/Users/kim/AppData/Local/Tavlin",
         "/Users/kim/AppData/Roaming/tavlin_app,/Users/kim/AppData/Roaming/Tavlin"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(UserFolders::earlierDataFolders(QString::fromLatin1(c.roaming),
                                                  QString::fromLatin1(c.data))
                      .join(u',')
                      .toStdString(),
                  c.earlier)
            << c.system;
}

TEST(UserFolders, MoveIntoKeepsWhatTheNewFolderHasAlready)
{
    using Files = std::map<QString, QByteArray>;
    struct Case {
        const char *name;
        std::optional<Files> from, to;
        Files after;         // `to` afterwards
        QStringList left;    // still in `from` afterwards
        const char *keptLocked = nullptr; // a file of `from` whose lock a live process keeps
    };
    const Case cases[] = {
        {"no old folder", std::nullopt, std::nullopt, {}, {}},
        {"no new folder: the old one becomes it",
         Files{{"a.json", "A"}, {"sub/b.json", "B"}},
         std::nullopt,
         {{"a.json", "A"}, {"sub/b.json", "B"}},
         {}},
        {"new folder with other files",
         Files{{"tavlin.ini", "old"}},
         Files{{"tavlin.conf", "prefs"}},
         {{"tavlin.ini", "old"}, {"tavlin.conf", "prefs"}},
         {}},
        {"the same name in both",
         Files{{"tavlin.ini", "old"}, {"x.json", "X"}},
         Files{{"tavlin.ini", "new"}},
         {{"tavlin.ini", "new"}, {"x.json", "X"}},
         {QStringLiteral("tavlin.ini")}},
        {"a file kept locked stays with its lock",
         Files{{"x.json", "X"}, {"y.json", "Y"}},
         Files{},
         {{"y.json", "Y"}},
         {QStringLiteral("x.json"), QStringLiteral("x.json.lock")},
         "x.json"},
        {"no new folder, a file kept locked stays with its lock",
         Files{{"x.json", "X"}, {"y.json", "Y"}},
         std::nullopt,
         {{"y.json", "Y"}},
         {QStringLiteral("x.json"), QStringLiteral("x.json.lock")},
         "x.json"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString from = dir.filePath(QStringLiteral("base/tavlin_app"));
        const QString to = dir.filePath(QStringLiteral("base/Tavlin"));
        for (const auto &[folder, files] : {std::pair{from, c.from}, std::pair{to, c.to}}) {
            if (!files)
                continue;
            QDir().mkpath(folder);
            for (const auto &[name, text] : *files)
                writeFile(QDir(folder).filePath(name), text);
        }
        std::optional<QLockFile> lock;
        if (c.keptLocked) {
            lock.emplace(lockFileOf(QDir(from).filePath(QString::fromLatin1(c.keptLocked))));
            ASSERT_TRUE(lock->tryLock(0));
        }

        EXPECT_EQ(UserFolders::moveInto(from, to).join(u',').toStdString(), c.left.join(u',').toStdString());

        for (const auto &[name, text] : c.after) {
            QFile f(QDir(to).filePath(name));
            EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
            EXPECT_EQ(f.readAll().toStdString(), text.toStdString()) << name.toStdString();
        }
        EXPECT_EQ(QFileInfo::exists(from), !c.left.isEmpty()) << "the old folder goes once it is empty";
        if (!c.from && !c.to) {
            EXPECT_FALSE(QFileInfo::exists(to)) << "nothing to move creates nothing";
        }
    }
}

} // namespace
} // namespace tavlin
