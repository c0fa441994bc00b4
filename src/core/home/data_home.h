#pragma once

#include "common/expected.h"
#include "core/home/app_config.h"
#include "core/screen_base/model_scene_arguments.h"
#include "core/payment/qvr_result.h"
#include "records/field_decoder.h"
#include "records/settings/auto_export_conf.h"
#include "records/settings/call_port_configure.h"
#include "records/call/fee_calc_data.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <type_traits>
#include <utility>

namespace tavlin {

struct Staff;
struct BranchInfo;
class SecretStore;
class SignedIn;
class ServerTransport;

// Change signals of the shared state screens follow. A screen connects with itself as the
// context, so the connection ends with it:
//     connect(&DataHome::events(), &DataHomeEvents::feeCacheChanged, this, [this] {...});
// A signal means "was set", not necessarily to another value.
class DataHomeEvents final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DataHomeEvents)

public:
    DataHomeEvents() = default;

signals:
    void signedInStaffChanged(); // signedInStaff or isSignedIn
    void branchTreeChanged();
    void feeCacheChanged();
    // importConf, exportConf or autoExportConf was read or written.
    void handOverSettingsChanged();
    void pendingCardPaymentChanged();
};

DataHomeEvents &dataHomeEvents();

// A shared value that emits its signal on every assignment. Reads look like the plain
// value (conversion, ->, get() of a smart pointer); writes go through = or reset().
template <class T, void (DataHomeEvents::*Signal)()> class Followed final
{
public:
    Followed() = default;
    explicit Followed(T value) : m_value(std::move(value)) {}
    Followed(const Followed &) = delete;
    Followed &operator=(const Followed &) = delete;

    template <class U> Followed &operator=(U &&value)
    {
        m_value = std::forward<U>(value);
        emit(dataHomeEvents().*Signal)();
        return *this;
    }
    void reset() { *this = T(); }

    const T &value() const { return m_value; }
    operator const T &() const { return m_value; }
    const T &operator->() const { return m_value; }
    template <class V = T> auto get() const -> decltype(std::declval<const V &>().get())
    {
        return m_value.get();
    }
    explicit operator bool() const
        requires(!std::is_same_v<T, bool>)
    {
        return static_cast<bool>(m_value);
    }

private:
    T m_value{};
};

// The process-wide store: sign-in state and the few values screens share. Static members
// only, read and written on the UI thread. The members screens follow signal their
// changes through events(); reset() puts everything a session sets back (tests).
class DataHome final
{
public:
    DataHome() = delete;

    static DataHomeEvents &events() { return dataHomeEvents(); }
    // Back to the state before any sign-in: no staff, no branch tree, no pending payment,
    // empty fee cache, default hand-over settings. The configuration stays.
    static void reset();

    // The process's signed-in state (member, branch tree, fee cache), filled by the sign-in
    // sequence below. Screens hand it to their controllers as their host's signedInState();
    // the menu, the rights check and the commands' sender read this one.
    static SignedIn &signedIn();
    // Its member, branch tree and flag, for the sign-in sequence (and test fixtures).
    static Followed<std::shared_ptr<Staff>, &DataHomeEvents::signedInStaffChanged> &signedInStaff;
    static Followed<std::shared_ptr<BranchInfo>, &DataHomeEvents::branchTreeChanged> &rootBranch;
    static Followed<bool, &DataHomeEvents::signedInStaffChanged> &isSignedIn;

    // The screen that started (or became top again) last.
    static inline SceneId selectSceneId = SceneId::home;
    // A card payment taken (or approved at the gateway) and not yet applied to a saved call
    // nor confirmed cancelled. While a call editor holds one the window does not close, the
    // menu changes no screen and the board closes no editor tab; who works on each hold is
    // HeldPayments' (held_payments.h).
    struct PendingCardPayment
    {
        int idpaymentresult = 0; // 0 while the server has no record of it
        QString authno;          // for the operator's alert
        QString orderNo;         // the authorisation's order number, while its payment is unregistered
        int amount = 0;          // charged, VAT included; 0 when not known here
    };
    // One entry per holder (an editor or a payment in progress): each releases only its own.
    static inline Followed<std::map<quint64, PendingCardPayment>,
                           &DataHomeEvents::pendingCardPaymentChanged>
        pendingCardPayments;
    // A key no other holder has.
    static quint64 newPaymentHolder();
    static void holdCardPayment(quint64 holder, PendingCardPayment payment);
    static void releaseCardPayment(quint64 holder);
    static bool hasPendingCardPayment() { return !pendingCardPayments.value().empty(); }

