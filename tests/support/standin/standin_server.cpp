#include "standin/standin_server.h"

#include "standin/standin_tls.h"

#include "core/screen_base/wall_clock.h"

#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdio>

namespace tavlin::standin {

namespace {

constexpr std::string_view kCommandPath = "/if/branch.mobileif.php";
// Held answers end past the app's own deadlines: 30 s for a command, 120 s for a card
// authorisation (the longest of the other paths).
constexpr std::chrono::seconds kCommandHoldLimit{45};
constexpr std::chrono::seconds kPathHoldLimit{150};

bool endsWith(std::string_view s, std::string_view tail)
{
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

Reply unknownCommand()
{
    return Reply::json(R"({"result":-1,"message":"unknown command"})");
}

// Single-quoted for a POSIX shell.
std::string shellQuoted(const std::string &value)
{
    // The value it's becomes 'it'\''s': the quoting is closed, an escaped quote is added and the
    // quoting is opened again.
    std::string out = "'";
    for (const char c : value)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// A refusal in the shape of the request's kind: a command's negative result or a gateway's
// answer code.
Reply refusalFor(bool command)
{
    return Reply::json(command ? R"({"result":-1,"message":"처리할 수 없습니다."})"
                               : R"({"resCd":"7001","message":"처리 불가","amount":0})");
}


// Closes the loopback connection between `localPort` and `remotePort` without another byte:
// httplib gives a handler no socket, so it is found among the process's open files. The
// server's thread then fails its write and goes back to serving.
void dropConnection(int localPort, int remotePort)
{
    std::error_code error;
    for (const auto &entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        const std::string name = entry.path().filename().string();
        int fd = -1;
        if (std::from_chars(name.data(), name.data() + name.size(), fd).ec != std::errc())
            continue;
        sockaddr_in local{};
        sockaddr_in remote{};
        socklen_t localSize = sizeof local;
        socklen_t remoteSize = sizeof remote;
        if (getsockname(fd, reinterpret_cast<sockaddr *>(&local), &localSize) != 0 || local.sin_family != AF_INET
            || getpeername(fd, reinterpret_cast<sockaddr *>(&remote), &remoteSize) != 0)
            continue;
        // Matching the ports in this order finds the server's end; a client in the same process
        // holds a socket with the two swapped. shutdown ends the connection but leaves the
        // descriptor open for httplib to close.
        if (ntohs(local.sin_port) == localPort && ntohs(remote.sin_port) == remotePort) {
            ::shutdown(fd, SHUT_RDWR);
            return;
        }
    }
}

} // namespace

std::string httpDateText(std::time_t when)
{
    static constexpr const char *kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char *kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm t{};
    gmtime_r(&when, &t);
    char text[40];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT", kDays[t.tm_wday],
                  t.tm_mday, kMonths[t.tm_mon], t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec);
    return text;
}

// Names are compared without regard to case; the first match is returned, or an empty string when
// there is none.
std::string Request::header(const std::string &name) const
{
    const auto lower = [](std::string s) {
        std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
        return s;
    };
    for (const auto &[k, v] : headers) {
        if (lower(k) == lower(name))
            return v;
    }
    return {};
}

StandinServer::StandinServer(std::filesystem::path stateDir) : m_stateDir(std::move(stateDir)) {}

// Destroying a std::thread that is still joinable ends the process, and the serving lambda uses
// this object, so the thread must be joined first.
StandinServer::~StandinServer()
{
    stop();
}

// Each failure leaves its reason in m_error and returns false before the serving thread is
// created, so there is no thread to join then.
bool StandinServer::start(int port)
{
    const TlsFiles tls = ensureTlsFiles(m_stateDir, &m_error);
    if (!m_error.empty())
        return false;
    m_caFile = tls.caCert;
    m_server = std::make_unique<httplib::SSLServer>(tls.serverCert.c_str(), tls.serverKey.c_str());
    if (!m_server->is_valid()) {
        m_error = "the TLS server could not load its certificate";
        return false;
    }
    m_server->set_keep_alive_timeout(1);
    // A write on a connection the server closed itself, or the client left, fails instead of
    // ending the process.
    std::signal(SIGPIPE, SIG_IGN);
    // As web servers do on a connection kept open: a reply written in parts must not wait
    // for the client's delayed acknowledgement of the first part.
    m_server->set_tcp_nodelay(true);
    const auto serve = [this](const httplib::Request &in, httplib::Response &out) {
        Request r;
        r.method = in.method;
        r.target = in.target;
        r.path = in.path;
        if (endsWith(in.path, kCommandPath))
            r.command = in.get_param_value("command");
        r.headers.insert(in.headers.begin(), in.headers.end());
        r.body = in.body;
        for (const auto &[name, file] : in.files)
            r.files.push_back({file.name, file.filename, file.content_type, file.content});
        unsigned releasesSeen = 0;
        {
            // A release that follows the recording of a request frees it even when it comes
            // before the handler has decided to hold.
            std::lock_guard lock(m_mutex);
            m_requests.push_back(r);
            releasesSeen = m_releaseCount;
        }
        const Reply reply = dispatch(r);
        if (reply.hang) {
            std::unique_lock lock(m_mutex);
            const bool command = !r.command.empty() || endsWith(r.path, kCommandPath);
            const auto limit = m_holdLimit.value_or(command ? std::chrono::milliseconds(kCommandHoldLimit)
                                                            : std::chrono::milliseconds(kPathHoldLimit));
            // Counting releases instead of setting a flag lets one release free every answer now
            // held without freeing later ones: a request that saw 3 goes on once the count is 4.
            // The wait gives up the mutex, so others are served meanwhile; false means the limit
            // passed.
            if (!m_heldChanged.wait_for(lock, limit, [&] { return m_stopping || m_releaseCount != releasesSeen; })) {
                lock.unlock();
                dropConnection(in.local_port, in.remote_port);
                return;
            }
        }
        out.status = reply.status;
        for (const auto &[k, v] : reply.headers)
            out.set_header(k, v);
        if (!out.has_header("Date")) {
            std::function<std::time_t()> clock;
            std::function<std::string()> dateHeader;
            {
                std::lock_guard lock(m_mutex);
                clock = m_clock;
                dateHeader = m_dateHeader;
            }
            // A set Date text wins over a set clock, which wins over the app's wall time; an empty
            // text means no Date is set.
            const std::string date = dateHeader ? dateHeader() : httpDateText(clock ? clock() : wallTime());
            if (!date.empty())
                out.set_header("Date", date);
        }
        if (!reply.contentType.empty())
            out.set_header("Content-Type", reply.contentType);
        out.body = reply.body;
    };
    m_server->Get(".*", serve);
    m_server->Post(".*", serve);

    m_port = port == 0 ? m_server->bind_to_any_port("127.0.0.1") : (m_server->bind_to_port("127.0.0.1", port) ? port : -1);
    if (m_port <= 0) {
        m_error = "could not bind 127.0.0.1";
        return false;
    }
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    // stop() is a no-op until the loop runs, so do not hand out a server that could not stop.
    while (!m_server->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

// Held answers are woken before the listener is stopped, because their handlers would otherwise
// sit out the whole hold limit and the join would wait for them. A second call finds no thread
// left to join.
void StandinServer::stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_heldChanged.notify_all();
    if (m_server)
        m_server->stop();
    if (m_thread.joinable())
        m_thread.join();
}

void StandinServer::setDateHeader(std::function<std::string()> date)
{
    std::lock_guard lock(m_mutex);
    m_dateHeader = std::move(date);
}

void StandinServer::setClock(std::function<std::time_t()> clock)
{
    std::lock_guard lock(m_mutex);
    m_clock = std::move(clock);
}

// A second registration under the same name replaces the first; a request already being handled
// keeps the copy it took.
void StandinServer::onCommand(const std::string &name, Handler handler)
{
    std::lock_guard lock(m_mutex);
    m_commands[name] = std::move(handler);
}

void StandinServer::onPath(const std::string &path, Handler handler)
{
    std::lock_guard lock(m_mutex);
    m_paths[path] = std::move(handler);
}

void StandinServer::releaseHeld()
{
    {
        std::lock_guard lock(m_mutex);
        ++m_releaseCount;
    }
    m_heldChanged.notify_all();
}

void StandinServer::setHoldLimit(std::chrono::milliseconds limit)
{
    std::lock_guard lock(m_mutex);
    m_holdLimit = limit;
}

// Replaces whatever was still planned for key instead of adding to it.
void StandinServer::planFaults(const std::string &key, std::vector<Fault> faults)
{
    std::lock_guard lock(m_mutex);
    m_faults[key] = std::move(faults);
}

void StandinServer::clearFaults()
{
    std::lock_guard lock(m_mutex);
    m_faults.clear();
}

void StandinServer::alongsideNext(const std::string &key, std::function<void()> hook)
{
    std::lock_guard lock(m_mutex);
    m_alongside[key] = std::move(hook);
}

void StandinServer::crashAt(const std::string &key, bool acted, std::function<void()> atCrash)
{
    std::lock_guard lock(m_mutex);
    m_crashKey = key;
    m_crashActed = acted;
    m_atCrash = std::move(atCrash);
}

bool StandinServer::crashed() const
{
    std::lock_guard lock(m_mutex);
    return m_crashed;
}

void StandinServer::reopen()
{
    std::lock_guard lock(m_mutex);
    m_crashed = false;
    m_crashKey.clear();
    m_atCrash = {};
}

// Each request uses up one entry, and Fault::none is an entry too: with none, 502 planned, the
// first request is answered, the second gets the 502 and the third finds the list empty.
Fault StandinServer::takeFault(const std::string &key)
{
    std::lock_guard lock(m_mutex);
    auto it = m_faults.find(key);
    if (it == m_faults.end() || it->second.empty())
        return Fault::none;
    const Fault fault = it->second.front();
    it->second.erase(it->second.begin());
    return fault;
}

std::vector<Request> StandinServer::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

void StandinServer::clearRequests()
{
    std::lock_guard lock(m_mutex);
    m_requests.clear();
}

std::string StandinServer::host() const
{
    return "127.0.0.1:" + std::to_string(m_port);
}

std::string StandinServer::serverRoot() const
{
    return host() + "/tavlin";
}

std::filesystem::path StandinServer::caFile() const
{
    return m_caFile;
}

// Needs a successful start() first, which sets the port and the CA file. Values are quoted so that
// spaces or quotes in paths survive the shell.
std::string StandinServer::envText(const std::string &fieldKey,
                                  const std::filesystem::path &publisherCert) const
{
    const std::pair<const char *, std::string> lines[] = {
        {"TAVLIN_SERVER_ROOT", serverRoot()}, {"TAVLIN_GATEWAY_HOST", host()},
        {"TAVLIN_UPDATE_HOST", host()},       {"TAVLIN_ADDRESS_HOST", host()},
        {"TAVLIN_CA_FILE", m_caFile.string()}, {"TAVLIN_FIELD_KEY", fieldKey},
    };
    std::string text;
    for (const auto &[key, value] : lines)
        text += std::string(key) + "=" + shellQuoted(value) + "\n";
    if (!publisherCert.empty())
        text += "TAVLIN_UPDATE_PUBLISHER_CERT=" + shellQuoted(publisherCert.string()) + "\n";
    return text;
}

// Decides a request's fate in a fixed order: take the waiting hook, check for a crash, then spend
// a planned fault. Once crashed, requests get a 502 without using up their faults.
Reply StandinServer::dispatch(const Request &request)
{
    const bool command = !request.command.empty() || endsWith(request.path, kCommandPath);
    std::string key = request.command;
    if (!command) {
        // Gateway paths are planned without the "/api" they are served under.
        key = request.path;
        // Only "/api" is cut and the slash after it stays: /api/card_auth.php is looked up as
        // /card_auth.php. Handlers are still found by the full path.
        if (key.rfind("/api/", 0) == 0)
            key = key.substr(4);
    }
    // Runs once the answer below is made, whichever way it is made.
    struct Alongside
    {
        std::function<void()> hook;
        // A destructor runs on every return path, after the reply is built. The object is declared
        // outside the locked block, so the mutex is already released and the hook can call the
        // server. For a lost or hung reply the hook runs before the hold begins.
        ~Alongside()
        {
            if (hook)
                hook();
        }
    } alongside;
    std::function<void()> atCrash;
    bool acted = false;
    {
        std::lock_guard lock(m_mutex);
        if (const auto it = m_alongside.find(key); it != m_alongside.end()) {
            alongside.hook = std::move(it->second);
            m_alongside.erase(it);
        }
        // The flag is set as the request arrives, so those after it take the branch below while
        // this one goes on. Clearing the key makes the crash happen once.
        if (!m_crashed && !m_crashKey.empty() && key == m_crashKey) {
            m_crashed = true;
            m_crashKey.clear();
            atCrash = std::exchange(m_atCrash, {});
            acted = m_crashActed;
        } else if (m_crashed) {
            return Reply::make(502, "<html><body>502 Bad Gateway</body></html>", "text/html");
        }
    }
    if (atCrash) {
        atCrash();
        if (!acted)
            return Reply::make(502, "<html><body>502 Bad Gateway</body></html>", "text/html");
    }
    switch (takeFault(key)) {
    case Fault::none:
        return handle(request);
    case Fault::refuse:
        return refusalFor(command);
    case Fault::status502:
        return Reply::make(502, "<html><body>502 Bad Gateway</body></html>", "text/html");
    // The handler's work stands while its reply is thrown away, so the client sees a failure for
    // something that was done.
    case Fault::status504: {
        handle(request);
        return Reply::make(504, "<html><body>504 Gateway Time-out</body></html>", "text/html");
    }
    case Fault::lose: {
        // Status and body are kept, so releaseHeld() lets the real answer through late; at the
        // hold limit the connection is closed instead.
        Reply reply = handle(request);
        reply.hang = true;
        return reply;
    }
    }
    return handle(request);
}

// Copies the handler under the lock and calls it afterwards, so a slow handler does not hold up
// other requests. An unknown command still gets status 200, with a negative result in the body; an
// unknown path gets a 404.
Reply StandinServer::handle(const Request &request)
{
    Handler handler;
    {
        std::lock_guard lock(m_mutex);
        if (!request.command.empty() || endsWith(request.path, kCommandPath)) {
            const auto it = m_commands.find(request.command);
            if (it == m_commands.end())
                return unknownCommand();
            handler = it->second;
        } else {
            const auto it = m_paths.find(request.path);
            if (it == m_paths.end())
                return Reply::make(404, "not found", "text/plain");
            handler = it->second;
        }
    }
    return handler(request);
}

} // namespace tavlin::standin
