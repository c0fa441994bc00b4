#pragma once

#include "common/expected.h"

#include <QByteArray>
#include <QString>

namespace tavlin {

// The symmetric cipher of the fields that travel (or are stored) encrypted: AES-256-CBC with
// PKCS#7 padding and a zero IV, as standard Base64. The key is shared with the server; the
// fixed IV makes equal texts encrypt equally, which the server relies on.
class FieldCipher final
{
public:
    static constexpr int kKeySize = 32;

    // Fails unless the key is exactly 32 bytes.
    static Expected<FieldCipher> create(const QByteArray &key);

    // "" stays "".
    QString encode(const QString &plain) const;
    // "" stays ""; bad Base64, a length that is not whole blocks or bad padding is an error.
    // Malformed UTF-8 after decryption becomes U+FFFD, not an error.
    Expected<QString> decode(const QString &encoded) const;

private:
    explicit FieldCipher(const QByteArray &key) : m_key(key) {}
    QByteArray m_key;
};

} // namespace tavlin
