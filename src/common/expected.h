#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace tavlin {

// A value or the reason there is none. Readers and decoders return this instead of
// throwing, so nothing escapes a Qt slot.
template <class T> class Expected final
{
public:
    using value_type = T;

    Expected(T value) : m_state(std::move(value)) {}
    static Expected failure(std::string error) { return Expected(Error{std::move(error)}); }

    bool ok() const { return std::holds_alternative<T>(m_state); }
    explicit operator bool() const { return ok(); }

    const T &value() const & { return std::get<T>(m_state); }
    T &value() & { return std::get<T>(m_state); }
    T &&value() && { return std::get<T>(std::move(m_state)); }
    const T &operator*() const & { return value(); }
    T &operator*() & { return value(); }
    const T *operator->() const { return &value(); }
    T *operator->() { return &value(); }

    // Empty when ok().
    std::string error() const { return ok() ? std::string() : std::get<Error>(m_state).text; }

    std::optional<T> toOptional() &&
    {
        return ok() ? std::optional<T>(std::move(value())) : std::nullopt;
    }

private:
    struct Error
    {
        std::string text;
    };
    explicit Expected(Error e) : m_state(std::move(e)) {}
    std::variant<T, Error> m_state;
};

} // namespace tavlin
