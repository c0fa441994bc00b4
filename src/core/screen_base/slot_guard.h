#pragma once

#include <QDebug>

#include <exception>
#include <utility>

namespace tavlin {

// Runs a callback from a slot or an event handler; an exception it throws is printed and
// stopped here, because Qt must never see one.
template <class Callback> void runGuarded(const char *where, Callback &&callback) noexcept
{
    try {
        std::forward<Callback>(callback)();
    } catch (const std::exception &e) {
        qWarning().noquote() << where << "failed:" << e.what();
    } catch (...) {
        qWarning().noquote() << where << "failed with an unknown exception";
    }
}

} // namespace tavlin
