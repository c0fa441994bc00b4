/*
 * Encrypts text to Base64 and turns it back, with OpenSSL doing the AES work. Both directions go
 * through one helper, which returns nothing when OpenSSL reports a failure. Decoding checks the
 * outer layers first, Base64 and then block length, so each kind of bad input gets its own error
 * text.
 */
#include "common/field_cipher.h"

#include <openssl/evp.h>

#include <memory>

namespace tavlin {

namespace {

constexpr int kBlock = 16;
const unsigned char kZeroIv[kBlock] = {};

struct CtxFree
{
    void operator()(EVP_CIPHER_CTX *c) const { EVP_CIPHER_CTX_free(c); }
};
using CtxPtr = std::unique_ptr<EVP_CIPHER_CTX, CtxFree>;

// One pass of AES-256-CBC over `in`; nothing on failure (for decryption: bad padding).
std::optional<QByteArray> runCipher(const QByteArray &key, const QByteArray &in, bool encrypt)
{
    CtxPtr ctx(EVP_CIPHER_CTX_new());
    if (!ctx)
        return std::nullopt;
    const auto *k = reinterpret_cast<const unsigned char *>(key.constData());
    // OpenSSL takes the key as a bare pointer and reads 32 bytes from it, relying on the length
    // check in create().
    if (EVP_CipherInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, k, kZeroIv, encrypt ? 1 : 0) != 1)
        return std::nullopt;
    // Padding can add up to one whole block: 5 bytes encrypt to 16, but 16 bytes encrypt to 32.
    QByteArray out(in.size() + kBlock, Qt::Uninitialized);
    auto *o = reinterpret_cast<unsigned char *>(out.data());
    int written = 0;
    if (EVP_CipherUpdate(ctx.get(), o, &written,
                         reinterpret_cast<const unsigned char *>(in.constData()),
                         int(in.size())) != 1)
        return std::nullopt;
    int tail = 0;
    // Encrypting, this writes the last padded block; decrypting, it checks and strips the padding.
    // It must write after the bytes already produced.
    if (EVP_CipherFinal_ex(ctx.get(), o + written, &tail) != 1)
        return std::nullopt;
    out.truncate(written + tail);
    return out;
}

} // namespace

Expected<FieldCipher> FieldCipher::create(const QByteArray &key)
{
    if (key.size() != kKeySize)
        return Expected<FieldCipher>::failure("the field-encryption key must be 32 bytes, got " +
                                              std::to_string(key.size()));
    return FieldCipher(key);
}

QString FieldCipher::encode(const QString &plain) const
{
    if (plain.isEmpty())
        return {};
    // Five UTF-8 bytes become one 16-byte block and so 24 Base64 characters.
    const auto cipher = runCipher(m_key, plain.toUtf8(), true);
    return cipher ? QString::fromLatin1(cipher->toBase64()) : QString();
}

Expected<QString> FieldCipher::decode(const QString &encoded) const
{
    if (encoded.isEmpty())
        return QString();
    const auto base64 =
        QByteArray::fromBase64Encoding(encoded.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // Qt's decoder accepts Base64 without its trailing "=", so the length is tested separately:
    // "QUI=" passes, "QUI" is refused.
    if (!base64 || encoded.size() % 4 != 0)
        return Expected<QString>::failure("not Base64");
    const QByteArray &bytes = *base64;
    if (bytes.isEmpty() || bytes.size() % kBlock != 0)
        return Expected<QString>::failure("not a whole number of cipher blocks");
    const auto plain = runCipher(m_key, bytes, false);
    if (!plain)
        return Expected<QString>::failure("bad padding");
    return QString::fromUtf8(*plain);
}

} // namespace tavlin
