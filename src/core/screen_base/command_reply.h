#pragma once

#include "records/json_rules.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace tavlin {

// The no-reply notices: most screens, some per-call actions, sign-in.
inline const QString kNoReplyText = QStringLiteral("통신 상태가 원할하지 않습니다. 잠시 후 다시 해 주세요");
inline const QString kNoReplyShortText = QStringLiteral("통신 상태가 원할하지 않습니다.");
inline const QString kNoReplyLaterText = QStringLiteral("통신 상태가 원할하지 않습니다. 잠시 후 해 주세요");
inline const QString kNoReplySignInText =
    QStringLiteral("통신 상태가 원할하지 않습니다. 잠시 후 다시 로그인해 주세요");

// The body of a status-200 command reply as UTF-8 bytes; nothing when no reply came.
using ReplyBytes = std::optional<QByteArray>;

// A command reply, read once for every screen. Controllers normally take it from
// replyTo(host, ...) (core/screen_base/reply_road.h), which has already shown the notice or the alert:
//
//     m_host.commands().getNoticeList(idbranch, replyTo(m_host, kNoReplyText,
//         [this](const CommandReply &reply) {
//             auto notices = readNotices(reply.data());   // the screen's record reader
//             ...
//         }));
class CommandReply final
{
public:
    enum class Kind {
        noReply, // nothing came back, the body is empty or not a JSON object, or its
                 // "result" is missing or not an integer
        refused, // "result" below 0: message() is the server's text for the alert
        data,    // "result" 0 or more: data() holds the answer
    };

    Kind kind() const { return m_kind; }
    bool isNoReply() const { return m_kind == Kind::noReply; }
    bool isRefused() const { return m_kind == Kind::refused; }
    bool hasData() const { return m_kind == Kind::data; }

    // "result": some commands answer with this number.
    std::int64_t result() const { return m_result; }
    // "message" ("" when missing or not a text).
    const QString &message() const { return m_message; }
    // The "data" element, a JSON null when absent. Valid while this reply lives.
    json::Element data() const { return m_data; }
    // Why the reply counts as none (for the log).
    const std::string &error() const { return m_error; }

private:
    friend CommandReply readCommandReply(ReplyBytes bytes, json::JsonDocument *reuse);

    Kind m_kind = Kind::noReply;
    std::int64_t m_result = 0;
    QString m_message;
    std::unique_ptr<json::JsonDocument> m_document;
    json::Element m_data;
    std::string m_error;
};

CommandReply readCommandReply(ReplyBytes bytes);
// The same, parsed into a document the caller keeps for its replies: its parser and
// buffers serve every reply (the call board's 5 s refresh). data() is valid until the
// document parses again.
CommandReply readCommandReply(ReplyBytes bytes, json::JsonDocument &document);

} // namespace tavlin
