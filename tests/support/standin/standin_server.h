#pragma once

#include <chrono>
#include <condition_variable>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace httplib {
class SSLServer;
}

namespace tavlin::standin {

// One request as the stand-in received it.
struct Request
{
    std::string method;
    std::string target;  // path and query exactly as sent
    std::string path;
    std::string command; // app-server commands only: the "command" query value
    std::multimap<std::string, std::string> headers;
    std::string body;
    // The file parts of a multipart/form-data request (its body is then empty).
    struct FilePart
    {
        std::string name;
        std::string filename;
        std::string contentType;
        std::string content;
    };
    std::vector<FilePart> files;

    std::string header(const std::string &name) const;
};

struct Reply
{
    int status = 200;
    std::string body;
    std::string contentType = "application/json; charset=UTF-8"; // empty: no Content-Type header
    std::vector<std::pair<std::string, std::string>> headers;
    // Hold the answer until releaseHeld() or stop(); a hold past the server's hold limit ends
    // with the connection closed and no answer.
    bool hang = false;

    static Reply json(std::string body) { return make(200, std::move(body)); }
    static Reply make(int status, std::string body, std::string contentType = "application/json; charset=UTF-8")
    {
        Reply r;
        r.status = status;
        r.body = std::move(body);
        r.contentType = std::move(contentType);
        return r;
    }
};

using Handler = std::function<Reply(const Request &)>;

// The IMF-fixdate form of an HTTP Date, named in English whatever the locale.
std::string httpDateText(std::time_t when);

// What a planned fault does to one request: it is answered, refused before anything is done,
// answered 502 by a proxy before it reached the handler, answered 504 by a proxy after the
// handler acted, or acted on and its answer never sent (held until releaseHeld(), or closed
// without an answer at the hold limit).
enum class Fault { none, refuse, status502, status504, lose };

// Local HTTPS stand-in of the app server, the card-payment gateway, the address service and
// the update server, all on one port of 127.0.0.1:
//   <root path>/if/branch.mobileif.php?command=NAME   app-server commands, by name
//   /api/card_auth.php, /api/card_cancel.php, ...      gateway (onPath)
//   /v2/local/geo/coord2address.json                   address service (onPath)
//   /notice.txt, /dn/tavlin_ver.txt, ...               update server (onPath)
// Handlers run on the server's threads; every request is recorded before it is answered.
class StandinServer final
{
public:
    explicit StandinServer(std::filesystem::path stateDir);
    ~StandinServer();
    StandinServer(const StandinServer &) = delete;
    StandinServer &operator=(const StandinServer &) = delete;

    // Binds 127.0.0.1 (port 0: any free port) and serves on a thread of its own.
    bool start(int port = 0);
    void stop();

    // The clock of every reply's Date header, unless the reply names its own; the app's wall
    // clock until set.
    void setClock(std::function<std::time_t()> clock);
    // The Date header itself, whatever the clock (a proxy or front server of another clock,
    // none at all when empty, or garbled); the clock's again when unset.
    void setDateHeader(std::function<std::string()> date);
    void onCommand(const std::string &name, Handler handler);
    void onPath(const std::string &path, Handler handler);
    void releaseHeld();
    // How long an answer is held before its connection is closed without it: by default longer
    // than the app waits for it (a command 30 s, a card authorisation 120 s), and the server's
    // thread is then free again, so lost answers never use up the server.
    void setHoldLimit(std::chrono::milliseconds limit);
    // The next requests to `key` (a command name, or a path such as "/api/card_auth.php")
    // meet these faults in order; later ones are answered.
    void planFaults(const std::string &key, std::vector<Fault> faults);
    void clearFaults();
    // Another desk's doing while the next request to `key` is out: `hook` runs (on the
    // server's thread) once that request has been acted on or faulted, before its answer
    // leaves.
    void alongsideNext(const std::string &key, std::function<void()> hook);
    // Answers a request as if it had come over the wire from another desk: not recorded, no
    // fault planned for it.
    Reply serve(const Request &request) { return handle(request); }
    // The app ends while its next request to `key` is out: `atCrash` runs (on the server's
    // thread) as it arrives, the request is acted on (`acted`) or never reaches its handler,
    // and from then on nothing the app sends reaches a handler (a 502) until reopen().
    void crashAt(const std::string &key, bool acted, std::function<void()> atCrash);
    bool crashed() const;
    void reopen();

    std::vector<Request> requests() const;
    void clearRequests();

    int port() const { return m_port; }
    std::string host() const;                // "127.0.0.1:PORT"
    std::string serverRoot() const;          // host() + "/tavlin"
    std::filesystem::path caFile() const;
    const std::string &error() const { return m_error; }

    // Shell lines (KEY=VALUE) that point the app at this server (and, when given, at the
    // certificate of the publisher whose installers it serves).
    std::string envText(const std::string &fieldKey,
                        const std::filesystem::path &publisherCert = {}) const;

private:
    Reply dispatch(const Request &request);
    Fault takeFault(const std::string &key);
    Reply handle(const Request &request);

    std::filesystem::path m_stateDir;
    std::filesystem::path m_caFile;
    std::unique_ptr<httplib::SSLServer> m_server;
    std::thread m_thread;
    int m_port = 0;
    std::string m_error;

    mutable std::mutex m_mutex;
    std::condition_variable m_heldChanged;
    std::function<std::time_t()> m_clock;
    std::function<std::string()> m_dateHeader;
    std::map<std::string, Handler> m_commands;
    std::map<std::string, Handler> m_paths;
    std::map<std::string, std::vector<Fault>> m_faults;
    std::map<std::string, std::function<void()>> m_alongside;
    std::string m_crashKey;
    bool m_crashActed = false;
    std::function<void()> m_atCrash;
    bool m_crashed = false;
    std::vector<Request> m_requests;
    unsigned m_releaseCount = 0;
    std::optional<std::chrono::milliseconds> m_holdLimit; // none: by the request's kind
    bool m_stopping = false;
};

} // namespace tavlin::standin
