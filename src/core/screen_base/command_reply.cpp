#include "core/screen_base/command_reply.h"

namespace tavlin {

namespace {

// JSON null, for a reply without "data".
json::Element nullElement()
{
    static json::JsonDocument document;
    static const bool parsed = document.parse("null");
    Q_UNUSED(parsed);
    return document.root();
}

// The bytes with room after their end, so the parser reads them where they lie and keeps
// no copy of its own (a board's reply is megabytes). A network reply mostly has the room.
std::string_view padded(QByteArray &bytes)
{
    const auto padding = qsizetype(json::kParsePadding);
    if (bytes.data_ptr().freeSpaceAtEnd() < padding)
        bytes.reserve(bytes.size() + padding);
    return std::string_view(bytes.constData(), size_t(bytes.size()));
}

} // namespace

CommandReply readCommandReply(ReplyBytes bytes, json::JsonDocument *reuse);

CommandReply readCommandReply(ReplyBytes bytes)
{
    return readCommandReply(std::move(bytes), nullptr);
}

CommandReply readCommandReply(ReplyBytes bytes, json::JsonDocument &document)
{
    return readCommandReply(std::move(bytes), &document);
}

// With `reuse`, the reply is parsed into the caller's document; otherwise into its own.
CommandReply readCommandReply(ReplyBytes bytes, json::JsonDocument *reuse)
{
    CommandReply reply;
    reply.m_data = nullElement();
    if (!bytes || bytes->isEmpty()) {
        reply.m_error = bytes ? "empty reply" : "no reply";
        return reply;
    }
    std::unique_ptr<json::JsonDocument> owned;
    if (!reuse)
        owned = std::make_unique<json::JsonDocument>();
    json::JsonDocument *document = reuse ? reuse : owned.get();
    if (!document->parseInPlace(padded(*bytes))) {
        reply.m_error = document->error();
        return reply;
    }
    const json::Element root = document->root();
    if (!root.is_object()) {
        reply.m_error = "reply is not a JSON object";
        return reply;
    }
    json::ObjectReader in(root, "reply");
    const std::int64_t result = in.integer64("result");
    if (!in.ok()) {
        reply.m_error = in.error();
        return reply;
    }
    reply.m_result = result;
    if (auto message = root["message"].get_string(); !message.error()) {
        const std::string_view text = message.value_unsafe();
        reply.m_message = QString::fromUtf8(text.data(), qsizetype(text.size()));
    }
    if (result < 0) {
        reply.m_kind = CommandReply::Kind::refused;
        return reply;
    }
    reply.m_kind = CommandReply::Kind::data;
    if (auto data = root["data"]; !data.error())
        reply.m_data = data.value_unsafe();
    reply.m_document = std::move(owned);
    return reply;
}

} // namespace tavlin
