// The server link of the base screen state: the wait overlay around the app's one
// transport, and callbacks bound to the screen's life.
#include "app/screen_base/scene_common.h"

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
auto finishing(MySceneState *screen, bool heldProgress, const char *where,
               std::function<void(Value)> callback)
{
    return [self = QPointer<MySceneState>(screen), heldProgress, where,
            callback = std::move(callback)](Value value) {
        if (self && heldProgress)
            self->hideProgress();
        if (callback)
            runGuarded(where, [&] { callback(std::move(value)); });
    };
}

} // namespace

void MySceneState::requestToServer(bool showProgress, const QString &command,
                                   const json::JsonOut &body, ReplyCallback callback)
{
    if (showProgress)
        this->showProgress();
    // The overlay goes even when the reply has nobody left to hear it.
    httpRequest(DataHome::commandUrl(command),
                QByteArray::fromStdString(json::dump(body)),
                finishing(this, showProgress, "requestToServer", whileAlive(std::move(callback))));
}

void MySceneState::httpRequest(const QString &url, const QByteArray &json, ReplyCallback done)
{
    DataHome::transport().postCommand(QUrl(url), json,
                                      [done = std::move(done)](ReplyBytes reply) {
                                          done(std::move(reply));
                                      });
}

void MySceneState::answerNotSent(ReplyCallback callback)
{
    // Never from inside the caller's own call: it may not expect a re-entrant answer.
    runAfter(this, 0, [answer = whileAlive(std::move(callback))] {
        if (answer)
            answer(std::nullopt);
    });
}

ReplyCallback MySceneState::replyTo(const QString &noReplyText,
                                    Callback<const CommandReply &> onData)
{
    return tavlin::replyTo(*this, noReplyText, std::move(onData));
}

void MySceneState::requestToQvrServer(const QString &path, const json::JsonOut &body,
                                      Callback<QvrResult> callback)
{
    showProgress();
    Callback<QvrResult> bound = std::move(callback).boundTo(this);
    const QPointer<QObject> receiver = bound.receiver();
    auto answer = finishing(this, true, "requestToQvrServer", whileAlive(std::move(bound)));
    httpQvrRequest(path, QByteArray::fromStdString(json::dump(body)),
                   [self = QPointer<MySceneState>(this), receiver, path,
                    answer = std::move(answer)](QvrResult r) {
                       // Never dropped: the card may have been charged for a screen or tab now gone.
                       if (!self || !self->isAlive() || !receiver)
                           DataHome::recordUnclaimedGatewayAnswer(path, r);
                       answer(std::move(r));
                   });
}

void MySceneState::httpQvrRequest(const QString &path, const QByteArray &json,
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

void MySceneState::getAddressByPosition(bool showProgress, AddressType type, double latitude,
                                        double longitude, Callback<Address> done)
{
    const AppConfig &config = DataHome::config();
    const std::string key =
        DataHome::signedInStaff ? DataHome::signedInStaff->getKakaoRestApiKey() : std::string();
    const QByteArray authorization =
        config.addressAuthScheme.toUtf8() + ' ' + QByteArray::fromStdString(key);
    if (showProgress)
        this->showProgress();
    requestAddressByPosition(
        DataHome::transport(), config.addressHost, authorization, type, latitude, longitude,
        finishing(this, showProgress, "getAddressByPosition", whileAlive(std::move(done))));
}

double MySceneState::getDistance(double lat1, double lng1, double lat2, double lng2)
{
    return tavlin::getDistance(lat1, lng1, lat2, lng2);
}

} // namespace tavlin
