#pragma once
// What the raw TCP test servers share: a listening socket on 127.0.0.1 at a port the system
// picks, and an accept loop that sees a stop within 50 ms.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <thread>

namespace tavlin::testing {

// The listening socket, with its port in `port`; -1, with `error` said, when it cannot listen.
inline int listenOnLoopback(int &port, std::string &error)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || listen(fd, 8) != 0
        || getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len) != 0) {
        error = std::string("could not listen: ") + std::strerror(errno);
        if (fd >= 0)
            close(fd);
        return -1;
    }
    port = ntohs(addr.sin_port);
    return fd;
}

// Hands each connection to `handle`, one at a time, until `stopping`.
template <class Handle>
void acceptUntilStopped(int listenFd, const std::atomic<bool> &stopping, Handle handle)
{
    while (!stopping) {
        pollfd p{listenFd, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0)
            continue;
        const int fd = accept(listenFd, nullptr, nullptr);
        if (fd >= 0)
            handle(fd);
    }
}

// A listening socket on 127.0.0.1 served by a thread of its own, one connection at a time,
// until stop(). Its owner stops it before the members its handler uses go.
class LoopbackListener
{
public:
    LoopbackListener() = default;
    LoopbackListener(const LoopbackListener &) = delete;
    LoopbackListener &operator=(const LoopbackListener &) = delete;
    ~LoopbackListener() { stop(); }

    // Listens and hands each connection to `handle` on the thread; false, with `error` said,
    // when it cannot listen.
    template <class Handle> bool start(std::string &error, Handle handle)
    {
        m_fd = listenOnLoopback(m_port, error);
        if (m_fd < 0)
            return false;
        m_thread = std::thread([this, handle] { acceptUntilStopped(m_fd, m_stopping, handle); });
        return true;
    }
    void stop()
    {
        m_stopping = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_fd >= 0)
            close(m_fd);
        m_fd = -1;
    }

    int port() const { return m_port; }
    // True from stop() on: a handler that waits or streams ends early.
    const std::atomic<bool> &stopping() const { return m_stopping; }

private:
    int m_fd = -1;
    int m_port = 0;
    std::thread m_thread;
    std::atomic<bool> m_stopping{false};
};

} // namespace tavlin::testing
