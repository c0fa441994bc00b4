/*
 * Wraps the cipher's decode in a callable, turning its Qt string into a std::string and handing a
 * failure on with the same error.
 */
#include "models/field_decoder.h"

#include "common/field_cipher.h"

namespace tavlin {

FieldDecoder fieldDecoderOf(const FieldCipher &cipher)
{
    return [cipher](std::string_view encoded) -> Expected<std::string> {
        auto plain = cipher.decode(QString::fromUtf8(encoded.data(), qsizetype(encoded.size())));
        if (!plain.ok())
            return Expected<std::string>::failure(plain.error());
        return plain->toStdString();
    };
}

} // namespace tavlin
