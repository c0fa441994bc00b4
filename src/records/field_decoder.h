#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "common/expected.h"
#include "records/json_rules.h"

namespace tavlin {

// Turns a field that travels encrypted into its plain text (the field cipher's decode).
// Records take it as an argument so they do not depend on where the key lives.
using FieldDecoder = std::function<Expected<std::string>(std::string_view)>;

class FieldCipher;

// Decodes through a copy of the cipher; texts cross as UTF-8.
FieldDecoder fieldDecoderOf(const FieldCipher &cipher);

// An optional encrypted text of a record: missing, null or empty gives the empty text; a
// text that does not decrypt fails the reading.
std::string readEncryptedTextOrEmpty(json::ObjectReader &in, std::string_view key, const FieldDecoder &decode);

} // namespace tavlin
