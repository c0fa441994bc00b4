#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "common/expected.h"

namespace tavlin {

// Turns a field that travels encrypted into its plain text (the field cipher's decode).
// Records take it as an argument so they do not depend on where the key lives.
using FieldDecoder = std::function<Expected<std::string>(std::string_view)>;

class FieldCipher;

// Decodes through a copy of the cipher; texts cross as UTF-8.
FieldDecoder fieldDecoderOf(const FieldCipher &cipher);

} // namespace tavlin
