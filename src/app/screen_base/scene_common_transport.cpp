// The server link of a screen: the wait overlay around the app's one transport, and
// callbacks bound to the screen's life.
#include "app/screen_base/scene_common.h"
#include "app/screen_base/wait_overlay.h"

#include "core/payment/card_payment_rules.h"
#include "core/home/data_home.h"
#include "core/net/geocoding.h"
#include "core/net/server_transport.h"
#include "core/screen_base/slot_guard.h"
#include "records/people/staff.h"

#include <QDebug>
#include <QPointer>

namespace tavlin {

namespace {

// Releases the overlay the request took, then calls back (the callback comes from
// whileAlive, so it runs only while the screen and its receiver live).
template <class Value>
auto finishing(SceneHost &host, bool heldProgress, WaitHold hold, const char *where,
               std::function<void(Value)> callback)
{
    return [life = QPointer<QObject>(&host.owner()), &host, heldProgress, hold, where,
            callback = std::move(callback)](Value value) {
        if (life && heldProgress)
            host.releaseProgress(hold);
        if (callback)
            runGuarded(where, [&] { callback(std::move(value)); });
    };
}

} // namespace

void SceneCommands::requestToServer(bool showProgress, const QString &command,
                                    const json::JsonOut &body, ReplyCallback callback)
{
    // The writes and the reads that tell their outcome are counted apart; the window's close
    // does not wait for the rest.
    if (showProgress)
        m_host.holdProgress(WaitHold::request);
    // The overlay goes even when the reply has nobody left to hear it.
    DataHome::transport().postCommand(
        QUrl(DataHome::commandUrl(command)), QByteArray::fromStdString(json::dump(body)),
        finishing(m_host, showProgress, WaitHold::request, "requestToServer",
                  m_host.whileAlive(std::move(callback))));
}

const SignedIn &SceneCommands::sender() const
{
    return m_host.signedInState();
}

void SceneCommands::answerNotSent(ReplyCallback callback)
{
    // Never from inside the caller's own call: it may not expect a re-entrant answer.
    runAfter(&m_host.owner(), 0, [answer = m_host.whileAlive(std::move(callback))] {
        if (answer)
            answer(std::nullopt);
    });
}

void SceneCommands::requestToQvrServer(const QString &path, const json::JsonOut &body,
                                       Callback<QvrResult> callback)
{
    m_host.holdProgress();
    QObject *screen = &m_host.owner();
    Callback<QvrResult> bound = std::move(callback).boundTo(screen);
    const QPointer<QObject> receiver = bound.receiver();
    auto answer = finishing(m_host, true, WaitHold::work, "requestToQvrServer", m_host.whileAlive(std::move(bound)));
    httpQvrRequest(path, QByteArray::fromStdString(json::dump(body)),
                   [self = QPointer<MySceneState>(&m_host.owner()), receiver,
                    path, answer = std::move(answer)](QvrResult r) {
                       // Never dropped: the card may have been charged for a screen or tab now gone.
                       if (!self || !self->isAlive() || !receiver)
                           DataHome::recordUnclaimedGatewayAnswer(path, r);
                       answer(std::move(r));
                   });
}

void SceneCommands::httpQvrRequest(const QString &path, const QByteArray &json,
                                   std::function<void(QvrResult)> done)
{
    // An authorisation may take long at the card company; giving up early would leave a
    // charge the user does not know about.
    const AppConfig &config = DataHome::config();
    const int timeoutMs =
        path == kCardAuthPath ? config.gatewayAuthTimeoutMs : config.requestTimeoutMs;
    DataHome::transport().postGateway(QUrl(DataHome::gatewayUrl(path)), json, timeoutMs,
                                      std::move(done));
}

void SceneCommands::getAddressByPosition(bool showProgress, AddressType type, double latitude,
                                         double longitude, Callback<Address> done)
{
    const AppConfig &config = DataHome::config();
    const std::string key =
        DataHome::signedInStaff ? DataHome::signedInStaff->getKakaoRestApiKey() : std::string();
    const QByteArray authorization =
        config.addressAuthScheme.toUtf8() + ' ' + QByteArray::fromStdString(key);
    if (showProgress)
        m_host.holdProgress(WaitHold::request);
    requestAddressByPosition(
        DataHome::transport(), config.addressHost, authorization, type, latitude, longitude,
        finishing(m_host, showProgress, WaitHold::request, "getAddressByPosition",
                  m_host.whileAlive(std::move(done))));
}

} // namespace tavlin
