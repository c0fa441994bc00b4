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

} // namespace

CommandReply readCommandReply(const ReplyBytes &bytes, json::JsonDocument *reuse);

CommandReply readCommandReply(const ReplyBytes &bytes)
{
    return readCommandReply(bytes, nullptr);
}

CommandReply readCommandReply(const ReplyBytes &bytes, json::JsonDocument &document)
{
    return readCommandReply(bytes, &document);
}

// With `reuse`, the reply is parsed into the caller's document; otherwise into its own.
CommandReply readCommandReply(const ReplyBytes &bytes, json::JsonDocument *reuse)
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
    if (!document->parse(std::string_view(bytes->constData(), size_t(bytes->size())))) {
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
