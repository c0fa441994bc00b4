#include "core/net/outcome_requests.h"

#include <memory>

namespace tavlin {

namespace {

int g_inFlight = 0;

// Counts one request from its making to its first end; copies of the callback share it.
class Ticket final
{
public:
    Ticket() { ++g_inFlight; }
    ~Ticket() { end(); }
    Ticket(const Ticket &) = delete;
    Ticket &operator=(const Ticket &) = delete;

    void watch(QMetaObject::Connection gone) { m_gone = gone; }
    void end()
    {
        if (m_ended)
            return;
        m_ended = true;
        QObject::disconnect(m_gone);
        --g_inFlight;
    }

private:
    QMetaObject::Connection m_gone;
    bool m_ended = false;
};

} // namespace

int outcomeRequestsInFlight()
{
    return g_inFlight;
}

ReplyCallback awaitingOutcome(ReplyCallback callback)
{
    if (!callback || !callback.receiverAlive())
        return callback;
    auto ticket = std::make_shared<Ticket>();
    auto answer = [ticket, callback](ReplyBytes reply) {
        ticket->end();
        callback(std::move(reply));
    };
    if (!callback.hasReceiver())
        return answer;
    QObject *receiver = callback.receiver();
    ticket->watch(QObject::connect(receiver, &QObject::destroyed,
                                   [weak = std::weak_ptr<Ticket>(ticket)] {
                                       if (const auto alive = weak.lock())
                                           alive->end();
                                   }));
    return {receiver, std::move(answer)};
}

} // namespace tavlin
