#pragma once

#include "core/screen_base/reply_road.h"

#include <QString>

#include <functional>
#include <type_traits>

namespace tavlin {

class ScreenHost;

// A write whose reply never came may still have been stored: pressing it again could make a
// second entry (a call on the board twice, mileage granted twice). The screen reads its list
// again and tells the operator which of these it found before anything is offered again.
enum class LostWrite {
    applied,    // the written entry is listed now
    notApplied, // the list was read and holds no such entry
    unknown,    // the list could not be read either
};

// `what` names the write ("직원 등록", "대기로 재접수").
QString lostWriteText(const QString &what, LostWrite outcome);
// The alert of that text.
void tellLostWrite(ScreenHost &host, const QString &what, LostWrite outcome);

template <class Read>
using ReadValue = typename std::invoke_result_t<Read, json::Element>::value_type;

// The reply road of a write: data -> onData; a refusal -> onRefused, or the server's message
// when there is none; no reply, or a reply whose data `read` refuses (then logged), -> onLost,
// without the no-reply notice.
template <class Read>
ReplyCallback writeReplyTo(ScreenHost &host, QObject *receiver, Read read, std::function<void(ReadValue<Read>)> onData,
                           std::function<void()> onLost, std::function<void()> onRefused = {})
{
    ReplyRoad road{.noReplyText = {},
                   .onData = {receiver, [read, onData, onLost](const CommandReply &reply) {
                                  auto value = read(reply.data());
                                  if (!value) {
                                      logUnreadableReply(value.error());
                                      return onLost();
                                  }
                                  onData(std::move(value).value());
                              }},
                   .onNoReply = {receiver, onLost}};
    if (onRefused)
        road.onRefused = {receiver, [onRefused](const CommandReply &) { onRefused(); }};
    return replyTo(host, std::move(road));
}

// The list read again after a lost write: `find` gets the rows read (the screen shows them)
// and says what they hold of the write; the operator is told, also when the list cannot be
// read either.
template <class Read>
ReplyCallback lookUpLostWrite(ScreenHost &host, QObject *receiver, const QString &what, Read read,
                              std::function<LostWrite(ReadValue<Read>)> find)
{
    const auto unknown = [&host, what] { tellLostWrite(host, what, LostWrite::unknown); };
    return writeReplyTo<Read>(
        host, receiver, read,
        [&host, what, find](ReadValue<Read> rows) { tellLostWrite(host, what, find(std::move(rows))); }, unknown,
        unknown);
}

// Whether a row that was not listed before the write (`isOld`) is the written one.
template <class Rows, class IsOld, class IsWritten>
LostWrite findWritten(const Rows &rows, IsOld isOld, IsWritten isWritten)
{
    for (const auto &row : rows) {
        if (!isOld(row) && isWritten(row))
            return LostWrite::applied;
    }
    return LostWrite::notApplied;
}

} // namespace tavlin
