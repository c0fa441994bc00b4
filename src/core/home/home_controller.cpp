/*
 * Runs the home screen from start-up to a finished sign-in. A deferred first step loads the notice
 * and compares build numbers; the sign-in box stays hidden until openGate runs, after equal
 * versions, a declined update or a failed check or installation. An accepted installation goes
 * through download, signature fetch, verification and launch, then ends the process. Signing in
 * goes from the server's staff record to a claim on that member's payment journal, and only then
 * to stored credentials and the shared state in DataHome. Replies arrive through callbacks, so
 * those that may outlive the controller hold a QPointer and do nothing once it is gone.
 */
#include "core/home/home_controller.h"

#include "core/desk/desk_journals.h"
#include "core/desk/registration_look_up.h"
#include "core/desk/held_payments.h"
#include "core/home/app_config.h"
#include "core/home/data_home.h"
#include "core/screen_base/signed_in.h"
#include "core/screen_base/reply_road.h"
#include "core/home/self_update.h"
#include "records/people/staff.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QPointer>

namespace tavlin {

namespace {

const QString kNoReplyAtSignIn =
    QStringLiteral("통신 상태가 원할하지 않습니다. 잠시 후 다시 로그인해 주세요");
// Shown both when the download fails and when the verifier refuses the file, before or at launch;
// the exact reason goes only to the log.
const QString kCannotDownload = QStringLiteral("다운로드할 수 없습니다.");
const QString kInstallerFileName = QStringLiteral("tavlinsetup.exe");

// Makes a missing build number show as "null" in the log, distinct from a text that was read but
// is empty.
QString orNull(const std::optional<QString> &text)
{
    return text ? *text : QStringLiteral("null");
}

} // namespace

// Binds the controller's outside operations to the real transport, verifier and process calls. The
// returned functions can be called long after this one ends, so they capture a QPointer and
// copies, never the two reference parameters.
HomeServices HomeServices::standard(ServerTransport &transport, const AppConfig &config)
{
    QPointer<ServerTransport> link(&transport);
    HomeServices s;
    // A transport replaced meanwhile (new configuration) answers as a failed request, so
    // the version gate still opens.
    s.get = [link](const QUrl &url, std::function<void(const HttpReply &)> done) {
        if (link)
            link->get(url, {}, std::move(done));
        else
            done(HttpReply{});
    };
    // The transport gets the size limit kInstallerMaxBytes with each download. The callback's text
    // is an error message, and an empty one means the file was saved.
    s.download = [link](const QUrl &url, const QString &path, std::function<void(QString)> done) {
        if (link)
            link->download(url, path, HomeController::kInstallerMaxBytes, std::move(done));
        else
            done(QStringLiteral("the transport is gone"));
    };
    s.localBuildNumber = [] { return tavlin::localBuildNumber(); };
    // Copied out of config because the verifying function keeps it after the reference to config
    // may have ended.
    const InstallerPublisher publisher{config.updatePublisher, config.updatePublisherCert};
    s.verifyInstaller = [publisher](const QString &path, const QByteArray &signature) {
        return verifyInstallerSignature(path, signature, publisher);
    };
    s.launch = &launchExternalApp;
    s.endProcess = [] { QCoreApplication::exit(0); };
    return s;
}

HomeController::HomeController(HomeServices services, ScreenHost &host, QObject *parent)
    : QObject(parent), m_services(std::move(services)), m_host(host)
{
}

// Once the installer has been launched its folder must stay, since the installer runs from it.
// Otherwise a downloaded or half-downloaded file is deleted with the controller.
HomeController::~HomeController()
{
    if (!m_launched)
        discardDownload();
}

// Depends on two flags: hidden before the version check settles, shown after openGate, and hidden
// again when DataHome::finishSignIn sets isSignedIn. Code that changes either flag has to emit
// changed() afterwards for the view to ask again.
bool HomeController::signInBoxShown() const
{
    return m_versionChecked && !m_host.signedInState().isSignedIn;
}

void HomeController::start()
{
    m_loginId = DataHome::readLoginId();
    // A remembered ID is the only sign that the box was ticked last time, so finding one ticks it
    // again.
    m_saveLoginId = !m_loginId.isEmpty();
    // Announces the ID at once, without waiting for the secret store; prefilled(true) follows only
    // if a password arrives.
    emit prefilled(false);
    DataHome::readLoginPassword([self = QPointer(this)](const QString &password) {
        // Too late to matter once the user has signed in with what was typed.
        if (!self || self->m_passwordTyped || password.isEmpty())
            return;
        self->m_password = password;
        self->m_savePassword = true;
        emit self->prefilled(true);
        emit self->changed();
    });
    // 100 microseconds in the original timing: the next turn of the event loop.
    m_host.timers().start(QStringLiteral("homeStart"), 0, [self = QPointer(this)] {
        if (!self)
            return;
        self->loadNotice();
        self->checkVersion();
    });
}

// Fetches the notice text. On a failed request, a status other than 200 or undecodable text, the
// user gets no alert and the current m_noticeText stays.
void HomeController::loadNotice()
{
    m_services.get(QUrl(DataHome::dn_notice()), [self = QPointer(this)](const HttpReply &reply) {
        if (!self)
            return;
        if (reply.status == 0) {
            qWarning().noquote() << "the notice cannot be loaded:" << reply.errorText;
            return;
        }
        if (reply.status != 200)
            return;
        const auto text = decodeReplyText(reply.contentType, reply.body);
        if (!text) {
            qWarning() << "the notice is not valid text in its charset";
            return;
        }
        self->m_noticeText = text->trimmed();
        emit self->changed();
    });
}

void HomeController::checkVersion()
{
    // Read before the request and carried into its callback, so both texts reach onVersionTexts
    // together. A missing number does not stop the check.
    const std::optional<QString> local = m_services.localBuildNumber();
    if (!local)
        qWarning() << "the app's build number is not known";
    m_services.get(QUrl(DataHome::dn_version()),
                   [self = QPointer(this), local](const HttpReply &reply) {
                       if (!self)
                           return;
                       // Stays without a value when the status is not 200 or the body cannot be
                       // decoded. For example, a 404 passes no server text on, and onVersionTexts
                       // still runs, so the check cannot leave the gate waiting.
                       std::optional<QString> server;
                       if (reply.status == 200)
                           server = decodeReplyText(reply.contentType, reply.body);
                       else if (reply.status == 0)
                           qWarning().noquote() << "the version text cannot be loaded:"
                                                << reply.errorText;
                       if (server)
                           server = server->trimmed();
                       self->onVersionTexts(local, server);
                   });
}

// Decides how the version check ends. Unreadable versions open the gate once the alert is
// answered, equal ones open it at once, and different ones ask the user; declining opens it too,
// so an update is never forced.
void HomeController::onVersionTexts(const std::optional<QString> &local,
                                    const std::optional<QString> &server)
{
    const VersionComparison versions = compareVersions(local, server);
    if (!versions.readable) {
        m_host.alert(QStringLiteral("버전을 확인할 수 없습니다."), {this, [this, local, server] {
                         openGate();
                         qInfo().noquote() << "===== verCli: " + orNull(local)
                                                  + ", verServer: " + orNull(server);
                     }});
        return;
    }
    m_verLocal = versions.verLocal;
    m_verServer = versions.verServer;
    qInfo().noquote() << QStringLiteral("===== _verLocal: %1, _verServer: %2")
                             .arg(m_verLocal)
                             .arg(m_verServer);
    emit changed();
    if (!versions.differ()) {
        openGate();
        return;
    }
    m_host.askYesNo(
        QStringLiteral("서버 설정과 버전이 다릅니다. 설치프로그램을 다운로드하여 설치를 진행하시겠습니까?"),
        {this,
         [this] {
             // An installer already downloaded and accepted is launched again without a new
             // download; launchSetupFile verifies it once more.
             if (!m_setupFilePath.isEmpty()) {
                 if (!launchSetupFile())
                     openGate();
                 return;
             }
             downloadSetupFile([self = QPointer(this)](bool accepted) {
                 // The gate stays shut only when the file was accepted and launchSetupFile
                 // returned true, because the process is then about to end. A refusal at either
                 // step lets the user sign in with the present build.
                 if (self && !(accepted && self->launchSetupFile()))
                     self->openGate();
             });
         }},
        {this, [this] { openGate(); }});
}

// The one place that sets m_versionChecked. Nothing here clears it again, so a second call only
// repeats the signal.
void HomeController::openGate()
{
    m_versionChecked = true;
    emit changed();
}

// Fetches the installer into a fresh private folder, then its signature, and hands both to
// finishDownload. Each outcome ends there while the controller lives, which pairs the holdProgress
// here with one releaseProgress. done gets true only for a verified file.
void HomeController::downloadSetupFile(std::function<void(bool)> done)
{
    m_host.holdProgress();
    // Has to come before the new folder is made: m_downloadFolder is overwritten next, and the
    // earlier folder could then no longer be found and deleted.
    discardDownload();
    m_downloadFolder = makePrivateDownloadFolder();
    if (m_downloadFolder.isEmpty()) {
        qWarning() << "Error download file: no private temporary folder can be made";
        finishDownload({}, std::move(done));
        return;
    }
    const QString path = QDir(m_downloadFolder).filePath(kInstallerFileName);
    m_services.download(QUrl(DataHome::dn_setup_file()), path,
                        [self = QPointer(this), path, done = std::move(done)](const QString &error) {
                            if (!self)
                                return;
                            if (!error.isEmpty()) {
                                qWarning().noquote() << "Error download file: " + error;
                                self->finishDownload({}, done);
                                return;
                            }
                            self->fetchSignature([self, path, done] {
                                if (self)
                                    self->finishDownload(path, done);
                            });
                        });
}

// Fills m_setupSignature when the signature is a separate file; otherwise it leaves it empty and
// calls done before returning. done also runs after a failed fetch, so the verifier makes the
// decision and the progress display is still released.
void HomeController::fetchSignature(std::function<void()> done)
{
    m_setupSignature.clear();
    if (!kInstallerSignatureIsDetached) {
        done();
        return;
    }
    m_services.get(QUrl(DataHome::dn_setup_file() + QLatin1String(kDetachedSignatureSuffix)),
                   [self = QPointer(this), done = std::move(done)](const HttpReply &reply) {
                       if (!self)
                           return;
                       // Without it the check refuses the installer.
                       if (reply.status == 200 && reply.body.size() <= kSignatureMaxBytes)
                           self->m_setupSignature = reply.body;
                       else
                           qWarning() << "the installer's signature cannot be loaded:"
                                      << reply.status;
                       done();
                   });
}

// An empty path means that no file was obtained. m_setupFilePath is set only after the verifier
// returns an empty refusal, so a non-empty member always names a file that passed once.
void HomeController::finishDownload(const QString &path, std::function<void(bool)> done)
{
    m_host.releaseProgress();
    qInfo().noquote() << "===== download path: " + path;
    if (!path.isEmpty()) {
        const QString refusal = m_services.verifyInstaller(path, m_setupSignature);
        if (refusal.isEmpty()) {
            m_setupFilePath = path;
            emit changed();
            done(true);
            return;
        }
        qWarning().noquote() << "the installer is refused:" << refusal;
    }
    discardDownload();
    // done(false) waits for the alert's answer, so the sign-in box does not open behind the
    // message.
    m_host.alert(kCannotDownload, {this, [done = std::move(done)] { done(false); }});
}

// Returns true once the launch has been requested and the end of the process scheduled. False
// means that there was no file or it was refused, and the caller must then open the gate itself.
bool HomeController::launchSetupFile()
{
    if (m_setupFilePath.isEmpty())
        return false;
    // Checked again right before it runs: the file may have changed since the download.
    const QString refusal = m_services.verifyInstaller(m_setupFilePath, m_setupSignature);
    if (!refusal.isEmpty()) {
        qWarning().noquote() << "the installer is refused:" << refusal;
        discardDownload();
        emit changed();
        m_host.alert(kCannotDownload);
        return false;
    }
    const QString error = m_services.launch(m_setupFilePath);
    if (!error.isEmpty())
        qWarning().noquote() << "Error launching app: " + error;
    // Tells the destructor to leave the download folder in place.
    m_launched = true;
    // 300 microseconds in the original timing: the next turn of the event loop.
    m_host.timers().start(QStringLiteral("homeEndProcess"), 0, [self = QPointer(this)] {
        if (self)
            self->m_services.endProcess();
    });
    return true;
}

void HomeController::discardDownload()
{
    // The check matters: QDir("") means the current directory, and removing that recursively would
    // delete unrelated files.
    if (!m_downloadFolder.isEmpty())
        QDir(m_downloadFolder).removeRecursively();
    m_downloadFolder.clear();
    m_setupFilePath.clear();
    m_setupSignature.clear();
}

// Both texts are trimmed before they are checked and sent, so "   " counts as empty and " ab " is
// sent as "ab". Focus moves to the missing field only after its alert is answered.
void HomeController::onLoginSelect(const QString &loginIdText, const QString &passwordText)
{
    const QString id = loginIdText.trimmed();
    const QString pwd = passwordText.trimmed();
    if (id.isEmpty()) {
        m_host.alert(QStringLiteral("로그인 ID를 입력하세요"),
                     {this, [this] { emit focusRequested(Field::LoginId); }});
        return;
    }
    if (pwd.isEmpty()) {
        m_host.alert(QStringLiteral("비밀번호를 입력하세요"),
                     {this, [this] { emit focusRequested(Field::Password); }});
        return;
    }
    m_loginId = id;
    m_password = pwd;
    // Set by a sign-in attempt, not by keystrokes. From here on a late answer from the secret
    // store can no longer replace m_password, which storeRemembered will save.
    m_passwordTyped = true;
    // A reply without a staff record signs nobody in and shows as no reply, as every
    // unreadable record does; nothing is stored before the record is read.
    m_host.commands().loginStaff(id, pwd,
                                 replyTo(m_host, kNoReplyAtSignIn, &Staff::fromJson,
                                         Callback<Staff>{this, [this](Staff staff) {
                                                             onLoginStaffReceived(std::move(staff));
                                                         }}));
}

void HomeController::onLoginStaffReceived(Staff staff)
{
    // Taken out first because the order in which arguments are evaluated is not fixed: staff may
    // already be moved from when claim reads the ID.
    const int idstaff = staff.idstaff;
    onJournalClaimed(HeldPayments::claim(DataHome::serverRoot(), idstaff), std::move(staff));
}

// Finishes the sign-in or stops it, depending on the journal claim. Until the switch is passed
// nothing is stored and DataHome is unchanged, so a refused member leaves no trace of the attempt.
void HomeController::onJournalClaimed(HeldPayments::Claim claim, Staff staff)
{
    switch (claim) {
    case HeldPayments::Claim::openElsewhere:
        // One desk per member on this PC: a second one would write the same payment journal
        // and could not see the first one's held payments.
        qWarning().noquote() << "sign-in refused: the desk of staff" << staff.idstaff << "is open in another process";
        m_host.alert(HeldPayments::openElsewhereText());
        return;
    case HeldPayments::Claim::askTakeOver: {
        const LockHolder seen = HeldPayments::lockHolder(DataHome::serverRoot(), staff.idstaff);
        // A yes comes back into this method with the result of takeOver, which may lead to any of
        // the cases again. There is no action for a no: the sign-in just ends. seen is the same
        // holder that the question described.
        m_host.askYesNo(lockTakeOverQuestion(seen),
                        {this, [this, staff, seen] {
                             onJournalClaimed(HeldPayments::takeOver(DataHome::serverRoot(),
                                                                     staff.idstaff, seen),
                                              staff);
                         }});
        return;
    }
    case HeldPayments::Claim::taken:
    // A failed claim does not block the sign-in; it goes on just as a taken one does.
    case HeldPayments::Claim::failed:
        break;
    }
    storeRemembered();
    DataHome::setSignedInStaff(std::move(staff));
    onLoginOK();
}

// Runs only after the server returned a staff record and the claim let it through, so a mistyped
// ID or password never replaces the remembered one.
void HomeController::storeRemembered()
{
    // An unticked box forgets what an earlier sign-in remembered.
    if (m_saveLoginId)
        DataHome::writeLoginId(m_loginId);
    else
        DataHome::removeLoginId();
    if (!m_savePassword) {
        DataHome::removeLoginPassword();
        return;
    }
    // Not awaited: a keychain that does not answer must not hold up the sign-in.
    DataHome::writeLoginPassword(m_password, [self = QPointer(this)](bool) {
        // The stored flag is ignored because this text already tells: it is empty unless a
        // password could not be remembered, and after its first reading it is empty again.
        const QString warning = DataHome::passwordStoreWarning();
        if (self && !warning.isEmpty())
            self->m_host.alert(warning);
    });
}

void HomeController::onLoginOK()
{
    // Follows DataHome's order: the title needs the member set just before, and finishSignIn comes
    // last because it sets the flag that hides the sign-in box. The signals go out after that, so
    // listeners see a complete sign-in.
    const QString title = DataHome::signedInWindowTitle();
    DataHome::finishSignIn();
    emit signedIn(title);
    emit changed();
    // Payments a past run left unsettled are named before any new money action, then the
    // registrations it left unknown, with their look-up.
    const auto registrations = [self = QPointer(this)] {
        if (self)
            self->offerLeftOverLookUp();
    };
    // With a journal alert, the look-up question waits until the alert is answered, so the two
    // never stand on screen together.
    if (const QString journal = DeskJournals::takeAlert(); !journal.isEmpty())
        m_host.alert(journal, {this, registrations});
    else
        registrations();
}

void HomeController::offerLeftOverLookUp()
{
    const std::vector<quint64> left = UnknownRegistrations::leftOver();
    if (left.empty())
        return;
    // On yes, the look-up gets the same list that the question named, captured by value. On no,
    // nothing runs here and the entries are left as they are.
    m_host.askYesNo(QStringLiteral("지난 실행에서 접수 여부를 확인하지 못한 호출이 있습니다.\n- %1\n"
                                   "이미 호출 목록에 있을 수 있습니다. 지금 확인하시겠습니까?\n"
                                   "'아니오'를 누르면 같은 호출을 다시 접수할 때 보내기 전에 확인합니다.")
                        .arg(UnknownRegistrations::names(left).join(QStringLiteral("\n- "))),
                    {this, [this, left] { lookUpLeftOver(m_host, this, left, false); }});
}

} // namespace tavlin
