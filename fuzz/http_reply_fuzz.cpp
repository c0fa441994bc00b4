// Feeds arbitrary bytes to the HTTP reply reader, whole and in pieces cut where the input's
// first byte says, the connection then ending cleanly or cut as its top bit says: both must
// end in the same verdict, no bound may be passed, and a cut never completes a reply that a
// clean end would not.
#include <cstdint>
#include <algorithm>
#include <cstdlib>

#include <QByteArray>

#include "core/net/http_reply_reader.h"

namespace {

using tavlin::HttpReplyReader;

constexpr HttpReplyReader::Limits kLimits{.maxHeadBytes = 512, .maxHeaderFields = 16, .maxBodyBytes = 256};

void check(bool condition)
{
    if (!condition)
        std::abort();
}

struct Verdict
{
    bool done;
    HttpReplyReader::Error error;
    int status;
    QByteArray body;
};

Verdict read(const QByteArray &bytes, qsizetype piece, bool clean)
{
    HttpReplyReader reader(kLimits);
    QByteArray body;
    for (qsizetype at = 0; at < bytes.size(); at += piece) {
        reader.feed(QByteArrayView(bytes).sliced(at, std::min(piece, bytes.size() - at)));
        body += reader.takeBody();
        check(reader.bodyBytes() <= kLimits.maxBodyBytes);
    }
    reader.endOfInput(clean);
    body += reader.takeBody();
    check(reader.done() != reader.failed());
    check(reader.failed() == !reader.errorText().isEmpty());
    return {reader.done(), reader.error(), reader.headDone() ? reader.status() : 0, body};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const qsizetype piece = 1 + data[0] % 16;
    const bool clean = (data[0] & 0x80) == 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const Verdict whole = read(bytes, std::max<qsizetype>(bytes.size(), 1), clean);
    const Verdict pieces = read(bytes, piece, clean);
    check(clean || !whole.done || read(bytes, piece, true).done);
    check(whole.done == pieces.done && whole.error == pieces.error && whole.status == pieces.status);
    // Over the cap, how much was read before the stop depends on the pieces.
    check(whole.error == HttpReplyReader::Error::bodyTooLarge || whole.body == pieces.body);
    check(!whole.done || (whole.status >= 200 && whole.status <= 599));
    return 0;
}
