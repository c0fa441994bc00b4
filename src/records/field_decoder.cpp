/*
 * Connects the Qt-based field cipher to the UTF-8 strings of the records, so that a field that
 * cannot be decrypted fails its record.
 */
#include "records/field_decoder.h"

#include "common/field_cipher.h"

namespace tavlin {

FieldDecoder fieldDecoderOf(const FieldCipher &cipher)
{
    // The cipher is captured by value, so the decoder may outlive the original.
    return [cipher](std::string_view encoded) -> Expected<std::string> {
        auto plain = cipher.decode(QString::fromUtf8(encoded.data(), qsizetype(encoded.size())));
        if (!plain.ok())
            return Expected<std::string>::failure(plain.error());
        return plain->toStdString();
    };
}

std::string readEncryptedTextOrEmpty(json::ObjectReader &in, std::string_view key, const FieldDecoder &decode)
{
    const std::string encoded = in.textOrEmpty(key);
    // Also taken when the reader has already failed; the decoder is not called.
    if (encoded.empty())
        return encoded;
    auto plain = decode(encoded);
    if (!plain.ok()) {
        in.fail(key, plain.error());
        return {};
    }
    return std::move(plain).value();
}

} // namespace tavlin
