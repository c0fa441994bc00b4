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

// `callback`, ending `ticket` at its answer; under the callback's own receiver.
ReplyCallback endingAtAnswer(std::shared_ptr<Ticket> ticket, ReplyCallback callback)
{
    const bool named = callback.hasReceiver();
    QObject *receiver = callback.receiver();
    auto answer = [ticket = std::move(ticket), callback = std::move(callback)](ReplyBytes reply) {
        ticket->end();
        callback(std::move(reply));
    };
    if (!named)
        return answer;
    return {receiver, std::move(answer)};
}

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
    if (callback.hasReceiver())
        ticket->watch(QObject::connect(callback.receiver(), &QObject::destroyed,
                                       [weak = std::weak_ptr<Ticket>(ticket)] {
                                           if (const auto alive = weak.lock())
                                               alive->end();
                                       }));
    return endingAtAnswer(std::move(ticket), std::move(callback));
}

ReplyCallback writeInFlight(ReplyCallback callback)
{
    // Ends at the answer, or when the link lets go of the callback unanswered: a receiver
    // that is gone only keeps the answer from being heard.
    return endingAtAnswer(std::make_shared<Ticket>(), std::move(callback));
}

} // namespace tavlin
