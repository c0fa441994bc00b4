#pragma once

#include "records/json_rules.h"

namespace tavlin::json {

// A list reply's "data": null gives no items, an array is read with readList, anything
// else fails.
template <class Fn>
auto readListOrNull(Element data, Fn &&readItem)
    -> Expected<std::vector<typename decltype(readItem(std::declval<Element>()))::value_type>>
{
    using Items = std::vector<typename decltype(readItem(std::declval<Element>()))::value_type>;
    if (data.is_null())
        return Items();
    Array list;
    if (data.get_array().get(list) != simdjson::SUCCESS)
        return Expected<Items>::failure("data is not a list");
    return readList(list, std::forward<Fn>(readItem));
}

} // namespace tavlin::json