    // A card-gateway answer that came after its screen had ended, kept without card data
    // so the office can look the payment up at the gateway.
    struct UnclaimedGatewayAnswer
    {
        QString path;
        int statusCode = 0;
        bool outcomeUnknown = false;
        QString resCd;
    };
    static inline QList<UnclaimedGatewayAnswer> unclaimedGatewayAnswers;
    // Logs it (path, codes and resCd only) and keeps it in unclaimedGatewayAnswers.
    static void recordUnclaimedGatewayAnswer(const QString &path, const QvrResult &result);
    // Gateway requests sent and not answered yet; the window does not close meanwhile.
    static int gatewayRequestsInFlight();
    // Every request of the server link not answered yet.
    static int requestsInFlight();

    // The call editor's premium-fee switch (mirrors the preference "premiumFeeUsing").
    static inline bool premiumFeeUsing = false;
    // Smallest card amount (won) for which installments are offered.
    static inline int installmentMinimum = 50000;

    // Hand-over settings in memory; read from the preference store at sign-in. A screen
    // changes the member, then calls the write operation, which announces the change.
    static inline ImportConf importConf;
    static inline ExportConf exportConf = ExportConf::initial();
    static inline AutoExportConf autoExportConf;

    // Configuration (tavlin.ini and the environment), loaded on first use. setConfig
    // replaces it, and the transport and cipher made from it (start-up and tests).
    static const AppConfig &config();
    static void setConfig(AppConfig config);

    // Server locations, from the configured hosts.
    static QString serverRoot();
    static QString api_root();
    // Where one command is posted: api_root() + "?command=" + command.
    static QString commandUrl(const QString &command);
    static QString url_upload_receipt();
    static QString dn_notice();
    static QString dn_version();
    static QString dn_setup_file();
    // "https://" + gateway host + "/api" + path.
    static QString gatewayUrl(const QString &path);
    // Diagnostic switch of the transports: bodies are printed (masked) only when on.
    static bool httpLogEnable();

    // The app's one HTTP client, made from the configuration on first use.
    static ServerTransport &transport();

    // Field encryption with the configured key. Without a valid key encode gives "" and
    // decode an error, each logged; neither ever prints the key.
    static QString encode(const QString &plain);
    // A valid field-encryption key is configured; commands with encrypted fields need it.
    static bool fieldKeyValid();
    static Expected<QString> decode(const QString &encoded);
    // decode for the records, over UTF-8 texts.
    static FieldDecoder fieldDecoder();

    // The local preference store. The file defaults to the user's settings; tests point it
    // at a file of their own. Values that cannot be read are dropped and logged.
    static void setPreferenceFile(const QString &path);
    static QString readLoginId();
    static void writeLoginId(const QString &id);
    static void removeLoginId();
    // The remembered password lives in the secret store (the OS keychain), never in the
    // preference file. done gets "" when none is remembered or the store cannot be read.
    static void readLoginPassword(std::function<void(QString)> done);
    // done gets true when the password is stored; on a machine without a keychain it is
    // not remembered, and passwordStoreWarning() says so once.
    static void writeLoginPassword(const QString &password,
                                   std::function<void(bool stored)> done = {});
    static void removeLoginPassword();
    // The text to show the user the first time a password could not be remembered, then "".
    static QString passwordStoreWarning();
    static void setSecretStore(std::unique_ptr<SecretStore> store);

    // Each replaces its member only when the stored text reads; a bad text is logged and
    // kept as it is until the user saves the settings again.
    static void readImportConf();
    static void writeImportConf();
    static void readExportConf();
    static void writeExportConf();
    static void readAutoExportConf();
    static void writeAutoExportConf();
    static bool getPremiumFeeUsing();
    static void setPremiumFeeUsing(bool on);

    // The sign-in sequence, in this order. setSignedInStaff keeps the member and, when the
    // member has branches, the branch tree; signedInWindowTitle is "타블린-" + the name of
    // the member's own branch ("" when it is not listed); finishSignIn reads the hand-over
    // settings and the premium flag stored on this PC and sets the signed-in flag.
    static void setSignedInStaff(Staff staff);
    static QString signedInWindowTitle();
    static void finishSignIn();
};

} // namespace tavlin
