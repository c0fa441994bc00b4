#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>
#include <QString>

#include <utility>

namespace tavlin {

// Reads one HTTP/1.1 response from bytes fed as they arrive, with every part bounded: the
// status line and headers (trailers included) together, the number of header fields, each
// chunk-size line, and the body. Interim 1xx responses are skipped. The body is framed by
// Content-Length, by chunked transfer coding, or else by the end of the connection.
class HttpReplyReader final
{
public:
    struct Limits
    {
        qsizetype maxHeadBytes = 64 * 1024;
        int maxHeaderFields = 256;
        qint64 maxBodyBytes = 4 * 1024 * 1024;
    };

    enum class Error {
        none,
        badStatusLine,
        badHeader,
        headTooLarge,
        badContentLength,
        lengthAndChunked,
        badTransferEncoding,
        badChunk,
        bodyTooLarge,
        cutOff,
    };

    explicit HttpReplyReader(const Limits &limits);

    // Reads what it can; bytes after a whole response or after an error are ignored.
    void feed(QByteArrayView bytes);
    // The connection ended. A body that runs to the close is complete only when the peer
    // ended it on purpose (`clean`: TLS close_notify); a bare close may be anyone's cut.
    void endOfInput(bool clean);

    bool headDone() const { return m_headDone; }
    bool done() const { return m_state == State::done; }
    bool failed() const { return m_error != Error::none; }
    Error error() const { return m_error; }
    const QString &errorText() const { return m_errorText; }

    // The final (non-1xx) response's status and headers, once headDone().
    int status() const { return m_status; }
    // Every value of the field (the name in any case), joined by ", "; empty when absent.
    QByteArray header(QByteArrayView name) const;

    // Body bytes read since the last call.
    QByteArray takeBody() { return std::exchange(m_body, {}); }
    // Every body byte read so far, the ones taken included.
    qint64 bodyBytes() const { return m_bodyBytes; }

private:
    enum class State { statusLine, headers, body, chunkSize, chunkData, chunkEnd, trailers, done };
    enum class Framing { none, length, chunked, close };

    enum class Line { whole, partial, tooLong };
    Line takeLine(QByteArrayView &bytes, qsizetype maxLine, QByteArray *line, qsizetype *rawSize);
    void readHeadLine(QByteArrayView &bytes);
    void readStatusLine(const QByteArray &line);
    void readFieldLine(const QByteArray &line);
    void endHead();
    QList<QByteArray> values(QByteArrayView name) const;
    void readChunkSize(const QByteArray &line);
    void takeBodyBytes(QByteArrayView &bytes, qint64 max);
    void readContentLength();
    void fail(Error error, const QString &text);

    Limits m_limits;
    State m_state = State::statusLine;
    Framing m_framing = Framing::none;
    Error m_error = Error::none;
    QString m_errorText;
    QByteArray m_line;         // a line not yet ended
    qsizetype m_headBytes = 0; // head and trailer bytes read, interim responses included
    int m_fields = 0;
    bool m_headDone = false;
    int m_status = 0;
    QList<QPair<QByteArray, QByteArray>> m_headers; // names in lower case
    qint64 m_remaining = 0;                         // of the body or of the current chunk
    QByteArray m_body;
    qint64 m_bodyBytes = 0;
};

} // namespace tavlin
