#pragma once

#include "core/home/installer_platform.h"
#include "core/net/server_transport.h"
#include "core/desk/held_payments.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace tavlin {

struct AppConfig;
struct Staff;
class ScreenHost;

// What the home screen needs from outside it besides its host: the update host and the
// platform. Each asynchronous service answers exactly once.
struct HomeServices final
{
    // GET of a small text or file on the update host.
    std::function<void(const QUrl &, std::function<void(const HttpReply &)>)> get;
    // GET streamed into a new file: "" or the error.
    std::function<void(const QUrl &, const QString &filePath, std::function<void(QString)>)>
        download;
    std::function<std::optional<QString>()> localBuildNumber;
    // "" when the installer is signed by the configured publisher.
    std::function<QString(const QString &path, const QByteArray &signature)> verifyInstaller;
    // "" when the system took the installer to run.
    std::function<QString(const QString &path)> launch;
    // Ends the app (after the installer was handed over).
    std::function<void()> endProcess;

    // The app's transport and configuration, this build's number, the platform's signature
    // check and opener, and the application's exit with code 0.
    static HomeServices standard(ServerTransport &transport, const AppConfig &config);
};

// The home screen's state without its widgets: the remembered credentials, the sign-in and
// its sequence in the global store, the notice and the self-update with its version gate.
class HomeController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HomeController)

public:
    static constexpr qint64 kInstallerMaxBytes = 512LL * 1024 * 1024;
    static constexpr qint64 kSignatureMaxBytes = 64 * 1024;

    enum class Field { LoginId, Password };

    // Signs in through host.commands(); asks, alerts and waits through the host.
    HomeController(HomeServices services, ScreenHost &host, QObject *parent = nullptr);
    // Removes a downloaded installer that was never started.
    ~HomeController() override;

    // The screen started: pre-fills the sign-in box, then runs the notice load and the
    // version check side by side. A keychain that is slow to answer delays neither.
    void start();

    void setSaveLoginId(bool on) { m_saveLoginId = on; }
    void setSavePassword(bool on) { m_savePassword = on; }
    // "로그인" or Enter in the password field, with the two fields' texts.
    void onLoginSelect(const QString &loginIdText, const QString &passwordText);
    // The download button: true through done when an installer was accepted.
    void downloadSetupFile(std::function<void(bool accepted)> done);
    // The install button: the accepted installer is checked again, handed to the system
    // and the app ends; false when the check refused it (nothing ran).
    bool launchSetupFile();

    const QString &loginId() const { return m_loginId; }
    const QString &password() const { return m_password; }
    bool saveLoginId() const { return m_saveLoginId; }
    bool savePassword() const { return m_savePassword; }
    bool versionChecked() const { return m_versionChecked; }
    int verLocal() const { return m_verLocal; }
    int verServer() const { return m_verServer; }
    const QString &setupFilePath() const { return m_setupFilePath; }
    const QString &noticeText() const { return m_noticeText; }
    bool signInBoxShown() const;

signals:
    // Something the screen shows changed.
    void changed();
    // The remembered values were read: put loginId() and password() into the fields.
    // passwordOnly: the keychain answered late; fill the password field if still empty.
    void prefilled(bool passwordOnly);
    void focusRequested(tavlin::HomeController::Field field);
    // Sign-in done: set the window title and rebuild the menu.
    void signedIn(const QString &windowTitle);

private:
    void loadNotice();
    void checkVersion();
    void onVersionTexts(const std::optional<QString> &local, const std::optional<QString> &server);
    void openGate();
    void fetchSignature(std::function<void()> done);
    void finishDownload(const QString &path, std::function<void(bool)> done);
    void onLoginStaffReceived(Staff staff);
    // Signs in once the member's payment journal is this desk's; a lock that may be kept
    // elsewhere is taken over only after the operator confirms.
    void onJournalClaimed(HeldPayments::Claim claim, Staff staff);
    void storeRemembered();
    void onLoginOK();
    // Names the registrations an earlier run left unknown and offers their look-up.
    void offerLeftOverLookUp();
    void discardDownload();

    HomeServices m_services;
    ScreenHost &m_host;
    QString m_loginId;
    QString m_password;
    bool m_saveLoginId = false;
    bool m_savePassword = false;
    bool m_passwordTyped = false;
    bool m_versionChecked = false;
    int m_verLocal = 0;
    int m_verServer = 0;
    QString m_setupFilePath;
    QByteArray m_setupSignature;
    QString m_downloadFolder;
    bool m_launched = false;
    QString m_noticeText;
};

} // namespace tavlin
