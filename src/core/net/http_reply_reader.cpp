/*
 * Parses one HTTP/1.1 reply piece by piece, as a state machine that can pause at any byte and go
 * on with the next piece. feed() passes the unread bytes to the step for m_state, and the step
 * cuts what it used off the front of that view. Lines are gathered by takeLine(), which keeps an
 * unfinished one in m_line; body bytes go through takeBodyBytes(). endHead() picks the framing and
 * with it the states that follow. An error stops the parsing for good, and endOfInput() judges
 * what the close of the connection left behind.
 */
#include "core/net/http_reply_reader.h"

#include <algorithm>
#include <optional>
#include <string_view>

namespace tavlin {

namespace {

// Room for a chunk size with extensions; a longer line is not a chunk header.
constexpr qsizetype kMaxChunkLine = 1024;
// 15 hex digits keep a chunk size far from overflow.
constexpr qsizetype kMaxChunkSizeDigits = 15;
// The largest number of 18 digits is below 10^18 and fits a qint64, so the conversion cannot
// overflow.
constexpr qsizetype kMaxLengthDigits = 18;

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Gives -1 for anything else, which readChunkSize() uses to find where the digits end.
int hexValue(char c)
{
    if (isDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The characters allowed in a field name. A space is not among them, so "Name : x" is refused.
bool isTokenChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || isDigit(c)
        || std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Returns a view into the caller's bytes, valid only as long as they are.
QByteArrayView trimmedBlanks(QByteArrayView v)
{
    while (!v.isEmpty() && isBlank(v.front()))
        v = v.sliced(1);
    while (!v.isEmpty() && isBlank(v.back()))
        v.chop(1);
    return v;
}

// A field value may hold any byte but NUL and a bare CR (RFC 9110 5.5).
bool isFieldValue(QByteArrayView v)
{
    return std::none_of(v.begin(), v.end(), [](char c) { return c == '\0' || c == '\r'; });
}

} // namespace

HttpReplyReader::HttpReplyReader(const Limits &limits) : m_limits(limits) {}

// Keeps the order of arrival and one entry per field line, so callers can tell repeated fields
// from a single one.
QList<QByteArray> HttpReplyReader::values(QByteArrayView name) const
{
    QList<QByteArray> found;
    for (const auto &[n, v] : m_headers) {
        if (QByteArrayView(n).compare(name, Qt::CaseInsensitive) == 0)
            found.append(v);
    }
    return found;
}

QByteArray HttpReplyReader::header(QByteArrayView name) const
{
    return values(name).join(", ");
}

void HttpReplyReader::fail(Error error, const QString &text)
{
    m_error = error;
    m_errorText = text;
    // An oversized body is dropped at once. After other errors the part already read stays
    // available to takeBody().
    if (error == Error::bodyTooLarge)
        m_body.clear();
}

// Moves bytes up to and including the LF into m_line. `line` and `rawSize` are set only for a
// whole line: "HTTP/1.1 20" gives partial, then "0 OK\r\n" gives the 15-character line with a raw
// size of 17. A bare LF ends a line as well.
HttpReplyReader::Line HttpReplyReader::takeLine(QByteArrayView &bytes, qsizetype maxLine,
                                                QByteArray *line, qsizetype *rawSize)
{
    const qsizetype end = bytes.indexOf('\n');
    const qsizetype take = end < 0 ? bytes.size() : end + 1;
    // Tested before appending, so m_line never outgrows the limit even when no LF comes. Nothing
    // is consumed in that case, so the caller has to fail or feed() would loop forever.
    if (m_line.size() + take > maxLine)
        return Line::tooLong;
    m_line.append(bytes.first(take));
    bytes = bytes.sliced(take);
    if (end < 0)
        return Line::partial;
    *rawSize = m_line.size();
    m_line.chop(1);
    if (m_line.endsWith('\r'))
        m_line.chop(1);
    *line = std::exchange(m_line, {});
    return Line::whole;
}

void HttpReplyReader::feed(QByteArrayView bytes)
{
    // Each pass uses up at least one byte, changes the state or fails, which is what ends the
    // loop.
    while (!bytes.isEmpty() && !failed() && m_state != State::done) {
        switch (m_state) {
        case State::statusLine:
        case State::headers:
        case State::trailers:
            readHeadLine(bytes);
            break;
        case State::body:
            // When the close frames the body there is no count to go by: all that arrived is
            // taken, and only endOfInput() can complete the reply.
            takeBodyBytes(bytes, m_framing == Framing::length ? m_remaining : bytes.size());
            if (m_framing == Framing::length && m_remaining == 0 && !failed())
                m_state = State::done;
            break;
        case State::chunkSize: {
            QByteArray line;
            qsizetype raw = 0;
            const Line got = takeLine(bytes, kMaxChunkLine, &line, &raw);
            if (got == Line::tooLong)
                fail(Error::badChunk, QStringLiteral("chunk-size line longer than %1 bytes").arg(kMaxChunkLine));
            else if (got == Line::whole)
                readChunkSize(line);
            break;
        }
        case State::chunkData:
            takeBodyBytes(bytes, m_remaining);
            // A chunk may be spread over several calls; m_remaining carries the rest of it from
            // one to the next.
            if (m_remaining == 0)
                m_state = State::chunkEnd;
            break;
        case State::chunkEnd: {
            QByteArray line;
            qsizetype raw = 0;
            // Two bytes leave room for CRLF or a bare LF and nothing else.
            const Line got = takeLine(bytes, 2, &line, &raw);
            if (got == Line::tooLong || (got == Line::whole && !line.isEmpty()))
                fail(Error::badChunk, QStringLiteral("chunk data not followed by a line end"));
            else if (got == Line::whole)
                m_state = State::chunkSize;
            break;
        }
        case State::done:
            break;
        }
    }
}

void HttpReplyReader::readHeadLine(QByteArrayView &bytes)
{
    QByteArray line;
    qsizetype raw = 0;
    // Status line, headers and trailers draw on one budget. m_headBytes is not reset after an
    // interim reply, so a long run of 1xx replies meets the limit too.
    const Line got = takeLine(bytes, m_limits.maxHeadBytes - m_headBytes, &line, &raw);
    if (got == Line::tooLong) {
        fail(Error::headTooLarge, QStringLiteral("reply header larger than %1 bytes").arg(m_limits.maxHeadBytes));
        return;
    }
    // A partial line is not added to m_headBytes yet; takeLine() counts it through m_line, and it
    // is added once when whole.
    if (got == Line::partial)
        return;
    m_headBytes += raw;
    if (m_state == State::statusLine)
        readStatusLine(line);
    else
        readFieldLine(line);
}

// By position, in "HTTP/1.1 200" index 7 is the minor version, 8 the space and 9 to 11 the status.
// Those 12 characters suffice; a reason needs a space before it.
void HttpReplyReader::readStatusLine(const QByteArray &line)
{
    // HTTP/1.x SP 3DIGIT [SP reason]
    const bool shapeOk = line.size() >= 12 && line.startsWith("HTTP/1.") && isDigit(line[7])
        && line[8] == ' ' && isDigit(line[9]) && isDigit(line[10]) && isDigit(line[11])
        && (line.size() == 12 || line[12] == ' ');
    // Control characters other than tab are refused. The cast keeps bytes from 0x80 up from
    // looking negative, and so below 0x20, where char is signed.
    const bool reasonOk = std::none_of(line.begin(), line.end(), [](char c) {
        return (static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7f;
    });
    const int status = shapeOk ? line.mid(9, 3).toInt() : 0;
    if (!shapeOk || !reasonOk || status < 100 || status > 599) {
        fail(Error::badStatusLine, QStringLiteral("not an HTTP/1.x status line"));
        return;
    }
    m_status = status;
    m_state = State::headers;
}

void HttpReplyReader::readFieldLine(const QByteArray &line)
{
    if (line.isEmpty()) {
        if (m_state == State::trailers)
            m_state = State::done;
        else
            endHead();
        return;
    }
    const bool trailer = m_state == State::trailers;
    if (isBlank(line.front())) {
        // An old-style folded line continues the previous value.
        const QByteArrayView more = trimmedBlanks(line);
        // A fold needs a header to continue, and is refused in trailers, whose values are not
        // kept. "A: x" followed by "  y" yields "x y".
        if (m_headers.isEmpty() || trailer || !isFieldValue(more)) {
            fail(Error::badHeader, QStringLiteral("malformed header line"));
            return;
        }
        m_headers.last().second += ' ' + more.toByteArray();
        return;
    }
    // Without a colon this is -1: the name becomes empty and the value the whole line, so both
    // views stay in range until the check below refuses the line.
    const qsizetype colon = line.indexOf(':');
    const QByteArrayView name = QByteArrayView(line).first(std::max<qsizetype>(colon, 0));
    const QByteArrayView value = trimmedBlanks(QByteArrayView(line).sliced(colon + 1));
    if (colon <= 0 || !std::all_of(name.begin(), name.end(), isTokenChar) || !isFieldValue(value)) {
        fail(Error::badHeader, QStringLiteral("malformed %1 line").arg(trailer ? u"trailer" : u"header"));
        return;
    }
    // Trailers count as well, though they are then dropped, and so do the fields of interim
    // replies.
    if (++m_fields > m_limits.maxHeaderFields) {
        fail(Error::headTooLarge, QStringLiteral("more than %1 header fields").arg(m_limits.maxHeaderFields));
        return;
    }
    if (!trailer)
        m_headers.append({name.toByteArray().toLower(), value.toByteArray()});
}

void HttpReplyReader::endHead()
{
    if (m_status < 200) {
        if (m_status == 101) {
            fail(Error::badStatusLine, QStringLiteral("unexpected switch of protocols"));
            return;
        }
        // An interim answer: the final one follows.
        m_headers.clear();
        m_state = State::statusLine;
        return;
    }
    m_headDone = true;
    // These two never carry a body, so the reply ends here even if a Content-Length is present.
    if (m_status == 204 || m_status == 304) {
        m_state = State::done;
        return;
    }
    const QList<QByteArray> codings = values("transfer-encoding");
    if (!codings.isEmpty()) {
        // The two could disagree about where the body ends, so neither is preferred.
        if (!values("content-length").isEmpty()) {
            fail(Error::lengthAndChunked, QStringLiteral("both Content-Length and Transfer-Encoding"));
            return;
        }
        // Repeated fields are joined first, so "gzip, chunked" is refused whether it came on one
        // line or two.
        if (trimmedBlanks(codings.join(',')).compare("chunked", Qt::CaseInsensitive) != 0) {
            fail(Error::badTransferEncoding, QStringLiteral("unsupported Transfer-Encoding"));
            return;
        }
        m_framing = Framing::chunked;
        m_state = State::chunkSize;
        return;
    }
    if (!values("content-length").isEmpty()) {
        readContentLength();
        return;
    }
    m_framing = Framing::close;
    m_state = State::body;
}

// Called only when the field is present, so `length` is set once the loop ends. "5, 5" gives 5;
// "5, 6" and "5," are refused, the latter for its empty item.
void HttpReplyReader::readContentLength()
{
    // Repeated fields or a list are fine when every value is the same number.
    std::optional<qint64> length;
    for (const QByteArray &field : values("content-length")) {
        for (const QByteArray &item : field.split(',')) {
            const QByteArrayView digits = trimmedBlanks(item);
            // The digit test also keeps out a sign, which toLongLong() would accept.
            const bool ok = !digits.isEmpty() && digits.size() <= kMaxLengthDigits
                && std::all_of(digits.begin(), digits.end(), isDigit);
            const qint64 value = ok ? digits.toLongLong() : -1;
            if (!ok || (length && *length != value)) {
                fail(Error::badContentLength, QStringLiteral("invalid Content-Length"));
                return;
            }
            length = value;
        }
    }
    if (*length > m_limits.maxBodyBytes) {
        fail(Error::bodyTooLarge, QStringLiteral("reply larger than %1 bytes").arg(m_limits.maxBodyBytes));
        return;
    }
    m_framing = Framing::length;
    m_remaining = *length;
    // An empty body is finished here, since no further byte need arrive to bring feed() to that
    // conclusion.
    m_state = m_remaining == 0 ? State::done : State::body;
}

void HttpReplyReader::readChunkSize(const QByteArray &line)
{
    // 1*HEXDIG [BWS ";" extensions], the extensions ignored.
    qsizetype digits = 0;
    qint64 size = 0;
    // "1A;x=y" gives 1 * 16 + 10 = 26 and leaves ";x=y". A 16th hex digit stays in the rest and is
    // refused there, leading zeros included.
    while (digits < line.size() && hexValue(line[digits]) >= 0 && digits < kMaxChunkSizeDigits) {
        size = size * 16 + hexValue(line[digits]);
        ++digits;
    }
    const QByteArrayView rest = trimmedBlanks(QByteArrayView(line).sliced(digits));
    if (digits == 0 || !(rest.isEmpty() || rest.front() == ';')) {
        fail(Error::badChunk, QStringLiteral("invalid chunk size"));
        return;
    }
    // Written as a subtraction so that it cannot overflow; the whole chunk is refused before any
    // of its data is read.
    if (size > m_limits.maxBodyBytes - m_bodyBytes) {
        fail(Error::bodyTooLarge, QStringLiteral("reply larger than %1 bytes").arg(m_limits.maxBodyBytes));
        return;
    }
    m_remaining = size;
    // A zero size marks the last chunk; trailer lines up to an empty one follow it.
    m_state = size == 0 ? State::trailers : State::chunkData;
}

void HttpReplyReader::takeBodyBytes(QByteArrayView &bytes, qint64 max)
{
    const qsizetype n = qsizetype(std::min<qint64>(bytes.size(), max));
    // Mostly for bodies framed by the close, as stated lengths and chunk sizes were checked
    // earlier. A piece that would cross the limit is not stored even in part.
    if (n > m_limits.maxBodyBytes - m_bodyBytes) {
        fail(Error::bodyTooLarge, QStringLiteral("reply larger than %1 bytes").arg(m_limits.maxBodyBytes));
        return;
    }
    m_body.append(bytes.first(n));
    m_bodyBytes += n;
    m_remaining -= n;
    bytes = bytes.sliced(n);
}

void HttpReplyReader::endOfInput(bool clean)
{
    if (failed() || m_state == State::done)
        return;
    // Only a body framed by the close can be completed by it. With "Content-Length: 10" and 7
    // bytes read, the reply is cut off even when `clean` is true.
    if (clean && m_state == State::body && m_framing == Framing::close) {
        m_state = State::done;
        return;
    }
    // m_line is tested too, because a status line broken off midway is not yet in m_headBytes.
    const bool nothing = m_state == State::statusLine && m_headBytes == 0 && m_line.isEmpty();
    fail(Error::cutOff, nothing      ? QStringLiteral("connection closed without a reply")
                        : m_headDone ? QStringLiteral("reply body cut off")
                                     : QStringLiteral("reply header cut off"));
}

} // namespace tavlin
