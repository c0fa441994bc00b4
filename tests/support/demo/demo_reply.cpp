/*
 * Builds the demo server's JSON replies, tells its time and reads id lists out of requests.
 * Successes and refusals share one shape, a result and a message, with data only where there is
 * some. The server's time is the wall clock plus an offset shared by all threads, so one call to
 * setServerClockOffset moves the times given by serverTime and nowText.
 */
#include "demo/demo_reply.h"
#include "core/screen_base/wall_clock.h"

#include <algorithm>
#include <array>
#include <atomic>

namespace tavlin::standin::demo {

namespace {

// localtime_r fills a local struct, so threads do not share a buffer. The longest format used here
// gives 19 characters, well within the 32.
std::string formatTime(std::time_t when, const char *format)
{
    std::tm local{};
    localtime_r(&when, &local);
    char text[32];
    return std::string(text, std::strftime(text, sizeof text, format, &local));
}

// Read by the server's threads.
std::atomic<std::int64_t> g_serverClockOffsetSecs{0};

// The keys that hold a switch in the records the server sends.
constexpr std::array<std::string_view, 6> kSwitchKeys{
    "use_auto_export", "set_fun_en", "use_fee_table", "allow_on_fail", "fee_change_en", "installment_en"};

} // namespace

// Walks arrays and objects to any depth. Only booleans under the switch keys become 1 or 0:
// {"set_fun_en":true,"other":true} gives 1 and true.
json::JsonOut withSwitchNumbers(json::JsonOut value)
{
    if (value.is_array()) {
        for (auto &item : value)
            item = withSwitchNumbers(std::move(item));
    } else if (value.is_object()) {
        for (auto &[key, item] : value.items()) {
            const bool isSwitch = std::find(kSwitchKeys.begin(), kSwitchKeys.end(), key) != kSwitchKeys.end();
            item = isSwitch && item.is_boolean() ? json::JsonOut(item.get<bool>() ? 1 : 0)
                                                 : withSwitchNumbers(std::move(item));
        }
    }
    return value;
}

Reply ok(int result, const json::JsonOut &data)
{
    json::JsonOut out;
    out["result"] = result;
    out["message"] = "";
    // Null data leaves the key out instead of sending "data":null.
    if (!data.is_null())
        out["data"] = data;
    return Reply::json(json::dump(out));
}

Reply okMessage(int result, std::string_view message)
{
    json::JsonOut out;
    out["result"] = result;
    out["message"] = std::string(message);
    return Reply::json(json::dump(out));
}

Reply refused(std::string_view message, int result)
{
    return okMessage(result, message);
}

Reply badRequest(const json::ObjectReader &in)
{
    return refused("요청 자료가 올바르지 않습니다. (" + in.error() + ")");
}

std::string timeText(std::time_t when)
{
    return formatTime(when, "%Y-%m-%d %H:%M:%S");
}

std::time_t serverTime()
{
    return wallTime() + std::time_t(g_serverClockOffsetSecs.load(std::memory_order_relaxed));
}

void setServerClockOffset(std::chrono::seconds offset)
{
    g_serverClockOffsetSecs.store(offset.count(), std::memory_order_relaxed);
}

std::string nowText()
{
    return timeText(serverTime());
}

std::string dateText(std::time_t when)
{
    return formatTime(when, "%Y-%m-%d");
}

// An empty optional means the ids were read; otherwise the returned reply is the refusal to send.
std::optional<Reply> readBranchIds(const json::ObjectReader &in, std::string_view text, std::vector<int> *ids)
{
    if (!in.ok())
        return badRequest(in);
    if (!parseIdList(text, ids))
        return refused("지점 목록이 올바르지 않습니다.");
    return std::nullopt;
}

// "3,17" gives 3 and 17, and an empty text gives an empty list and true. On false, the ids read
// before the bad one remain in the vector.
bool parseIdList(std::string_view text, std::vector<int> *ids)
{
    ids->clear();
    while (!text.empty()) {
        const auto comma = text.find(',');
        const auto part = text.substr(0, comma);
        const auto id = json::parseDecimalInteger(part);
        // The upper bound also keeps the cast to int below from overflowing.
        if (!id || *id <= 0 || *id > 1'000'000'000)
            return false;
        ids->push_back(static_cast<int>(*id));
        if (comma == std::string_view::npos)
            break;
        text.remove_prefix(comma + 1);
    }
    return true;
}

bool contains(const std::vector<int> &ids, int id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

} // namespace tavlin::standin::demo
