/*
 * Serves TLS on loopback and ends each exchange in the way the current fault selects. start()
 * loads the certificate into one SSL_CTX and starts the listener, whose thread runs handle() for
 * each connection. After the handshake, handle() reads and records a request, takes a copy of the
 * body and lets a switch write the answer and choose how the connection closes. Settings are
 * atomics that may change from another thread, while the body and the recorded requests share a
 * mutex.
 */
#include "standin/misbehaving_server.h"

#include "standin/standin_tls.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <chrono>
#include <csignal>
#include <cstring>

namespace tavlin::standin {

namespace {

constexpr int kIoTimeoutMs = 1000;
// Longest any one connection is held, whatever the client does.
constexpr auto kConnectionLimit = std::chrono::seconds(30);

void setTimeouts(int fd)
{
    // Splits milliseconds into seconds and microseconds: 1000 gives {1, 0}, and 1500 would give
    // {1, 500000}. With these set, a blocking SSL call on a silent client fails instead of holding
    // up the thread that stop() joins.
    timeval tv{kIoTimeoutMs / 1000, (kIoTimeoutMs % 1000) * 1000};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

bool writeAll(SSL *ssl, const char *data, size_t size)
{
    // An empty text succeeds without reaching SSL_write.
    while (size > 0) {
        const int n = SSL_write(ssl, data, int(size));
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

bool writeAll(SSL *ssl, const std::string &text)
{
    return writeAll(ssl, text.data(), text.size());
}

std::string headers200(const std::string &lengthHeader)
{
    // The inserted header must bring its own line end, as the Connection field follows directly.
    return "HTTP/1.1 200 OK\r\nContent-Type: application/json; charset=UTF-8\r\n" + lengthHeader +
           "Connection: close\r\n\r\n";
}

std::string lengthHeader(long long length)
{
    return "Content-Length: " + std::to_string(length) + "\r\n";
}

std::string lowerCase(std::string text)
{
    for (char &c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Whether the request's Connection field names "close".
bool asksToClose(const std::string &head)
{
    // readRequest() cuts the head before its blank line, so a Connection field in last place has
    // no line end until this adds one.
    const std::string lower = lowerCase(head) + "\r\n";
    const size_t at = lower.find("\r\nconnection:");
    if (at == std::string::npos)
        return false;
    // Starts past the line break that is part of the match, otherwise the search would find that
    // one again.
    const size_t end = lower.find("\r\n", at + 2);
    return lower.substr(at, end - at).find("close") != std::string::npos;
}

// Reads one request (headers and a Content-Length body); false when the client gave up.
bool readRequest(SSL *ssl, MisbehavingServer::Received *out)
{
    std::string data;
    char buffer[4096];
    // One deadline covers headers and body together, so a client sending slowly does not gain time
    // by reaching the body.
    const auto deadline = std::chrono::steady_clock::now() + kConnectionLimit;
    size_t headerEnd = std::string::npos;
    while ((headerEnd = data.find("\r\n\r\n")) == std::string::npos) {
        if (std::chrono::steady_clock::now() > deadline || data.size() > 64 * 1024)
            return false;
        const int n = SSL_read(ssl, buffer, sizeof buffer);
        if (n <= 0)
            return false;
        data.append(buffer, size_t(n));
    }
    const std::string head = data.substr(0, headerEnd);
    out->head = head;
    // The last read may already have taken in the start of the body, so the loop below fetches
    // only what is still lacking.
    std::string body = data.substr(headerEnd + 4);
    const size_t firstSpace = head.find(' ');
    const size_t secondSpace = head.find(' ', firstSpace + 1);
    if (firstSpace == std::string::npos || secondSpace == std::string::npos)
        return false;
    out->method = head.substr(0, firstSpace);
    // For "GET /a HTTP/1.1" the spaces are at 3 and 6, which gives the 2 characters from position
    // 4, "/a".
    out->target = head.substr(firstSpace + 1, secondSpace - firstSpace - 1);
    size_t length = 0;
    // Lower-casing keeps the length, so a position found here is valid in head too. The 17 used
    // below is the length of the searched text, line break included; without the field the length
    // stays 0.
    const std::string lower = lowerCase(head);
    if (const size_t at = lower.find("\r\ncontent-length:"); at != std::string::npos)
        length = std::stoul(head.substr(at + 17));
    while (body.size() < length) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        const int n = SSL_read(ssl, buffer, sizeof buffer);
        if (n <= 0)
            return false;
        body.append(buffer, size_t(n));
    }
    out->body = body;
    return true;
}

// Waits until the client closes the connection (or the limit passes).
void waitForClientToLeave(int fd, SSL *ssl, const std::atomic<bool> &stopping)
{
    const auto deadline = std::chrono::steady_clock::now() + kConnectionLimit;
    while (!stopping && std::chrono::steady_clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 50) > 0) {
            char byte;
            // Whatever the client sends is read and dropped, so a second request on this
            // connection gets no answer.
            if (SSL_read(ssl, &byte, 1) <= 0)
                return;
        }
    }
}

} // namespace

MisbehavingServer::MisbehavingServer(std::filesystem::path stateDir) : m_stateDir(std::move(stateDir)) {}

MisbehavingServer::~MisbehavingServer()
{
    // The thread has to be joined before the context is freed, since handle() creates its SSL
    // objects from it.
    stop();
    if (m_ctx)
        SSL_CTX_free(static_cast<SSL_CTX *>(m_ctx));
}

void MisbehavingServer::setBody(std::string body)
{
    std::lock_guard lock(m_mutex);
    m_body = std::move(body);
}

std::vector<MisbehavingServer::Received> MisbehavingServer::received() const
{
    std::lock_guard lock(m_mutex);
    return m_received;
}

bool MisbehavingServer::start()
{
    // A client that leaves mid-write must not end the test program.
    std::signal(SIGPIPE, SIG_IGN);
    const TlsFiles files = ensureTlsFiles(m_stateDir, &m_error);
    if (!m_error.empty())
        return false;
    SSL_CTX *ctx = SSL_CTX_new(TLS_server_method());
    // Stored before the checks so that the destructor frees it even when loading the certificate
    // fails.
    m_ctx = ctx;
    if (!ctx || SSL_CTX_use_certificate_chain_file(ctx, files.serverCert.c_str()) != 1
        || SSL_CTX_use_PrivateKey_file(ctx, files.serverKey.c_str(), SSL_FILETYPE_PEM) != 1) {
        m_error = "could not load the stand-in certificate";
        return false;
    }
    m_misnamedCert = files.misnamedCert.string();
    // handle() closes the socket itself, because some faults depend on how that is done. The count
    // rises only after that, and includes connections whose handshake or request failed.
    return m_listener.start(m_error, [this](int fd) {
        setTimeouts(fd);
        handle(fd);
        ++m_connectionsDone;
    });
}

void MisbehavingServer::stop()
{
    m_listener.stop();
}

void MisbehavingServer::handle(int fd)
{
    if (m_fault == Fault::stallHandshake) {
        // Holds the connection (until stopped or the limit) without reading the hello.
        const auto deadline = std::chrono::steady_clock::now() + kConnectionLimit;
        while (!m_listener.stopping() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        close(fd);
        return;
    }
    SSL *ssl = SSL_new(static_cast<SSL_CTX *>(m_ctx));
    SSL_set_fd(ssl, fd);
    // Replaces the certificate for this connection only and has to precede the handshake. The
    // private key is still the one loaded in start(), so the certificate must belong to it.
    if (m_misnamed)
        SSL_use_certificate_chain_file(ssl, m_misnamedCert.c_str());
    Received request;
    // A connection that fails here leaves no entry in m_received. SSL_free does not close a
    // descriptor given by SSL_set_fd, hence the separate close().
    if (SSL_accept(ssl) != 1 || !readRequest(ssl, &request)) {
        SSL_free(ssl);
        close(fd);
        return;
    }
    std::string body;
    {
        // Working on a copy keeps the lock short: a slow answer does not block setBody() or
        // received(), and a new body applies from the next request on.
        std::lock_guard lock(m_mutex);
        m_received.push_back(request);
        body = m_body;
    }
    bool polite = true; // close with a TLS close_notify
    switch (m_fault.load()) {
    // Reached only if the fault was changed after the check at the top of handle().
    case Fault::stallHandshake:
        break;
    case Fault::answer:
        writeAll(ssl, headers200(lengthHeader(long(body.size()))) + body);
        break;
    case Fault::closeAfterRead:
        break;
    case Fault::raw:
        writeAll(ssl, body);
        break;
    case Fault::rawThenFin:
        writeAll(ssl, body);
        polite = false;
        break;
    case Fault::rawThenHold:
        if (writeAll(ssl, body))
            waitForClientToLeave(fd, ssl, m_listener.stopping());
        break;
    case Fault::lengthUnknown: {
        const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/json; charset=UTF-8\r\n";
        // Without a length or chunks, the close itself marks the end of the body.
        if (asksToClose(request.head)) {
            writeAll(ssl, head + "Connection: close\r\n\r\n" + body);
            polite = false;
            break;
        }
        char size[32];
        // Chunk sizes are hexadecimal: a body of 300 bytes is announced as "12c".
        std::snprintf(size, sizeof size, "%zx\r\n", body.size());
        if (writeAll(ssl, head + "Transfer-Encoding: chunked\r\n\r\n" + size + body + "\r\n0\r\n\r\n"))
            waitForClientToLeave(fd, ssl, m_listener.stopping());
        break;
    }
    case Fault::rawThenReset:
        writeAll(ssl, body);
        // Lets the bytes reach the client before the reset throws away what is unsent.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        [[fallthrough]];
    case Fault::reset: {
        // Lingering switched on with a zero timeout makes close() drop unsent data and send RST
        // instead of FIN. The close_notify is skipped as well, so nothing more is written first.
        const linger hard{1, 0};
        setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        polite = false;
        break;
    }
    case Fault::garbageStatus:
        writeAll(ssl, std::string("GARBAGE\r\n\r\n"));
        break;
    case Fault::cutBody:
        // The default body "{}" is announced as 102 bytes, so the client is still expecting 100
        // when the connection ends.
        writeAll(ssl, headers200(lengthHeader(long(body.size()) + 100)) + body);
        polite = false;
        break;
    case Fault::silentAfterHeaders:
        if (writeAll(ssl, headers200(lengthHeader(long(body.size())))))
            waitForClientToLeave(fd, ssl, m_listener.stopping());
        break;
    case Fault::trickle: {
        if (!writeAll(ssl, headers200(lengthHeader(long(body.size())))))
            break;
        for (const char c : body) {
            // Each byte goes out as a TLS record of its own. A stop is noticed between bytes, so
            // it can take one trickle delay to act.
            if (m_listener.stopping() || !writeAll(ssl, &c, 1))
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(m_trickleMs.load()));
        }
        break;
    }
    case Fault::oversize:
    case Fault::oversizeChunked: {
        const bool chunked = m_fault == Fault::oversizeChunked;
        const long long total = m_oversizeBytes;
        m_bytesWritten = 0;
        if (!writeAll(ssl, headers200(chunked ? std::string("Transfer-Encoding: chunked\r\n")
                                              : lengthHeader(total))))
            break;
        const std::string block(64 * 1024, 'x');
        char sizeLine[32];
        // A block of 65,536 bytes gives the size line "10000".
        std::snprintf(sizeLine, sizeof sizeLine, "%zx\r\n", block.size());
        // Only whole blocks are sent; the default of 64 MiB is exactly 1,024 of them.
        while (!m_listener.stopping() && m_bytesWritten < total) {
            const bool ok = chunked ? writeAll(ssl, sizeLine + block + "\r\n") : writeAll(ssl, block);
            if (!ok)
                break;
            // Counts payload only, without the chunk size lines.
            m_bytesWritten += long(block.size());
        }
        // The closing chunk is sent only after the full amount; a stop or failed write leaves the
        // body unfinished.
        if (chunked && m_bytesWritten >= total)
            writeAll(ssl, std::string("0\r\n\r\n"));
        break;
    }
    case Fault::hugeHeaderLine:
    case Fault::manyHeaderLines: {
        const long long total = m_oversizeBytes;
        m_bytesWritten = 0;
        // Replaces the one-second send timeout, so a client that is slow to take in the headers is
        // not given up on too early.
        timeval patient{10, 0};
        setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &patient, sizeof patient);
        if (!writeAll(ssl, std::string("HTTP/1.1 200 OK\r\nX-Filler: ")))
            break;
        std::string block;
        if (m_fault == Fault::hugeHeaderLine) {
            block.assign(64 * 1024, 'x');
        } else {
            // 1,024 header lines of 62 bytes a block.
            const std::string line = "x\r\nX-Filler-" + std::string(48, 'y') + ": ";
            // Each piece first ends the header line before it with the value "x", then opens the
            // next one. A block therefore always stops where a value is due, and the following
            // block supplies it.
            for (int i = 0; i < 1024; ++i)
                block += line;
        }
        // No blank line is ever sent, so the header section stays open in both cases.
        while (!m_listener.stopping() && m_bytesWritten < total) {
            if (!writeAll(ssl, block))
                break;
            m_bytesWritten += long(block.size());
        }
        break;
    }
    }
    // Has to come before SSL_free, while the session can still write its close_notify. It is
    // called once and does not wait for the client's own.
    if (polite)
        SSL_shutdown(ssl);
    SSL_free(ssl);
    close(fd);
}

} // namespace tavlin::standin
