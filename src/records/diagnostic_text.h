#pragma once

#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

// Builds the one-line console texts of the records: labels and values in turn, booleans as
// true or false, numbers in their shortest decimal form.
namespace tavlin::diag {

inline void append(std::string &out, std::string_view text)
{
    out += text;
}

inline void append(std::string &out, const char *text)
{
    out += text;
}

inline void append(std::string &out, const std::string &text)
{
    out += text;
}

inline void append(std::string &out, bool value)
{
    out += value ? "true" : "false";
}

inline void append(std::string &out, int value)
{
    out += std::to_string(value);
}

inline void append(std::string &out, std::int64_t value)
{
    out += std::to_string(value);
}

inline void append(std::string &out, double value)
{
    char buffer[32];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (ec == std::errc())
        out.append(buffer, end);
}

template <class... Parts>
std::string line(const Parts &...parts)
{
    std::string out;
    (append(out, parts), ...);
    return out;
}

// Secrets (merchant keys, service keys) appear only as whether they are set.
inline std::string_view hidden(std::string_view secret)
{
    return secret.empty() ? std::string_view() : std::string_view("(hidden)");
}

// Phone numbers show their last four characters only.
inline std::string phone(std::string_view number)
{
    constexpr std::size_t kShown = 4;
    if (number.size() <= kShown)
        return std::string(number.size(), '*');
    return std::string(number.size() - kShown, '*') + std::string(number.substr(number.size() - kShown));
}

// Approval and control numbers of card payments are shown as phone numbers are.
inline std::string approval(std::string_view number)
{
    return phone(number);
}

} // namespace tavlin::diag
