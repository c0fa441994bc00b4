#pragma once

#include "standin/loopback_listener.h"

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace tavlin::standin {

// A plain HTTP CONNECT proxy on 127.0.0.1 that tunnels every target, whatever its host, to
// its port on 127.0.0.1 (Qt never proxies a loopback address, so tests name another host),
// or refuses every tunnel with 407. One tunnel at a time; it stops
// by itself when destroyed, and every wait in it is bounded.
class ConnectProxy final
{
public:
    ConnectProxy() = default;
    ~ConnectProxy();
    ConnectProxy(const ConnectProxy &) = delete;
    ConnectProxy &operator=(const ConnectProxy &) = delete;

    // Answers every CONNECT with 407 Proxy Authentication Required.
    void setAskForCredentials(bool ask) { m_ask = ask; }

    bool start();
    void stop();

    int port() const { return m_listener.port(); }
    const std::string &error() const { return m_error; }
    // The target of every CONNECT received, as "host:port".
    std::vector<std::string> targets() const;

private:
    void handle(int fd);

    std::string m_error;
    testing::LoopbackListener m_listener;
    std::atomic<bool> m_ask{false};
    mutable std::mutex m_mutex;
    std::vector<std::string> m_targets;
};

} // namespace tavlin::standin
