// Stand-in of the bridge library cavroferrol for Linux tests and the demo. It exports the
// library's 13 C functions (UTF-16 texts) and does what the real one does around the bridge
// program: a put or get creates a POSIX shared-memory block, fills the request record from
// its arguments, starts corvoferrolapp with the block's name ("ferrolx..."), waits for job
// state 2 and answers with the BridgeResultJson text, which freeResult frees.
//
// Which target programs "run": the ones named in TAVLIN_SIM_PROGRAMS, the same list from
// which the Linux corvoferrolapp builds its simulated desktop (logi_d2, logi_d5, icon2013,
// cmaner_xe4 and their variants such as icon2013_open_order). The bridge program is looked
// for beside this library under the name it is given, or that name without ".exe".
// TAVLIN_STANDIN_JOB_TIMEOUT_MS bounds the wait for job state 2 (default 120000).

#include "startup/call_port_request.h"
#include "ports/call_port_text.h"
#include "sim_programs/sim_programs.h"

#include <nlohmann/json.hpp>

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

// Handed to posix_spawn in runJob, so the bridge program inherits the same list of simulated
// programs that running() reads here.
extern char **environ;

namespace {

using namespace tavlin::bridge;
using Json = nlohmann::ordered_json;

// Failures of the library itself, outside the bridge program's own codes.
constexpr int kBadArguments = 901;
constexpr int kNoSharedMemory = 902;
// Also the answer when the library can't find its own folder or no executable of the given name
// lies in it.
constexpr int kProgramNotStarted = 903;
// Covers both a program that ended before setting job state 2 and one stopped at the time limit.
constexpr int kNoJobAnswer = 904;

// Whole units in the JSON, degrees in the record: 13500000 / 360000 = 37.5, and wirePosition turns
// 37.5 back into 13500000.
constexpr double kCoordinateUnit = 360000.0;

// Carries the answer's result code beside the message. run() catches it and turns it into an
// answer text, so the caller of the C functions gets JSON instead of an exception.
struct LibraryFailure : std::runtime_error
{
    LibraryFailure(int code, const std::string &what) : std::runtime_error(what), code(code) {}
    int code;
};

// Names are compared exactly, without trimming spaces around the commas. With
// "logi_d2,icon2013_open_order", a search for "icon2013" passes over the first name and matches
// the second because '_' follows at index 8; "icon20134" would not match.
bool running(std::string_view program)
{
    const char *list = std::getenv(kSimProgramsVariable);
    if (!list)
        return false;
    std::string_view rest(list);
    while (!rest.empty()) {
        const std::size_t comma = rest.find(',');
        // Without a further comma, `comma` is npos and substr takes all that is left; the step at
        // the loop's end then empties `rest`, which ends the loop.
        const std::string_view name = rest.substr(0, comma);
        // A variant ("icon2013_open_order") is the same program with an order open.
        if (name == program || (name.size() > program.size() && name.substr(0, program.size()) == program
                                && name[program.size()] == '_'))
            return true;
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
    return false;
}

// A null argument counts as an empty text. run() relies on this for a get, whose Job leaves
// setScript null.
std::u16string text16(const char16_t *s)
{
    return s ? std::u16string(s) : std::u16string();
}

// A value of the call JSON through its text form (numbers as their decimal text).
std::u16string textOf(const Json &call, const char *key)
{
    // A missing key and a JSON null both give an empty text, so the optional fields of a call may
    // be left out.
    const auto it = call.find(key);
    if (it == call.end() || it->is_null())
        return {};
    if (it->is_string())
        return fromUtf8(it->get<std::string>());
    // Only whole numbers pass; a fraction, boolean, array or object falls through to the failure
    // below.
    if (it->is_number_integer())
        return fromUtf8(std::to_string(it->get<std::int64_t>()));
    throw LibraryFailure(kBadArguments, std::string("call JSON: ") + key + " is not a text");
}

// Stricter than textOf: a missing key or a number written as a text fails the whole call. payType
// and both coordinates of a place that is given are therefore required. A fraction is cut to its
// whole part.
std::int64_t integerOf(const Json &value, const char *key)
{
    const auto it = value.find(key);
    if (it == value.end() || !it->is_number())
        throw LibraryFailure(kBadArguments, std::string("call JSON: ") + key + " is not a number");
    return it->get<std::int64_t>();
}

// Positions cross as 1/360000 degree; the scripts the app passes take latitude first.
void fillPlace(const Json &call, const char *key, CallPortPlace &place)
{
    // A place left out keeps the zeros that run() put in the record, and getData later leaves such
    // a place out too.
    const auto it = call.find(key);
    if (it == call.end() || it->is_null())
        return;
    if (!it->is_object())
        throw LibraryFailure(kBadArguments, std::string("call JSON: ") + key + " is not a place");
    setFieldText(place.name, textOf(*it, "search"));
    setFieldText(place.address, textOf(*it, "desc"));
    place.coord1 = static_cast<double>(integerOf(*it, "latitude")) / kCoordinateUnit;
    place.coord2 = static_cast<double>(integerOf(*it, "longitude")) / kCoordinateUnit;
}

void fillOrder(const Json &call, CallPortOrder &order)
{
    // The record takes the number without hyphens: "02-123-4567" becomes "021234567".
    std::u16string did = textOf(call, "did");
    std::erase(did, u'-');
    setFieldText(order.did, did);
    setFieldText(order.customerPhone, textOf(call, "cid"));
    setFieldText(order.secondPhone, textOf(call, "cid2"));
    setFieldText(order.fee, textOf(call, "feeSum"));
    setFieldText(order.feeCash, textOf(call, "feeCash"));
    setFieldText(order.feeDeferred, textOf(call, "feePostpaid"));
    setFieldText(order.feeCard, textOf(call, "feeCard"));
    setFieldText(order.feeMileage, textOf(call, "feeMileage"));
    // Kinds 0 to 4 pass unchanged and anything else becomes 0, so a payType of 7 is sent as 0
    // rather than refused.
    const std::int64_t payType = integerOf(call, "payType");
    order.payKind = payType >= 0 && payType <= 4 ? static_cast<std::int32_t>(payType) : 0;
    order.consignment = textOf(call, "taksong") == u"Y" ? 1 : 0;
    setFieldText(order.memo1, textOf(call, "remark"));
    setFieldText(order.memo2, textOf(call, "remark2"));
    fillPlace(call, "start", order.start);
    fillPlace(call, "dest", order.destination);
    fillPlace(call, "via1", order.via1);
    fillPlace(call, "via2", order.via2);
    fillPlace(call, "via3", order.via3);
}

Json wirePosition(const CallPortPlace &place)
{
    // Rounded, not cut: dividing by the unit and multiplying again in doubles can land just below
    // the whole number, and cutting would then lose one unit.
    Json p = Json::object();
    p["latitude"] = std::llround(place.coord1 * kCoordinateUnit);
    p["longitude"] = std::llround(place.coord2 * kCoordinateUnit);
    return p;
}

// "data" of a put: what the checks of the caller compare with the call.
Json putData(const CallPortOrder &order)
{
    // Built from the record as it stands after the job, not from the call JSON, so a comparison
    // sees what the bridge program left there.
    Json data = Json::object();
    data["cid"] = toUtf8(fieldText(order.customerPhone));
    data["feeSum"] = toUtf8(fieldText(order.fee));
    data["start"] = wirePosition(order.start);
    data["dest"] = wirePosition(order.destination);
    return data;
}

// "data" of a get: the order in the layout the call editor reads.
Json getData(const CallPortOrder &order)
{
    auto place = [](const CallPortPlace &p) -> Json {
        // Name and address decide whether there is a place; coordinates alone don't make one. The
        // null tells the loop below to leave the key out.
        if (fieldText(p.name).empty() && fieldText(p.address).empty())
            return nullptr;
        Json out = Json::object();
        out["search"] = toUtf8(fieldText(p.name));
        out["desc"] = toUtf8(fieldText(p.address));
        const Json position = wirePosition(p);
        out["latitude"] = position["latitude"];
        out["longitude"] = position["longitude"];
        return out;
    };
    Json data = Json::object();
    data["branchName"] = toUtf8(fieldText(order.didLabel));
    data["did"] = toUtf8(fieldText(order.did));
    data["cid"] = toUtf8(fieldText(order.customerPhone));
    data["cid2"] = toUtf8(fieldText(order.secondPhone));
    data["feeCard"] = toUtf8(fieldText(order.feeCard));
    data["feeCash"] = toUtf8(fieldText(order.feeCash));
    data["feeMileage"] = toUtf8(fieldText(order.feeMileage));
    data["feePostpaid"] = toUtf8(fieldText(order.feeDeferred));
    data["feeSum"] = toUtf8(fieldText(order.fee));
    // A number, while the fees around it go out as texts; textOf and integerOf expect the same
    // split in a put.
    data["payType"] = order.payKind;
    data["programType"] = order.programType;
    data["remark"] = toUtf8(fieldText(order.memo1));
    data["remark2"] = toUtf8(fieldText(order.memo2));
    data["taksong"] = order.consignment ? "Y" : "N";
    const struct
    {
        const char *key;
        const CallPortPlace &place;
    } places[] = {{"start", order.start}, {"dest", order.destination}, {"via1", order.via1},
                  {"via2", order.via2},   {"via3", order.via3}};
    for (const auto &[key, p] : places) {
        Json value = place(p);
        if (!value.is_null())
            data[key] = std::move(value);
    }
    return data;
}

// One request block, unlinked when the call ends.
class RequestBlock final
{
public:
    // The constructor either leaves a mapped block or throws with nothing left behind, so the
    // other members can use m_request without a check.
    RequestBlock()
    {
        static std::atomic<unsigned> counter{0};
        // The process id keeps processes apart and the atomic counter keeps calls apart, also from
        // several threads: process 4321 makes "ferrolx4321_0", then "ferrolx4321_1". The name is
        // kept without the leading slash that the shared-memory calls here add.
        m_name = "ferrolx" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
        // O_EXCL makes a name that already exists a failure instead of sharing another call's
        // block.
        const int fd = ::shm_open(("/" + m_name).c_str(), O_CREAT | O_EXCL | O_RDWR, 0600);
        if (fd < 0)
            throw LibraryFailure(kNoSharedMemory, "shared memory could not be created");
        // A new shared-memory object has size zero; without this, touching the mapping would raise
        // SIGBUS. The mapping stays valid after the descriptor is closed.
        const bool sized = ::ftruncate(fd, sizeof(CallPortRequest)) == 0;
        void *view = sized ? ::mmap(nullptr, sizeof(CallPortRequest), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0)
                           : MAP_FAILED;
        ::close(fd);
        // The destructor doesn't run when a constructor throws, so the name is unlinked here.
        if (view == MAP_FAILED) {
            ::shm_unlink(("/" + m_name).c_str());
            throw LibraryFailure(kNoSharedMemory, "shared memory could not be mapped");
        }
        m_request = static_cast<CallPortRequest *>(view);
    }
    ~RequestBlock()
    {
        ::munmap(m_request, sizeof(CallPortRequest));
        ::shm_unlink(("/" + m_name).c_str());
    }
    // A copy would unmap and unlink the same block a second time.
    RequestBlock(const RequestBlock &) = delete;
    RequestBlock &operator=(const RequestBlock &) = delete;

    const std::string &name() const { return m_name; }
    CallPortRequest &request() { return *m_request; }
    // Another process changes this field while runJob polls it. The atomic load reads memory
    // afresh at each poll and keeps later reads of the record from moving ahead of it.
    std::int32_t jobState() const
    {
        return std::atomic_ref<std::int32_t>(m_request->jobState).load();
    }

private:
    std::string m_name;
    CallPortRequest *m_request = nullptr;
};

std::filesystem::path ownDirectory()
{
    // The address of a function in this library leads to the library's own file, wherever the
    // application that loaded it lies.
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void *>(&ownDirectory), &info) == 0 || !info.dli_fname)
        throw LibraryFailure(kProgramNotStarted, "the library's own path is unknown");
    return std::filesystem::absolute(info.dli_fname).parent_path();
}

