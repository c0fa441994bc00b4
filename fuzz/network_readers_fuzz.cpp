// Feeds arbitrary bytes to every reader of what comes over the network or from the map
// page: each must give a value or a clear error, never crash or read out of bounds.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include <QByteArray>
#include <QString>

#include "common/field_cipher.h"
#include "core/net/geocoding.h"
#include "core/net/log_mask.h"
#include "core/net/server_transport.h"
#include "map/map_page_message.h"
#include "scenes/editor/address_search_documents.h"

namespace {

using namespace tavlin;

void check(bool condition)
{
    if (!condition)
        std::abort();
}

const FieldCipher &cipher()
{
    static const FieldCipher c = *FieldCipher::create(QByteArray(FieldCipher::kKeySize, 'k'));
    return c;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::string_view view(bytes.constData(), size_t(bytes.size()));

    // The first line is taken as a Content-Type, the rest as the body.
    const qsizetype newline = bytes.indexOf('\n');
    const QByteArray contentType = newline < 0 ? QByteArray() : bytes.left(newline);
    (void)decodeReplyText(contentType, newline < 0 ? bytes : bytes.mid(newline + 1));

    const Address address = addressFromCoord2Address(AddressType::general, 37.5, 127.0, 200, view);
    check(!address.addr1.empty());
    (void)readAddressSearchReply(AddressSearchKind::keyword, bytes);
    (void)readAddressSearchReply(AddressSearchKind::address, bytes);

    const QString text = QString::fromUtf8(bytes);
    (void)readMapPageMessage(text);
    (void)maskForLog(text);

    const auto plain = cipher().decode(QString::fromLatin1(bytes));
    if (plain.ok())
        check(cipher().decode(cipher().encode(*plain)).ok());
    return 0;
}
