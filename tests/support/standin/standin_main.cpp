// tavlin_standin_server [--demo [--newer-version]] [--port N] --state-dir DIR [--env-file FILE]
// Serves the stand-in on 127.0.0.1 until it gets SIGINT or SIGTERM. The env file holds the
// shell lines that point the app at it; it appears (complete) once the server is listening.
// --newer-version makes the demo's update server name a newer build than this one, so the
// app offers its signed demo installer.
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
#include <sstream>
#include <string>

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