std::filesystem::path bridgeProgram(std::u16string_view fileName)
{
    const std::string name = toUtf8(fileName);
    // Without a slash the name can't lead out of the library's folder.
    if (name.empty() || name.find('/') != std::string::npos)
        throw LibraryFailure(kBadArguments, "bad bridge program name");
    const std::filesystem::path dir = ownDirectory();
    // "corvoferrolapp.exe" is tried as given, then as "corvoferrolapp". A name without ".exe" is
    // simply tried twice.
    for (std::string candidate : {name, name.ends_with(".exe") ? name.substr(0, name.size() - 4) : name}) {
        const std::filesystem::path path = dir / candidate;
        if (::access(path.c_str(), X_OK) == 0)
            return path;
    }
    throw LibraryFailure(kProgramNotStarted, "the bridge program is not beside the library: " + name);
}

std::chrono::milliseconds jobTimeout()
{
    if (const char *value = std::getenv("TAVLIN_STANDIN_JOB_TIMEOUT_MS")) {
        char *end = nullptr;
        const long ms = std::strtol(value, &end, 10);
        // The whole value has to be a positive number: "5000" counts, while "5000ms", "0" and an
        // empty value leave the default.
        if (end != value && *end == '\0' && ms > 0)
            return std::chrono::milliseconds(ms);
    }
    return std::chrono::milliseconds(120000);
}

