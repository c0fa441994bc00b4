#pragma once

#include "standin/standin_server.h"

#include "records/json_rules.h"

#include <chrono>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Small pieces the demo office's handlers share.
namespace tavlin::standin::demo {

// {"result": result, "message": "", "data": data}; data left out when null.
Reply ok(int result, const json::JsonOut &data = nullptr);
// {"result": result, "message": message}: the answers carried in the message.
Reply okMessage(int result, std::string_view message);
// {"result": result, "message": message}; result is negative.
Reply refused(std::string_view message, int result = -1);
// The refusal of a body whose keys could not be read.
Reply badRequest(const json::ObjectReader &in);

// The app's record writers put switches as JSON booleans, its readers take them only as
// numbers; the server answers with numbers and takes either.
json::JsonOut withSwitchNumbers(json::JsonOut value);
// Reads `element` with `read` (Expected<T> fn(Element)) after turning its switches into numbers.
template <class Fn>
auto readTakingSwitches(json::Element element, Fn &&read)
{
    const auto value = json::JsonOut::parse(simdjson::minify(element));
    return json::readText(json::dump(withSwitchNumbers(value)), read);
}

// The office server's clock: the app's wall clock moved by an offset, so that a test or a
// demo run can play a server whose clock differs from the PC's (every time it writes comes
// from here).
std::time_t serverTime();
void setServerClockOffset(std::chrono::seconds offset);

// "yyyy-MM-dd HH:mm:ss" of a moment, local time.
std::string timeText(std::time_t when);
std::string nowText();
// "yyyy-MM-dd" of a moment, local time.
std::string dateText(std::time_t when);

// Reads the branch ids of `text` once `in` has read every key: the refusal when either fails.
std::optional<Reply> readBranchIds(const json::ObjectReader &in, std::string_view text, std::vector<int> *ids);
// Ids of a text such as "11,12,13"; nothing when any part is not a decimal id.
bool parseIdList(std::string_view text, std::vector<int> *ids);
bool contains(const std::vector<int> &ids, int id);

} // namespace tavlin::standin::demo
