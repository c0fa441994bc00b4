#include "core/net/http_exchange.h"

#include <gtest/gtest.h>

namespace tavlin {
namespace {

// No "Connection: close": a server asked to close may end the reply by closing, not framing it.
TEST(HttpExchangeTest, TheRequestNamesItsHostAndLengthAndDoesNotAskToClose)
{
    const struct { HttpRequest request; QByteArray bytes; } cases[] = {
        {{"POST", QUrl(QStringLiteral("https://example.com:8443/a/b?c=한&d=1#top")), {{"Content-Type", "application/json"}}, "{}"},
         "POST /a/b?c=%ED%95%9C&d=1 HTTP/1.1\r\nHost: example.com:8443\r\nUser-Agent: Mozilla/5.0\r\n"
         "Accept-Encoding: identity\r\nContent-Type: application/json\r\nContent-Length: 2\r\n\r\n{}"},
        {{"GET", QUrl(QStringLiteral("https://example.com")), {{"Authorization", "KakaoAK k"}}, {}},
         "GET / HTTP/1.1\r\nHost: example.com\r\nUser-Agent: Mozilla/5.0\r\n"
         "Accept-Encoding: identity\r\nAuthorization: KakaoAK k\r\n\r\n"},
        {{"POST", QUrl(QStringLiteral("https://[::1]:444/x")), {}, {}},
         "POST /x HTTP/1.1\r\nHost: [::1]:444\r\nUser-Agent: Mozilla/5.0\r\n"
         "Accept-Encoding: identity\r\nContent-Length: 0\r\n\r\n"},
        // A header can never smuggle a second header or request.
        {{"GET", QUrl(QStringLiteral("https://example.com/")), {{"Authorization", "k\r\nX-Evil: 1"}}, {}}, {}},
        {{"GET", QUrl(QStringLiteral("https://example.com/")), {{"X-A: b", "c"}}, {}}, {}},
        {{"GET", QUrl(QStringLiteral("https://example.com/")), {{"X-A", QByteArray("b\0c", 3)}}, {}}, {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(HttpExchange::requestBytes(c.request).toStdString(), c.bytes.toStdString()) << c.request.url.toString().toStdString();
}

TEST(HttpExchangeTest, AlternativeNamesAloneDecideTheHostWhenACertificateHasThem)
{
    using Names = QMultiMap<QSsl::AlternativeNameEntryType, QString>;
    const Names office{{QSsl::DnsEntry, QStringLiteral("office.example.com")},
                       {QSsl::DnsEntry, QStringLiteral("*.pay.example.com")},
                       {QSsl::IpAddressEntry, QStringLiteral("10.0.0.7")},
                       {QSsl::IpAddressEntry, QStringLiteral("::1")}};
    const struct { const char *what; Names names; const char *host; bool allowed; } cases[] = {
        {"listed name", office, "office.example.com", true},
        {"listed name in another case, trailing dot", office, "OFFICE.example.com.", true},
        {"one label under a wildcard", office, "gw.pay.example.com", true},
        {"two labels under a wildcard", office, "a.gw.pay.example.com", false},
        {"the wildcard's own domain", office, "pay.example.com", false},
        {"an unlisted name", office, "other.example.com", false},
        {"a name that only ends like a listed one", office, "evil-office.example.com", false},
        {"listed address", office, "10.0.0.7", true},
        {"listed IPv6 address", office, "::1", true},
        {"an unlisted address", office, "10.0.0.8", false},
        {"an address never matches a name", {{QSsl::DnsEntry, QStringLiteral("127.0.0.1")}}, "127.0.0.1", false},
        {"a wildcard over a top-level domain", {{QSsl::DnsEntry, QStringLiteral("*.com")}}, "example.com", false},
        {"a partial wildcard", {{QSsl::DnsEntry, QStringLiteral("f*.example.com")}}, "foo.example.com", false},
        {"only an e-mail name: the subject decides", {{QSsl::EmailEntry, QStringLiteral("a@example.com")}}, "x.example", true},
        {"no alternative names: the subject decides", {}, "x.example", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(alternativeNamesAllow(c.names, QString::fromLatin1(c.host)), c.allowed) << c.what;
}

} // namespace
} // namespace tavlin