// Starts the program on the block and waits for job state 2; the program is reaped either way.
void runJob(const std::filesystem::path &program, RequestBlock &block)
{
    // argv takes pointers to writable characters, so path and name are local copies that last
    // until the program is started.
    std::string path = program.string();
    std::string name = block.name();
    char *argv[] = {path.data(), name.data(), nullptr};
    pid_t pid = 0;
    if (::posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ) != 0)
        throw LibraryFailure(kProgramNotStarted, "the bridge program could not be started");

    const auto deadline = std::chrono::steady_clock::now() + jobTimeout();
    // Remembers that the program was already reaped, so that the wait after the loop isn't made
    // for a process id that is no longer ours.
    bool exited = false;
    while (block.jobState() != 2) {
        int status = 0;
        if (!exited && ::waitpid(pid, &status, WNOHANG) == pid)
            exited = true;
        // The state is read again because the program may have set 2 and ended after the loop's
        // own check; without the second read its finished answer would be reported as missing.
        if (exited && block.jobState() != 2)
            throw LibraryFailure(kNoJobAnswer, "the bridge program ended without an answer");
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            throw LibraryFailure(kNoJobAnswer, "the bridge program did not answer in time");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The state can reach 2 while the program is still running. Waiting for its end leaves no
    // zombie, and run() then copies a record the program no longer writes.
    if (!exited)
        ::waitpid(pid, nullptr, 0);
}

