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

} // namespace tavlin::testing
