/*
 * Holds the rules for the values inside a request record. terminateTexts has to run first on a
 * record from outside; after that the texts can be read, amounts checked and results written back
 * within their arrays. speedTimings is independent of the record and maps a speed number to the
 * waits of a job.
 */
#include "startup/call_port_request.h"

#include <algorithm>
#include <stdexcept>

namespace tavlin::bridge {

SpeedTimings speedTimings(std::int32_t speed)
{
    // The values follow the order of the Timing enum: PerCharacter, entry 11, is 60 ms at speed 1,
    // 20 at speed 3 and 40 otherwise.
    switch (speed) {
    case 1:
        return {{5000, 5000, 2000, 2000, 2000, 2000, 2000, 2000, 2000, 2000, 2500, 60, 300}};
    case 3:
        return {{3000, 3000, 500, 200, 1000, 1000, 1000, 1000, 1000, 1000, 1500, 20, 100}};
    default:
        return {{4000, 4000, 500, 200, 1000, 1000, 1000, 1000, 1000, 1000, 2000, 40, 200}};
    }
}

void writeFieldText(char16_t *field, std::size_t capacity, std::u16string_view text)
{
    if (capacity == 0)
        return;
    const std::size_t n = std::min(text.size(), capacity - 1);
    std::copy_n(text.data(), n, field);
    // Clearing the whole tail leaves nothing of a longer earlier text behind the terminator.
    std::fill(field + n, field + capacity, u'\0');
}

bool isDigits(std::u16string_view text)
{
    return !text.empty()
        && std::all_of(text.begin(), text.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
}

std::optional<std::int64_t> amountValue(std::u16string_view text)
{
    // Eighteen digits stay below the int64 limit of about 9.2e18, so the loop cannot overflow.
    if (!isDigits(text) || text.size() > 18)
        return std::nullopt;
    std::int64_t value = 0;
    for (char16_t c : text)
        value = value * 10 + (c - u'0');
    return value;
}

void checkAmounts(const CallPortOrder &order)
{
    const std::pair<const char *, std::u16string> amounts[] = {
        {"fee", fieldText(order.fee)},
        {"feeCash", fieldText(order.feeCash)},
        {"feeDeferred", fieldText(order.feeDeferred)},
        {"feeCard", fieldText(order.feeCard)},
        {"feeMileage", fieldText(order.feeMileage)},
    };
    for (const auto &[name, text] : amounts) {
        // Empty means no amount and passes; the first bad field is the one named.
        if (!text.empty() && !isDigits(text))
            throw std::invalid_argument(std::string("amount is not a number: ") + name);
    }
}

namespace {
template <std::size_t N>
void terminate(char16_t (&field)[N])
{
    field[N - 1] = u'\0';
}

void terminatePlace(CallPortPlace &place)
{
    terminate(place.name);
    terminate(place.address);
}
} // namespace

// A text array added to the record needs its own line here.
void terminateTexts(CallPortRequest &request)
{
    terminate(request.getScript);
    terminate(request.setScript);
    terminate(request.resultMessage);
    CallPortOrder &o = request.order;
    terminate(o.fee);
    terminate(o.feeCash);
    terminate(o.feeDeferred);
    terminate(o.feeCard);
    terminate(o.feeMileage);
    terminate(o.didLabel);
    terminate(o.did);
    terminate(o.customerPhone);
    terminate(o.secondPhone);
    terminate(o.memo1);
    terminate(o.memo2);
    for (CallPortPlace *place : {&o.start, &o.destination, &o.via1, &o.via2, &o.via3})
        terminatePlace(*place);
}

} // namespace tavlin::bridge
