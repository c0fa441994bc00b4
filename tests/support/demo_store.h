#pragma once

#include "standin_server.h"

#include <mutex>
#include <string>

namespace tavlin::standin {

// The demo office behind `tavlin_standin_server --demo`: an in-memory store and the scripted
// handlers that serve it. Each group of commands registers its handlers in install(); the
// handlers read and change the store under m_mutex (they run on the server's threads).
class DemoStore final
{
public:
    explicit DemoStore(std::string fieldKey);
    DemoStore(const DemoStore &) = delete;
    DemoStore &operator=(const DemoStore &) = delete;

    void install(StandinServer &server);

private:
    void installUpdateServer(StandinServer &server);

    std::string m_fieldKey; // the key the app encrypts fields with, to read and write them
    std::mutex m_mutex;
};

} // namespace tavlin::standin
