/*
 * Checks the reader that turns a stream of bytes into one HTTP reply, using short literal streams
 * and small limits. The main test is a table: read() feeds each stream to a new reader, once whole
 * and once byte by byte, optionally reports the end of input, and returns what the reader says as
 * an Outcome to compare with the row. Two further tests drive a reader directly, for header lookup
 * and for a body collected in parts. A reader goes from head to body to done, or stops at an
 * error, and the tests fix which of these each stream reaches.
 */
#include "core/net/http_reply_reader.h"

#include <gtest/gtest.h>

#include <string>

namespace tavlin {
namespace {

using Error = HttpReplyReader::Error;

// Small bounds, so each one is reached by a short stream.
constexpr HttpReplyReader::Limits kLimits{.maxHeadBytes = 256, .maxHeaderFields = 8, .maxBodyBytes = 64};

// The reader's final state, copied out so that it can be compared after the reader is gone.
struct Outcome
{
    bool done = false;
    Error error = Error::none;
    QString errorText;
    // Stays 0 when the head was never completed, which tells a fault in the head from one found
    // later.
    int status = 0;
    QByteArray body;
    QByteArray contentType;
};

// How the stream ends: still open, closed by TLS close_notify, or by a bare close.
enum class End { open, closeNotify, bareClose };

// Runs one stream through a new reader. Both ways of feeding must give the same Outcome wherever
// the table compares them.
Outcome read(const QByteArray &stream, End end, bool byteByByte)
{
    HttpReplyReader reader(kLimits);
    QByteArray body;
    if (byteByByte) {
        for (const char c : stream) {
            // The view covers a loop variable, so the reader has to copy what it wants to keep
            // before feed() returns.
            reader.feed(QByteArrayView(&c, 1));
            body += reader.takeBody();
        }
    } else {
        reader.feed(stream);
    }
    // With End::open the reader is never told of an end, so a reply that is done must have been
    // completed by its own framing.
    if (end != End::open)
        reader.endOfInput(end == End::closeNotify);
    body += reader.takeBody();
    // The count of body bytes must match what was handed out. Once the cap is passed the two may
    // differ, so they are not compared then.
    if (reader.error() != Error::bodyTooLarge) {
        EXPECT_EQ(reader.bodyBytes(), body.size());
    }
    // The status is read only once the head is complete; before that 0 is reported in its place.
    return {reader.done(), reader.error(), reader.errorText(), reader.headDone() ? reader.status() : 0,
            body, reader.header("Content-Type")};
}

// One row of the table: a stream, how it ends, and the state the reader must be in afterwards.
struct Case
{
    const char *what;
    QByteArray stream;
    End end;
    Error error;
    int status;
    QByteArray body;
    // A phrase the error text must contain; the rest of the wording is free to change.
    const char *errorWords = "";
};

const QByteArray k200 = "HTTP/1.1 200 OK\r\n";

TEST(HttpReplyReaderTest, ReadsEachFramingAndRefusesEachMalformedReply)
{
    // Longer than the 256-byte head limit by itself, so a line that never ends is refused without
    // waiting for its line feed.
    const std::string longLine(300, 'x');
    QByteArray manyFields = k200;
    // Nine fields, one over the limit of eight. They take only 72 bytes, so it is their number and
    // not their size that is refused.
    for (int i = 0; i < 9; ++i)
        manyFields += "X-" + QByteArray::number(i) + ": 1\r\n";
    // Each interim head is 25 bytes, far below the limit alone. Only a count kept across all of
    // them passes 256, in the eleventh.
    QByteArray endlessInterim;
    for (int i = 0; i < 20; ++i)
        endlessInterim += "HTTP/1.1 100 Continue\r\n\r\n";

    // Framing faults expect status 200 because they are judged after the head is complete; faults
    // in the status line or a header expect 0. Chunk sizes are hexadecimal, so 5 and A give 15
    // bytes. A body over the cap is refused from its announced size: a length of 65, or chunks of
    // 20 and 21, which are 32 + 33 = 65, before the excess arrives. The chunk size with sixteen
    // zeros is 2 to the 64th. Equal repeated lengths are accepted, differing ones refused.
    const Case cases[] = {
        {"length, bytes after it ignored",
         k200 + "Content-Type: application/json\r\nContent-Length: 5\r\n\r\nhelloEXTRA", End::open, Error::none, 200, "hello"},
        {"chunked with an extension, blanks and a trailer",
         k200 + "Transfer-Encoding: chunked\r\n\r\n5;name=x\r\nhello\r\nA \r\n, world!!!\r\n0\r\nX-Sum: 1\r\n\r\nEXTRA",
         End::open, Error::none, 200, "hello, world!!!"},
        {"chunked in any case, upper-case hex", k200 + "transfer-encoding: Chunked\r\n\r\nA\r\n0123456789\r\n0\r\n\r\n",
         End::open, Error::none, 200, "0123456789"},
        {"to the close", "HTTP/1.0 200 OK\r\n\r\nuntil close", End::closeNotify, Error::none, 200, "until close"},
        // Anyone on the path can close the connection: only the server's close_notify ends it.
        {"to a bare close", "HTTP/1.0 200 OK\r\n\r\nuntil cl", End::bareClose, Error::cutOff, 200, "until cl", "body cut off"},
        {"interim answers skipped",
         "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 103 Early Hints\r\nLink: </a>\r\n\r\nHTTP/1.1 201 Created\r\nContent-Length: 2\r\n\r\nok",
         End::open, Error::none, 201, "ok"},
        {"no body for 204 whatever it says", "HTTP/1.1 204 No Content\r\nContent-Length: 9\r\n\r\n", End::open, Error::none, 204, ""},
        {"a redirect without reason or body", "HTTP/1.1 302\r\nLocation: https://x/\r\nContent-Length: 0\r\n\r\n", End::open,
         Error::none, 302, ""},
        {"bare line feeds, a folded line, repeated equal lengths",
         "HTTP/1.1 404 Not Found\nContent-Length: 3, 3\nContent-Length: 3\nX-Long: a\n b\n\nabc", End::open, Error::none, 404, "abc"},

        {"no status line", "GARBAGE\r\n\r\n", End::open, Error::badStatusLine, 0, "", "status line"},
        {"HTTP/2 status line", "HTTP/2 200 OK\r\n\r\n", End::open, Error::badStatusLine, 0, "", "status line"},
        {"two-digit status", "HTTP/1.1 20 OK\r\n\r\n", End::open, Error::badStatusLine, 0, "", "status line"},
        {"status run into the reason", "HTTP/1.1 200OK\r\n\r\n", End::open, Error::badStatusLine, 0, "", "status line"},
        {"control byte in the reason", QByteArray("HTTP/1.1 200 O\0K\r\n\r\n", 20), End::open, Error::badStatusLine, 0, "", "status line"},
        {"switch of protocols", "HTTP/1.1 101 Switching Protocols\r\nUpgrade: h2c\r\n\r\n", End::open, Error::badStatusLine, 0, "",
         "protocols"},
        {"header without colon", k200 + "No colon\r\n\r\n", End::open, Error::badHeader, 0, "", "header"},
        {"blank before the colon", k200 + "Content-Length : 1\r\n\r\nx", End::open, Error::badHeader, 0, "", "header"},
        {"empty field name", k200 + ": x\r\n\r\n", End::open, Error::badHeader, 0, "", "header"},
        {"folded line first", k200 + " folded\r\n\r\n", End::open, Error::badHeader, 0, "", "header"},
        {"bare CR in a value", k200 + "X-A: a\rb\r\n\r\n", End::open, Error::badHeader, 0, "", "header"},
        {"negative length", k200 + "Content-Length: -1\r\n\r\n", End::open, Error::badContentLength, 200, "", "Content-Length"},
        {"length not a number", k200 + "Content-Length: 1e3\r\n\r\n", End::open, Error::badContentLength, 200, "", "Content-Length"},
        {"empty length", k200 + "Content-Length: \r\n\r\n", End::open, Error::badContentLength, 200, "", "Content-Length"},
        {"lengths that differ", k200 + "Content-Length: 3\r\nContent-Length: 4\r\n\r\nabcd", End::open, Error::badContentLength,
         200, "", "Content-Length"},
        {"length beyond any integer", k200 + "Content-Length: 99999999999999999999\r\n\r\n", End::open, Error::badContentLength,
         200, "", "Content-Length"},
        {"length and chunked", k200 + "Content-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n", End::open,
         Error::lengthAndChunked, 200, "", "Content-Length and Transfer-Encoding"},
        {"compressed transfer", k200 + "Transfer-Encoding: gzip, chunked\r\n\r\n", End::open, Error::badTransferEncoding, 200, "",
         "Transfer-Encoding"},
        {"chunk size not hex", k200 + "Transfer-Encoding: chunked\r\n\r\nzz\r\n", End::open, Error::badChunk, 200, "", "chunk"},
        {"chunk longer than its size", k200 + "Transfer-Encoding: chunked\r\n\r\n5\r\nhelloX\r\n0\r\n\r\n", End::open,
         Error::badChunk, 200, "", "chunk"},
        {"endless chunk-size line", k200 + "Transfer-Encoding: chunked\r\n\r\n1;" + QByteArray(2000, 'e'), End::open,
         Error::badChunk, 200, "", "chunk"},
        {"chunk size beyond any integer", k200 + "Transfer-Encoding: chunked\r\n\r\n10000000000000000\r\n", End::open,
         Error::badChunk, 200, "", "chunk"},
        {"length over the cap", k200 + "Content-Length: 65\r\n\r\n", End::open, Error::bodyTooLarge, 200, "", "larger than 64"},
        {"chunks over the cap", k200 + "Transfer-Encoding: chunked\r\n\r\n20\r\n" + QByteArray(32, 'a') + "\r\n21\r\n", End::open,
         Error::bodyTooLarge, 200, "", "larger than 64"},
        {"close-delimited over the cap", k200 + "\r\n" + QByteArray(65, 'a'), End::open, Error::bodyTooLarge, 200, "",
         "larger than 64"},
        {"endless header line", k200 + "X-A: " + QByteArray::fromStdString(longLine), End::open, Error::headTooLarge, 0, "",
         "header larger than 256"},
        {"too many fields", manyFields + "\r\n", End::open, Error::headTooLarge, 0, "", "more than 8"},
        {"endless interim answers", endlessInterim, End::open, Error::headTooLarge, 0, "", "header larger than 256"},
        {"endless trailers", k200 + "Transfer-Encoding: chunked\r\n\r\n0\r\nX-T: " + QByteArray::fromStdString(longLine),
         End::open, Error::headTooLarge, 200, "", "header larger"},
        {"nothing before the close", "", End::closeNotify, Error::cutOff, 0, "", "without a reply"},
        {"head cut off", k200 + "Content-Le", End::closeNotify, Error::cutOff, 0, "", "header cut off"},
        {"length body cut off", k200 + "Content-Length: 9\r\n\r\nabc", End::closeNotify, Error::cutOff, 200, "abc", "body cut off"},
        {"chunked body cut off", k200 + "Transfer-Encoding: chunked\r\n\r\n5\r\nhel", End::closeNotify, Error::cutOff, 200, "hel",
         "body cut off"},
        {"last chunk without its end", k200 + "Transfer-Encoding: chunked\r\n\r\n0\r\n", End::closeNotify, Error::cutOff, 200, "",
         "body cut off"},
    };
    for (const Case &c : cases) {
        // Feeding single bytes puts a call boundary at each possible place, such as between CR and
        // LF or inside a chunk size, so the reader must carry its state across calls.
        for (const bool byteByByte : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (byteByByte ? ", byte by byte" : ", whole"));
            const Outcome o = read(c.stream, c.end, byteByByte);
            EXPECT_EQ(o.error, c.error) << o.errorText.toStdString();
            // Done and failed exclude each other here: each stream ends in exactly one of the two.
            EXPECT_EQ(o.done, c.error == Error::none);
            EXPECT_EQ(o.status, c.status);
            // A reply that was cut off still hands over the bytes that came, such as "hel" of
            // "hello". After other errors the body may depend on how the stream was fed, so it is
            // not compared.
            if (c.error == Error::none || c.error == Error::cutOff) {
                EXPECT_EQ(o.body, c.body);
            }
            EXPECT_TRUE(o.errorText.contains(QLatin1String(c.errorWords))) << o.errorText.toStdString();
            // The error text doubles as a flag, empty exactly when there is no error.
            EXPECT_EQ(o.errorText.isEmpty(), c.error == Error::none);
        }
    }
}

TEST(HttpReplyReaderTest, HeadersAreFoundInAnyCaseAndTrailersAreNotAmongThem)
{
    HttpReplyReader reader(kLimits);
    reader.feed(k200 + "content-type: text/plain\r\nX-Many: a\r\nx-many: b\r\nTransfer-Encoding: chunked\r\n\r\n"
                "0\r\nX-Late: 1\r\n\r\n");
    ASSERT_TRUE(reader.done()) << reader.errorText().toStdString();
    EXPECT_EQ(reader.header("Content-Type"), "text/plain");
    // Fields repeated under one name are joined with a comma and a blank, in the order they came.
    EXPECT_EQ(reader.header("X-MANY"), "a, b");
    // The trailer is read and dropped, so a field sent after the body cannot pass for one from the
    // head.
    EXPECT_EQ(reader.header("X-Late"), "");
}

TEST(HttpReplyReaderTest, ABodyTakenAsItArrivesIsStillCountedAgainstTheCap)
{
    HttpReplyReader reader(kLimits);
    // With no length or chunks the body runs to the close, so only the cap of 64 can stop it.
    reader.feed(k200 + "\r\n" + QByteArray(40, 'a'));
    EXPECT_EQ(reader.takeBody().size(), 40);
    // 40 + 24 is exactly 64, and reaching the cap is allowed. Taking the first 40 bytes did not
    // give their room back.
    reader.feed(QByteArray(24, 'b'));
    EXPECT_EQ(reader.takeBody(), QByteArray(24, 'b'));
    EXPECT_FALSE(reader.failed());
    // The 65th byte is the one refused. It is not counted, so bodyBytes() stays at 64, and nothing
    // of it is handed out.
    reader.feed("c");
    EXPECT_EQ(reader.error(), Error::bodyTooLarge);
    EXPECT_EQ(reader.bodyBytes(), 64);
    EXPECT_TRUE(reader.takeBody().isEmpty());
}

} // namespace
} // namespace tavlin
