// tavlin_standin_server [--demo [--newer-version]] [--port N] --state-dir DIR [--env-file FILE]
// Serves the stand-in on 127.0.0.1 until it gets SIGINT or SIGTERM. The env file holds the
// shell lines that point the app at it; it appears (complete) once the server is listening.
// --newer-version makes the demo's update server name a newer build than this one, so the
// app offers its signed demo installer.
// For trying faults by hand: TAVLIN_DEMO_CLOCK_OFFSET (seconds) sets the demo server's clock
// that far from the PC's; TAVLIN_DEMO_FAULTS plans faults on the first requests of a command,
// e.g. "CALLLISTGET=none,502 DRCALLREG=none,504" (kinds: none refuse 502 504 lose);
// TAVLIN_DEMO_REREGISTER_IN_PLACE=1 registers the board's 재접수 again under the call's own
// number instead of a new one (=keep: keeping its state and registration time);
// TAVLIN_DEMO_DATE sets the replies' Date header apart from the office's clock: seconds from
// it (a proxy of another clock), "none", or "garbled".
#include "demo/demo_reply.h"
#include "demo/demo_store.h"
#include "standin/standin_server.h"
#include "standin/standin_tls.h"

#include <openssl/rand.h>

#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The field-encryption key of this state folder, made on first start: 32 ASCII characters.
std::string loadOrMakeFieldKey(const std::filesystem::path &stateDir)
{
    const auto path = stateDir / "field.key";
    std::ifstream in(path);
    std::string key;
    if (in && std::getline(in, key) && key.size() == 32)
        return key;
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char random[32];
    if (RAND_bytes(random, sizeof random) != 1)
        return {};
    key.clear();
    for (const unsigned char b : random)
        key += alphabet[b % (sizeof alphabet - 1)];
    std::ofstream(path) << key << "\n";
    return key;
}

// "KEY=KIND,KIND KEY=KIND" planned on server; false (with nothing planned) on a bad entry.
bool planFaults(tavlin::standin::StandinServer &server, const std::string &text)
{
    using tavlin::standin::Fault;
    const std::map<std::string, Fault> kinds = {{"none", Fault::none},
                                                {"refuse", Fault::refuse},
                                                {"502", Fault::status502},
                                                {"504", Fault::status504},
                                                {"lose", Fault::lose}};
    std::map<std::string, std::vector<Fault>> planned;
    std::istringstream entries(text);
    for (std::string entry; entries >> entry;) {
        const auto eq = entry.find('=');
        if (eq == std::string::npos || eq == 0)
            return false;
        std::istringstream list(entry.substr(eq + 1));
        for (std::string kind; std::getline(list, kind, ',');) {
            const auto found = kinds.find(kind);
            if (found == kinds.end())
                return false;
            planned[entry.substr(0, eq)].push_back(found->second);
        }
    }
    for (auto &[key, faults] : planned)
        server.planFaults(key, std::move(faults));
    return true;
}

bool writeAtomically(const std::filesystem::path &path, const std::string &text)
{
    const auto tmp = path.string() + ".tmp";
    {
        std::ofstream out(tmp, std::ios::trunc);
        if (!(out << text))
            return false;
    }
    std::error_code ec;
    std::filesystem::rename(tmp, path, ec);
    return !ec;
}

} // namespace

int main(int argc, char **argv)
{
    bool demo = false;
    bool newerVersion = false;
    int port = 0;
    std::filesystem::path stateDir;
    std::filesystem::path envFile;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--demo")
            demo = true;
        else if (arg == "--newer-version")
            newerVersion = true;
        else if (arg == "--state-dir" && hasValue)
            stateDir = argv[++i];
        else if (arg == "--env-file" && hasValue)
            envFile = argv[++i];
        else if (arg == "--port" && hasValue)
            port = std::atoi(argv[++i]);
        else {
            std::cerr << "usage: " << argv[0] << " [--demo [--newer-version]] [--port N] --state-dir DIR [--env-file FILE]\n";
            return 2;
        }
    }
    if (stateDir.empty()) {
        std::cerr << "--state-dir is required\n";
        return 2;
    }

    // Block the stop signals before any thread starts so only sigwait below sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    std::error_code ec;
    std::filesystem::create_directories(stateDir, ec);
    const std::string fieldKey = loadOrMakeFieldKey(stateDir);
    if (fieldKey.empty()) {
        std::cerr << "could not make a field-encryption key\n";
        return 1;
    }

    // Before the demo's calls are made: their times are the office's clock too.
    if (const char *offset = std::getenv("TAVLIN_DEMO_CLOCK_OFFSET"); offset && *offset)
        tavlin::standin::demo::setServerClockOffset(std::chrono::seconds(std::atoll(offset)));
    tavlin::standin::StandinServer server(stateDir);
    // The demo sign-in is a setting of whoever starts the demo (scripts/run), not built in.
    tavlin::standin::DemoCredentials credentials;
    if (const char *id = std::getenv("TAVLIN_DEMO_LOGIN_ID"); id && *id)
        credentials.loginId = id;
    if (const char *pwd = std::getenv("TAVLIN_DEMO_PASSWORD"); pwd && *pwd)
        credentials.password = pwd;
    tavlin::standin::DemoStore store(fieldKey, credentials);
    // The demo's installer, signed by a publisher of this state folder that the app trusts.
    std::string publisherError;
    const auto publisher = tavlin::standin::ensurePublisherFiles(stateDir, "Tavlin demo publisher", &publisherError);
    if (publisher.cert.empty()) {
        std::cerr << publisherError << "\n";
        return 1;
    }
    const std::string installer = "#!/bin/sh\necho 'Tavlin demo installer: nothing to install.'\n";
    store.setUpdate({newerVersion, installer, tavlin::standin::signDetached(publisher.key, installer)});
    if (demo)
        store.install(server);
    if (const char *inPlace = std::getenv("TAVLIN_DEMO_REREGISTER_IN_PLACE"); inPlace) {
        const bool keeps = std::strcmp(inPlace, "keep") == 0;
        store.setReRegistersInPlace(keeps || std::strcmp(inPlace, "1") == 0);
        store.setInPlaceKeepsStateAndTime(keeps);
    }
    if (const char *date = std::getenv("TAVLIN_DEMO_DATE"); date && *date) {
        const std::string kind = date;
        if (kind == "none")
            server.setDateHeader([] { return std::string(); });
        else if (kind == "garbled")
            server.setDateHeader([] { return std::string("Thu, 99 Foo 20x6 25:61:00 GMT"); });
        else
            server.setDateHeader([apart = std::atoll(date)] {
                return tavlin::standin::httpDateText(tavlin::standin::demo::serverTime() + apart);
            });
    }
    if (const char *faults = std::getenv("TAVLIN_DEMO_FAULTS");
        faults && !planFaults(server, faults)) {
        std::cerr
            << "TAVLIN_DEMO_FAULTS: not KEY=KIND[,KIND] entries of none refuse 502 504 lose\n";
        return 2;
    }
    if (!server.start(port)) {
        std::cerr << "stand-in server: " << server.error() << "\n";
        return 1;
    }
    if (!envFile.empty() && !writeAtomically(envFile, server.envText(fieldKey, publisher.cert))) {
        std::cerr << "could not write " << envFile << "\n";
        return 1;
    }
    std::cout << "stand-in server on https://" << server.host() << std::endl;

    int signal = 0;
    sigwait(&stopSignals, &signal);
    server.stop();
    return 0;
}
