/*
 * Checks byte for byte how a URL, a header list and a body become an HTTP/1.1 request, without
 * opening a connection. A header that is refused yields empty bytes, so an empty result means
 * there is nothing to send.
 */
#include "core/http_exchange.h"

#include <gtest/gtest.h>

namespace tavlin {
namespace {

TEST(HttpExchangeTest, TheRequestNamesItsHostAndLengthAndClosesTheConnection)
{
    // The fragment is dropped, 한 becomes its three UTF-8 bytes, and a missing path is sent as "/".
    // A POST states its length even for an empty body, while the GET here has none. Order counts,
    // since the whole text is compared.
    const struct { HttpRequest request; QByteArray bytes; } cases[] = {
        {{"POST", QUrl(QStringLiteral("https://example.com:8443/a/b?c=한&d=1#top")), {{"Content-Type", "application/json"}}, "{}"},
         "POST /a/b?c=%ED%95%9C&d=1 HTTP/1.1\r\nHost: example.com:8443\r\nUser-Agent: Mozilla/5.0\r\n"
         "Accept-Encoding: identity\r\nConnection: close\r\nContent-Type: application/json\r\nContent-Length: 2\r\n\r\n{}"},
        {{"GET", QUrl(QStringLiteral("https://example.com")), {{"Authorization", "KakaoAK k"}}, {}},
         "GET / HTTP/1.1\r\nHost: example.com\r\nUser-Agent: Mozilla/5.0\r\n"
         "Accept-Encoding: identity\r\nConnection: close\r\nAuthorization: KakaoAK k\r\n\r\n"},
        {{"POST", QUrl(QStringLiteral("https://[::1]:444/x")), {}, {}},
         "POST /x HTTP/1.1\r\nHost: [::1]:444\r\nUser-Agent: Mozilla/5.0\r\n"
         "Accept-Encoding: identity\r\nConnection: close\r\nContent-Length: 0\r\n\r\n"},
        // A header can never smuggle a second header or request.
        {{"GET", QUrl(QStringLiteral("https://example.com/")), {{"Authorization", "k\r\nX-Evil: 1"}}, {}}, {}},
        {{"GET", QUrl(QStringLiteral("https://example.com/")), {{"X-A: b", "c"}}, {}}, {}},
        {{"GET", QUrl(QStringLiteral("https://example.com/")), {{"X-A", QByteArray("b\0c", 3)}}, {}}, {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(HttpExchange::requestBytes(c.request), c.bytes) << c.request.url.toString().toStdString();
}

} // namespace
} // namespace tavlin
