/*
 * Accepts CONNECT requests on the listener's thread and links each client to the requested port on
 * loopback. handle() reads the head, records the target, then either refuses or opens the upstream
 * socket and relays bytes until an end closes, the time limit passes or stop() is called. The
 * recorded targets are shared with the caller's thread under the mutex.
 */
#include "standin/connect_proxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace tavlin::standin {

namespace {

// Longest any one tunnel is held, whatever the two ends do.
constexpr auto kTunnelLimit = std::chrono::seconds(30);

// send() may take only part of the text, so this resumes at the first unsent byte. MSG_NOSIGNAL
// turns a vanished peer into a false return instead of a signal.
bool sendAll(int fd, const std::string &text)
{
    size_t at = 0;
    while (at < text.size()) {
        const ssize_t n = send(fd, text.data() + at, text.size() - at, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        at += size_t(n);
    }
    return true;
}

// The request head up to its blank line; empty when the client gave up or sent too much.
std::string readHead(int fd)
{
    std::string head;
    char c;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (head.size() < 8192 && std::chrono::steady_clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        // The short wait lets the deadline be checked again even when the client stays silent.
        if (poll(&p, 1, 50) <= 0)
            continue;
        // One byte at a time: what follows the head belongs to the tunnel.
        if (recv(fd, &c, 1, 0) != 1)
            return {};
        head += c;
        if (head.size() >= 4 && head.compare(head.size() - 4, 4, "\r\n\r\n") == 0)
            return head;
    }
    return {};
}

int connectLoopback(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(uint16_t(port));
    if (connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Copies bytes both ways until either end closes.
void relay(int a, int b, const std::atomic<bool> &stopping)
{
    char buffer[16 * 1024];
    const auto deadline = std::chrono::steady_clock::now() + kTunnelLimit;
    while (!stopping && std::chrono::steady_clock::now() < deadline) {
        pollfd p[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
        if (poll(p, 2, 50) <= 0)
            continue;
        for (int i = 0; i < 2; ++i) {
            if (!(p[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            // A hang-up also leads here: recv() hands over what is still queued and then returns
            // 0, which ends the relay.
            const ssize_t n = recv(p[i].fd, buffer, sizeof buffer, 0);
            if (n <= 0 || !sendAll(p[1 - i].fd, std::string(buffer, size_t(n))))
                return;
        }
    }
}

} // namespace

ConnectProxy::~ConnectProxy()
{
    // Joins the thread here because m_mutex and m_targets are declared after m_listener and so are
    // destroyed before it.
    stop();
}

std::vector<std::string> ConnectProxy::targets() const
{
    std::lock_guard lock(m_mutex);
    return m_targets;
}

bool ConnectProxy::start()
{
    std::signal(SIGPIPE, SIG_IGN);
    // The client socket is closed here on every path, so handle() must leave it open.
    return m_listener.start(m_error, [this](int fd) {
        handle(fd);
        close(fd);
    });
}

void ConnectProxy::stop()
{
    m_listener.stop();
}

void ConnectProxy::handle(int fd)
{
    const std::string head = readHead(fd);
    // CONNECT host:port HTTP/1.1
    if (head.rfind("CONNECT ", 0) != 0) {
        sendAll(fd, "HTTP/1.1 405 Method Not Allowed\r\nContent-Length: 0\r\n\r\n");
        return;
    }
    // The 8 skips "CONNECT ". For "CONNECT office.test:443 HTTP/1.1", end is 23 and the target is
    // the 15 characters "office.test:443".
    const size_t end = head.find(' ', 8);
    const std::string target = head.substr(8, end == std::string::npos ? std::string::npos : end - 8);
    {
        std::lock_guard lock(m_mutex);
        m_targets.push_back(target);
    }
    if (m_ask) {
        sendAll(fd, "HTTP/1.1 407 Proxy Authentication Required\r\n"
                    "Proxy-Authenticate: Basic realm=\"office\"\r\nContent-Length: 0\r\n\r\n");
        return;
    }
    // The last colon is taken, so "[::1]:443" still yields 443.
    const size_t colon = target.rfind(':');
    const int upstream = colon != std::string::npos ? connectLoopback(std::atoi(target.c_str() + colon + 1)) : -1;
    if (upstream < 0) {
        sendAll(fd, "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n");
        return;
    }
    if (sendAll(fd, "HTTP/1.1 200 Connection established\r\n\r\n"))
        relay(fd, upstream, m_listener.stopping());
    close(upstream);
}

} // namespace tavlin::standin
