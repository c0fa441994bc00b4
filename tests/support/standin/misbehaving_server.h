#pragma once

#include "standin/loopback_listener.h"

#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace tavlin::standin {

// An HTTPS server on 127.0.0.1 that reads each request whole and then misbehaves in one
// chosen way, to see what the app's transport makes of broken exchanges. It uses the
// stand-in's CA (same state folder), handles one connection at a time and stops by itself
// when destroyed; every wait in it is bounded.
class MisbehavingServer final
{
public:
    enum class Fault {
        answer,             // a whole 200 with `body`
        stallHandshake,     // accepts the connection and never starts TLS
        closeAfterRead,     // closes the connection without a byte of answer
        reset,              // resets the connection (RST) without an answer
        garbageStatus,      // sends a line that is no HTTP status line, then closes
        cutBody,            // 200 headers announcing more than `body`, then `body`, then closes
        silentAfterHeaders, // 200 headers, then nothing until the client gives up
        trickle,            // 200 headers, then one byte of `body` per `trickleMs`
        oversize,           // 200 with Content-Length `oversizeBytes`, sent as fast as read
        oversizeChunked,    // the same amount chunked, without a length
        hugeHeaderLine,     // a 200 status line, then one header line of `oversizeBytes`, never ended
        manyHeaderLines,    // a 200 status line, then short header lines adding up to `oversizeBytes`
        raw,                // `body` as the whole answer, status line and all, then a close
        rawThenFin,         // the same, then a bare TCP close without TLS close_notify
        rawThenReset,       // the same, then a reset (RST)
        rawThenHold,        // `body` as the whole answer, then the connection kept open for another request
        // `body` as a 200 from a script whose length is not known beforehand: chunked on a
        // connection kept open, but to the close when the request asks to close, then a bare
        // TCP close (as a server that skips close_notify ends it, and as any close looks to a
        // TLS layer that does not report close_notify).
        lengthUnknown,
    };

    struct Received
    {
        std::string method;
        std::string target;
        std::string head; // the request line and header fields, as sent
        std::string body;
    };

    explicit MisbehavingServer(std::filesystem::path stateDir);
    ~MisbehavingServer();
    MisbehavingServer(const MisbehavingServer &) = delete;
    MisbehavingServer &operator=(const MisbehavingServer &) = delete;

    // Set before the request arrives.
    void setFault(Fault fault) { m_fault = fault; }
    void setBody(std::string body);
    void setTrickleMs(int ms) { m_trickleMs = ms; }
    void setOversizeBytes(long long bytes) { m_oversizeBytes = bytes; }
    // Shows the certificate whose alternative names leave 127.0.0.1 out.
    void setMisnamedCertificate(bool on) { m_misnamed = on; }

    bool start();
    void stop();

    std::string host() const { return "127.0.0.1:" + std::to_string(m_listener.port()); }
    const std::string &error() const { return m_error; }
    std::vector<Received> received() const;
    // Body (or header) bytes the last oversize answer got onto the wire before the client
    // stopped it.
    long long bytesWritten() const { return m_bytesWritten; }
    // Connections dealt with to the end.
    int connectionsDone() const { return m_connectionsDone; }

private:
    void handle(int fd);

    std::filesystem::path m_stateDir;
    void *m_ctx = nullptr; // SSL_CTX
    std::string m_error;
    testing::LoopbackListener m_listener;
    std::atomic<Fault> m_fault{Fault::answer};
    std::atomic<bool> m_misnamed{false};
    std::string m_misnamedCert;
    std::atomic<int> m_trickleMs{200};
    std::atomic<long long> m_oversizeBytes{64LL * 1024 * 1024};
    std::atomic<long long> m_bytesWritten{0};
    std::atomic<int> m_connectionsDone{0};

    mutable std::mutex m_mutex;
    std::string m_body = "{}";
    std::vector<Received> m_received;
};

} // namespace tavlin::standin