char16_t *answerText(const Json &answer)
{
    const std::u16string text = fromUtf8(answer.dump());
    // The caller owns this array, terminator included, and gives it back through freeResult.
    auto *result = new char16_t[text.size() + 1];
    std::memcpy(result, text.c_str(), (text.size() + 1) * sizeof(char16_t));
    return result;
}

// Has the same four keys as a finished job's answer, so the caller reads both in one way; only
// `data` is empty.
Json failure(const LibraryFailure &e)
{
    Json answer = Json::object();
    answer["result"] = e.code;
    answer["errMsg"] = e.what();
    answer["debugData"] = "";
    answer["data"] = Json::object();
    return answer;
}

// The export macros fill this by position, and a get stops after getScript and takes the defaults
// for the rest. Moving a field means changing both macros: several neighbours share a type, so the
// compiler may not notice a swap.
struct Job
{
    ProgramType programType;
    bool write;
    std::int32_t speed;
    const char16_t *program;
    const char16_t *getScript;
    const char16_t *setScript = nullptr;
    const char16_t *callJson = nullptr;
    std::int32_t hasDid = 0;
    std::int32_t regType = 0;
};

// Every put and get ends here: find the program, fill a block, run the job, turn the record into
// JSON. The block lives inside the try, so it is unmapped and unlinked on failures as well.
char16_t *run(const Job &job)
{
    try {
        const std::filesystem::path program = bridgeProgram(text16(job.program));
        RequestBlock block;
        CallPortRequest &r = block.request();
        // What isn't set below has to be zero: a get fills no order, and the job state must not
        // start at 2.
        std::memset(&r, 0, sizeof r);
        r.mode = job.write ? 0 : 1;
        r.hasDid = job.hasDid;
        r.regType = job.regType;
        r.speed = job.speed;
        setFieldText(r.getScript, text16(job.getScript));
        setFieldText(r.setScript, text16(job.setScript));
        if (job.write) {
            // With exceptions turned off, malformed text gives a discarded value, which is not an
            // object; a null or broken call JSON and an array thus end in the same failure.
            const Json call = Json::parse(toUtf8(text16(job.callJson)), nullptr, false);
            if (!call.is_object())
                throw LibraryFailure(kBadArguments, "the call JSON is not an object");
            fillOrder(call, r.order);
        }
        // Set outside the branch because a get needs it too, and fillOrder doesn't touch it.
        r.order.programType = static_cast<std::int32_t>(job.programType);
        runJob(program, block);

        // The bridge program's result code and message are passed on as they are; `data` is filled
        // whatever the code says.
        const CallPortRequest answer = block.request();
        Json out = Json::object();
        out["result"] = answer.resultCode;
        out["errMsg"] = toUtf8(fieldText(answer.resultMessage));
        out["debugData"] = "";
        out["data"] = job.write ? putData(answer.order) : getData(answer.order);
        return answerText(out);
    } catch (const LibraryFailure &e) {
        // This handler has to stand before the general one: LibraryFailure is a std::exception
        // too, and its own code would otherwise become 901.
        return answerText(failure(e));
    } catch (const std::exception &e) {
        return answerText(failure(LibraryFailure(kBadArguments, e.what())));
    }
}

} // namespace

