#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <type_traits>
#include <utility>

namespace tavlin {

// A callback and the object it acts on, its receiver. Every callback a screen hands out
// (a server reply, a timer, a dialog answer) names its receiver and does nothing once that
// object is gone. A callback without a named receiver is bound to whoever takes it: a
// screen binds it to itself.
//
//     getDrCallInfo(id, [this](ReplyBytes reply) { ... });          // ends with this screen
//     getDrCallInfo(id, {editor, [editor](ReplyBytes reply) { ... }}); // ends with the tab
template <class... Args> class Callback final
{
public:
    Callback() = default;

    template <class F, std::enable_if_t<std::is_invocable_v<F &, Args...> &&
                                            !std::is_same_v<std::decay_t<F>, Callback>,
                                        int> = 0>
    Callback(F &&fn) : m_fn(std::forward<F>(fn))
    {
    }

    template <class F>
    Callback(QObject *receiver, F &&fn)
        : m_receiver(receiver), m_named(true), m_fn(std::forward<F>(fn))
    {
    }

    explicit operator bool() const { return bool(m_fn); }
    bool hasReceiver() const { return m_named; }
    QObject *receiver() const { return m_receiver; }
    // False once a named receiver is gone.
    bool receiverAlive() const { return !m_named || !m_receiver.isNull(); }

    // This callback, bound to `fallback` unless it names its own receiver.
    Callback boundTo(QObject *fallback) &&
    {
        if (!m_named) {
            m_receiver = fallback;
            m_named = true;
        }
        return std::move(*this);
    }

    void operator()(Args... args) const
    {
        if (m_fn && receiverAlive())
            m_fn(std::forward<Args>(args)...);
    }

private:
    QPointer<QObject> m_receiver;
    bool m_named = false;
    std::function<void(Args...)> m_fn;
};

} // namespace tavlin
