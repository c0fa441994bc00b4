/*
 * Holds the process-wide state behind DataHome: configuration, field cipher, server transport,
 * preferences, secret store, sign-in, held card payments and hand-over settings. The technical
 * parts sit in one hidden Store and are built on first use, so setConfig() can discard those that
 * depend on the configuration and the next call rebuilds them. A sign-in sets the staff first and
 * then calls finishSignIn(), which loads the stored settings and opens the journals. Settings
 * records are stored as text under fixed keys, and their reads and writes end with a signal to
 * listeners.
 */
#include "core/home/data_home.h"

#include "core/desk/desk_journals.h"
#include "core/desk/held_payments.h"
#include "common/field_cipher.h"
#include "core/net/secret_store.h"
#include "core/net/server_transport.h"
#include "core/screen_base/signed_in.h"
#include "records/json_rules.h"
#include "records/people/staff.h"

#include <QCoreApplication>
#include <QDebug>
#include <QPointer>
#include <QSettings>

#include <optional>
#include <utility>

namespace tavlin {

namespace {

const QString kLoginIdKey = QStringLiteral("LoginId_cv");
// Names the password in both places it can be: the preference file, where it is only read and
// removed, and the secret store.
const QString kLoginPasswordKey = QStringLiteral("LoginPassword_cv");
const QString kImportConfKey = QStringLiteral("ImportConf_cv");
const QString kExportConfKey = QStringLiteral("ExportConf_cv");
const QString kAutoExportConfKey = QStringLiteral("AutoExportConf_cv");
const QString kPremiumFeeKey = QStringLiteral("premiumFeeUsing");

struct Store
{
    // Empty until config() is first called or setConfig() fills it, so a configuration set early
    // enough prevents the file from being read.
    std::optional<AppConfig> config;
    // Deleted when the application object ends, before Qt's network stack goes.
    QPointer<ServerTransport> transport;
    // Two layers: the optional tells whether creation was tried, the Expected whether it worked. A
    // bad key is therefore remembered and warned about once, not at every field.
    std::optional<Expected<FieldCipher>> cipher;
    QString preferenceFile;
    std::unique_ptr<SecretStore> secrets;
    // Due is set by a failed write and given by the first showing; together they let
    // passwordStoreWarning() speak once per process.
    bool passwordWarningDue = false;
    bool passwordWarningGiven = false;
    bool noKeychainTold = false;
};

Store &store()
{
    // A local static is built at the first call, so the store is ready even for code that runs
    // while other globals are being initialised.
    static Store s;
    return s;
}

// A failure of the secret store after `what`; a machine without a keychain is told once,
// in one line saying what is done instead, however often the store is asked.
void logSecretStoreError(const QString &what, const QString &error)
{
    const QString noKeychain = SecretStore::noKeychainError();
    if (!error.startsWith(noKeychain)) {
        qWarning().noquote() << what << error;
        return;
    }
    // Sets the flag and tests its former value in one step, so only the first call goes on to log.
    if (std::exchange(store().noKeychainTold, true))
        return;
    // The keychain library's own words, when it has any, ride on the same line.
    const QString why = error.mid(noKeychain.size()).trimmed();
    qInfo().noquote() << QStringLiteral("no keychain on this machine%1: the password is typed at each sign-in, not kept")
                             .arg(why.isEmpty() ? QString() : u' ' + why);
}

const Expected<FieldCipher> &cipher()
{
    auto &s = store();
    if (!s.cipher) {
        s.cipher = FieldCipher::create(DataHome::config().fieldKey);
        if (!s.cipher->ok())
            qWarning().noquote() << "field encryption is off:"
                                 << QString::fromStdString(s.cipher->error());
    }
    return *s.cipher;
}

// Taken out of the store first: the transport answers its open requests while it goes, and
// a callback that sends again must not reach the one being destroyed.
void dropTransport()
{
    // The old transport is destroyed when this function ends, after the store's pointer has been
    // cleared. With no transport the pointer is null and nothing happens.
    std::unique_ptr<ServerTransport> old(store().transport.data());
    store().transport.clear();
}

// Every call opens a new QSettings object, which writes pending changes back when it is destroyed.
// A changed preferenceFile thus takes effect at the next read or write.
std::unique_ptr<QSettings> preferences()
{
    const QString &file = store().preferenceFile;
    if (!file.isEmpty())
        return std::make_unique<QSettings>(file, QSettings::IniFormat);
    // Named in full, not taken from the application's name: the file stays where users'
    // remembered sign-ins and hand-over settings have always been (tavlin.conf in the
    // configuration folder; the registry key Software\Tavlin\tavlin on Windows).
    return std::make_unique<QSettings>(QStringLiteral("Tavlin"), QStringLiteral("tavlin"));
}

SecretStore &secrets()
{
    auto &s = store();
    if (!s.secrets)
        s.secrets = std::make_unique<KeychainSecretStore>();
    return *s.secrets;
}

// A stored text, or "" for a missing key, an empty text, or a value that is not a text
// (which is dropped).
QString readText(const QString &key)
{
    auto settings = preferences();
    const QVariant value = settings->value(key);
    if (!value.isValid())
        return {};
    if (!value.canConvert<QString>()) {
        qWarning().noquote() << "dropping unreadable preference" << key;
        settings->remove(key);
        return {};
    }
    return value.toString();
}

void writeText(const QString &key, const QString &value)
{
    preferences()->setValue(key, value);
}

// Reads a stored settings record into `member` only when its text reads.
template <class Record> void readRecord(const QString &key, Record &member)
{
    const QString text = readText(key);
    if (text.isEmpty())
        return;
    // Parsed into a separate record and moved over only on success, so a broken text cannot leave
    // the member half filled. The stored text itself is left in place.
    auto record = Record::fromText(text.toStdString());
    if (!record) {
        qWarning().noquote() << "keeping the default" << key << "; the stored one cannot be read:"
                             << QString::fromStdString(record.error());
        return;
    }
    member = std::move(record).value();
}

template <class Record> void writeRecord(const QString &key, const Record &member)
{
    writeText(key, QString::fromStdString(member.toText()));
}

} // namespace

const AppConfig &DataHome::config()
{
    auto &s = store();
    if (!s.config)
        s.config = AppConfig::load();
    return *s.config;
}

void DataHome::setConfig(AppConfig config)
{
    auto &s = store();
    s.config = std::move(config);
    // The cipher and the transport were made from the former configuration. Both are dropped here
    // and made again from the new one when next needed.
    s.cipher.reset();
    dropTransport();
}

void DataHome::recordUnclaimedGatewayAnswer(const QString &path, const QvrResult &result)
{
    UnclaimedGatewayAnswer answer{path, result.statusCode, result.outcomeUnknown, {}};
    // The body is parsed for status code 0 only; with another code, or a body that does not parse,
    // resCd stays empty in the record and in the log line.
    if (result.statusCode == 0) {
        json::JsonDocument doc;
        if (doc.parse(result.content.toStdString()))
            answer.resCd = QString::fromStdString(json::ObjectReader(doc.root()).textForm("resCd"));
    }
    qWarning().noquote() << "gateway answer for a screen that has ended:" << path
                         << "statusCode:" << answer.statusCode
                         << "outcome unknown:" << answer.outcomeUnknown << "resCd:" << answer.resCd;
    unclaimedGatewayAnswers.append(answer);
}

int DataHome::gatewayRequestsInFlight()
{
    // Looks at the store directly instead of calling transport(), since merely asking for the
    // count should not create a transport. Without one the count is 0.
    const auto &transport = store().transport;
    return transport ? transport->gatewayRequestsInFlight() : 0;
}

int DataHome::requestsInFlight()
{
    const auto &transport = store().transport;
    return transport ? transport->requestsInFlight() : 0;
}

QString DataHome::serverRoot()
{
    return config().serverRoot;
}

QString DataHome::api_root()
{
    return QStringLiteral("https://") + serverRoot() + QStringLiteral("/if/branch.mobileif.php");
}

QString DataHome::commandUrl(const QString &command)
{
    return api_root() + QStringLiteral("?command=") + command;
}

QString DataHome::url_upload_receipt()
{
    return QStringLiteral("https://") + serverRoot() + QStringLiteral("/upload/receipt.php");
}

QString DataHome::dn_notice()
{
    return QStringLiteral("https://") + config().updateHost + QStringLiteral("/notice.txt");
}

QString DataHome::dn_version()
{
    return QStringLiteral("https://") + config().updateHost + QStringLiteral("/dn/tavlin_ver.txt");
}

QString DataHome::dn_setup_file()
{
    return QStringLiteral("https://") + config().updateHost + QStringLiteral("/dn/tavlinsetup.exe");
}

QString DataHome::gatewayUrl(const QString &path)
{
    return QStringLiteral("https://") + config().gatewayHost + QStringLiteral("/api") + path;
}

bool DataHome::httpLogEnable()
{
    return config().logBodies;
}

ServerTransport &DataHome::transport()
{
    auto &s = store();
    if (!s.transport) {
        // The static initialiser runs once per process, so the clean-up is registered once even
        // though setConfig() can make this code create several transports. Qt runs it while the
        // application object is being destroyed.
        static const bool cleanupRegistered = [] {
            qAddPostRoutine(dropTransport);
            return true;
        }();
        Q_UNUSED(cleanupRegistered);
        // The QPointer does not own the object; dropTransport() is what deletes it.
        s.transport = new ServerTransport(ServerTransport::optionsFrom(config()));
    }
    return *s.transport;
}

bool DataHome::fieldKeyValid()
{
    return cipher().ok();
}

// Without a valid key the result is an empty text, never the plain one, so an unencrypted field
// cannot slip into a request. The warning is kept for texts that had something to lose.
QString DataHome::encode(const QString &plain)
{
    const auto &c = cipher();
    if (!c.ok()) {
        if (!plain.isEmpty())
            qWarning()
                << "a field could not be encrypted: no valid field-encryption key is configured";
        return {};
    }
    return c->encode(plain);
}

Expected<QString> DataHome::decode(const QString &encoded)
{
    const auto &c = cipher();
    // An empty field decodes to an empty text even without a key; only a field with content is a
    // failure then.
    if (!c.ok())
        return encoded.isEmpty()
                   ? Expected<QString>(QString())
                   : Expected<QString>::failure("no valid field-encryption key is configured");
    return c->decode(encoded);
}

FieldDecoder DataHome::fieldDecoder()
{
    // Captures nothing and calls decode() each time, so a decoder handed out earlier follows a
    // later setConfig(). Text goes in and out as UTF-8.
    return [](std::string_view text) -> Expected<std::string> {
        auto plain = decode(QString::fromUtf8(text.data(), qsizetype(text.size())));
        if (!plain)
            return Expected<std::string>::failure(plain.error());
        return plain->toStdString();
    };
}

void DataHome::setPreferenceFile(const QString &path)
{
    store().preferenceFile = path;
}

QString DataHome::readLoginId()
{
    return readText(kLoginIdKey);
}

void DataHome::writeLoginId(const QString &id)
{
    writeText(kLoginIdKey, id.trimmed());
}

void DataHome::removeLoginId()
{
    preferences()->remove(kLoginIdKey);
}

void DataHome::readLoginPassword(std::function<void(QString)> done)
{
    // An older build kept the password encrypted in the preference file; move it to the
    // keychain and out of the file.
    const QString legacy = readText(kLoginPasswordKey);
    // A legacy password that decrypts is passed to `done` before this function returns, without
    // waiting for the write to the secret store. One that does not decrypt is already out of the
    // file, and the secret store is asked instead. Callers must therefore cope with `done` running
    // either during the call or later.
    if (!legacy.isEmpty()) {
        preferences()->remove(kLoginPasswordKey);
        const auto plain = decode(legacy);
        if (plain) {
            writeLoginPassword(*plain);
            done(*plain);
            return;
        }
        qWarning().noquote() << "dropping a stored password that cannot be decrypted:"
                             << QString::fromStdString(plain.error());
    }
    secrets().read(kLoginPasswordKey, [done = std::move(done)](Expected<QString> password) {
        if (!password) {
            logSecretStoreError(QStringLiteral("the remembered password cannot be read:"),
                                QString::fromStdString(password.error()));
            // A failed read is reported as an empty password, so the caller cannot tell it from an
            // empty stored one.
            done(QString());
            return;
        }
        done(*password);
    });
}

void DataHome::writeLoginPassword(const QString &password, std::function<void(bool)> done)
{
    const QString trimmed = password.trimmed();
    // A blank password means that none is to be remembered: the stored one is removed and `done`
    // is told true, as nothing failed.
    if (trimmed.isEmpty()) {
        removeLoginPassword();
        if (done)
            done(true);
        return;
    }
    secrets().write(kLoginPasswordKey, trimmed, [done = std::move(done)](const QString &error) {
        if (!error.isEmpty()) {
            logSecretStoreError(QStringLiteral("the password cannot be remembered on this machine:"), error);
            // Only noted here; the user's text comes from passwordStoreWarning() when a caller
            // asks for it.
            store().passwordWarningDue = true;
        }
        if (done)
            done(error.isEmpty());
    });
}

void DataHome::removeLoginPassword()
{
    // Clears the preference file as well, or a password left there would be picked up again by the
    // next readLoginPassword().
    preferences()->remove(kLoginPasswordKey);
    secrets().remove(kLoginPasswordKey);
}

QString DataHome::passwordStoreWarning()
{
    auto &s = store();
    if (!s.passwordWarningDue || s.passwordWarningGiven)
        return {};
    s.passwordWarningGiven = true;
    return QStringLiteral(
        "이 PC에서는 비밀번호를 저장할 수 없습니다. 다음 로그인 때 다시 입력해 주세요.");
}

void DataHome::setSecretStore(std::unique_ptr<SecretStore> secretStore)
{
    store().secrets = std::move(secretStore);
    store().noKeychainTold = false; // another store may say so again
}

namespace {
// Defined above the DataHome members because those are references bound to its fields. Assigning
// DataHome::signedInStaff and changing processSignedIn.staff are the same act.
SignedIn processSignedIn;
} // namespace

SignedIn &DataHome::signedIn()
{
    return processSignedIn;
}

Followed<std::shared_ptr<Staff>, &DataHomeEvents::signedInStaffChanged> &DataHome::signedInStaff =
    processSignedIn.staff;
Followed<std::shared_ptr<BranchInfo>, &DataHomeEvents::branchTreeChanged> &DataHome::rootBranch =
    processSignedIn.rootBranch;
Followed<bool, &DataHomeEvents::signedInStaffChanged> &DataHome::isSignedIn =
    processSignedIn.isSignedIn;

DataHomeEvents &dataHomeEvents()
{
    // Never deleted: members of DataHome emit through it up to the end of the process.
    static auto *events = new DataHomeEvents;
    return *events;
}

quint64 DataHome::newPaymentHolder()
{
    // Numbers run 1, 2, 3 and so on, and reset() does not restart them, so a holder from an
    // earlier sign-in does not share its number with a new one.
    static quint64 last = 0;
    return ++last;
}

// Every change of the holds reaches the payment journal before anyone hears of it.
void DataHome::holdCardPayment(quint64 holder, PendingCardPayment payment)
{
    // Works on a copy: changed in place, the holds would be ahead of the journal. A second payment
    // under the same holder replaces the first.
    auto held = pendingCardPayments.value();
    held[holder] = std::move(payment);
    HeldPayments::changed(held);
    pendingCardPayments = std::move(held);
}

void DataHome::releaseCardPayment(quint64 holder)
{
    auto held = pendingCardPayments.value();
    // An unknown or already released holder ends here, with no journal entry and no signal, so
    // releasing twice has no further effect.
    if (held.erase(holder) == 0)
        return;
    HeldPayments::changed(held);
    pendingCardPayments = std::move(held);
}

// Puts the in-memory state back to its defaults and leaves the stored preferences alone;
// finishSignIn() reads them again. The holds are cleared without a call to HeldPayments::changed()
// here, unlike in releaseCardPayment(), which journals the end of a hold.
void DataHome::reset()
{
    signedIn().reset();
    selectSceneId = SceneId::home;
    pendingCardPayments.reset();
    DeskJournals::close();
    premiumFeeUsing = false;
    installmentMinimum = 50000;
    importConf = ImportConf();
    exportConf = ExportConf::initial();
    autoExportConf = AutoExportConf();
    emit events().handOverSettingsChanged();
}

void DataHome::readImportConf()
{
    // The signal below goes out even when the stored text is missing or unreadable and the record
    // keeps its value. Listeners should reread the record, not assume that it differs. The other
    // two read methods work the same way.
    readRecord(kImportConfKey, importConf);
    emit events().handOverSettingsChanged();
}

void DataHome::writeImportConf()
{
    // Stores the whole record as it stands, so callers change importConf first and then call this.
    // Listeners are told after the value has been handed to the preferences.
    writeRecord(kImportConfKey, importConf);
    emit events().handOverSettingsChanged();
}

void DataHome::readExportConf()
{
    readRecord(kExportConfKey, exportConf);
    emit events().handOverSettingsChanged();
}

void DataHome::writeExportConf()
{
    writeRecord(kExportConfKey, exportConf);
    emit events().handOverSettingsChanged();
}

void DataHome::readAutoExportConf()
{
    readRecord(kAutoExportConfKey, autoExportConf);
    emit events().handOverSettingsChanged();
}

void DataHome::writeAutoExportConf()
{
    writeRecord(kAutoExportConfKey, autoExportConf);
    emit events().handOverSettingsChanged();
}

bool DataHome::getPremiumFeeUsing()
{
    const QVariant value = preferences()->value(kPremiumFeeKey);
    if (!value.isValid())
        return false;
    // Compared as lower-case text, so " TRUE " and "1" mean on, while "false", "0" and an empty
    // text mean off. Another word, such as "yes", is logged and also means off.
    const QString text = value.toString().trimmed().toLower();
    if (text == QLatin1String("true") || text == QLatin1String("1"))
        return true;
    if (text != QLatin1String("false") && text != QLatin1String("0") && !text.isEmpty())
        qWarning().noquote() << "dropping unreadable preference" << kPremiumFeeKey;
    return false;
}

void DataHome::setPremiumFeeUsing(bool on)
{
    // Changes the stored value only; the premiumFeeUsing member takes it over in finishSignIn().
    preferences()->setValue(kPremiumFeeKey, on);
}

void DataHome::setSignedInStaff(Staff staff)
{
    auto member = std::make_shared<Staff>(std::move(staff));
    // The tree is published before the staff, so a listener to the staff change already finds the
    // matching rootBranch. When no tree comes back, rootBranch keeps its value.
    if (auto root = member->buildBranchTree())
        rootBranch = std::move(root);
    signedInStaff = std::move(member);
}

QString DataHome::signedInWindowTitle()
{
    QString name;
    if (signedInStaff) {
        for (const auto &b : signedInStaff->branch) {
            // Finds the staff's own branch by number, passing over null entries. Without a staff
            // or a match the name stays empty and the title is just the prefix with its hyphen.
            if (b && b->idbranch == signedInStaff->idbranch) {
                name = QString::fromStdString(b->name);
                break;
            }
        }
    }
    return QStringLiteral("타블린-") + name;
}

void DataHome::finishSignIn()
{
    readImportConf();
    readExportConf();
    readAutoExportConf();
    premiumFeeUsing = getPremiumFeeUsing();
    // Payments a past run left unsettled come back as holds before any new money action.
    DeskJournals::open(serverRoot(), signedInStaff ? signedInStaff->idstaff : 0);
    // Set last, so whoever reacts to the sign-in finds the settings loaded and the journals open.
    isSignedIn = true;
}

} // namespace tavlin