// C linkage keeps the plain names by which a loader looks the functions up; the visibility exports
// them even in a build that hides symbols by default.
#define STANDIN_EXPORT extern "C" __attribute__((visibility("default")))

STANDIN_EXPORT std::int32_t FindLogiD2App() { return running("logi_d2"); }
STANDIN_EXPORT std::int32_t FindLogiD5App() { return running("logi_d5"); }
STANDIN_EXPORT std::int32_t FindIcon2013App() { return running("icon2013"); }
STANDIN_EXPORT std::int32_t FindCManerXE4App() { return running("cmaner_xe4"); }

// `token` only keeps the argument list whole; the job doesn't use it.
#define STANDIN_PUT(name, type)                                                                                \
    STANDIN_EXPORT char16_t *name(std::int32_t speed, const char16_t *program, const char16_t *token,           \
                                  const char16_t *getScript, const char16_t *setScript, const char16_t *callJson, \
                                  std::int32_t hasDid, std::int32_t regType)                                    \
    {                                                                                                          \
        (void)token;                                                                                           \
        return run({type, true, speed, program, getScript, setScript, callJson, hasDid, regType});             \
    }
#define STANDIN_GET(name, type)                                                                                \
    STANDIN_EXPORT char16_t *name(std::int32_t speed, const char16_t *program, const char16_t *token,           \
                                  const char16_t *getScript)                                                   \
    {                                                                                                          \
        (void)token;                                                                                           \
        return run({type, false, speed, program, getScript});                                                  \
    }

// Each exported name is tied here to the program type that run() writes into the record; a wrong
// pair would still compile.
STANDIN_PUT(putLogiD2, ProgramType::LogiD2)
STANDIN_PUT(putLogiD5, ProgramType::LogiD5)
STANDIN_PUT(putIcon2013, ProgramType::Icon2013)
STANDIN_PUT(putCManerXE4, ProgramType::CManerXE4)
STANDIN_GET(getLogiD2, ProgramType::LogiD2)
STANDIN_GET(getLogiD5, ProgramType::LogiD5)
STANDIN_GET(getIcon2013, ProgramType::Icon2013)
STANDIN_GET(getCManerXE4, ProgramType::CManerXE4)

STANDIN_EXPORT void freeResult(char16_t *result)
{
    // Matches the new[] in answerText, so only texts returned by the puts and gets may come here.
    // A null pointer does nothing.
    delete[] result;
}
