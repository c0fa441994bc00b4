// Runs corvoferrolapp.exe the way the bridge library does (a named mapping holding one request,
// the mapping's name as the whole command line) and checks the answer, against nothing or
// against a fake target made of real windows (fake_logi_d2.exe, fake_cmaner_xe4.exe).
//
// win32_bridge_cases startup
// win32_bridge_cases logi_d2 --golden <the simulated desktop's golden Logi D2 write log>  (required)
// win32_bridge_cases cmaner_xe4 --golden <the golden Callmaner XE4 write log>  (required)
// and, from wine_errors.sh: --wine-errors <the file that holds Wine's own complaints>
//
// Prints "harness started: <group>" first, then per case "begin <case>" and, once it ended,
// one "ok <case> (<seconds>)" or "FAIL <case>: <what>" line, each saying when Wine made it
// run again, and exits 1 when any failed or none ran.

#include "case_tally.h"
#include "golden_format.h"
#include "ports/call_port_text.h"
#include "sample_order.h"
#include "startup/call_port_request.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace tavlin::bridge;
using tavlin::win32_cases::CaseTally;

CaseTally g_tally;

// The harness's own waits. Each bounds something that ends or comes within seconds when all
// is well, so it is no pause: it costs nothing when a case passes, and a case that fails
// still fails, only later. They are set for a heavily loaded machine (load 30 and more, where
// a Wine program may take tens of seconds to start or end). The bridge's own timings (its
// speed table and send time-out) ship with it and stay as the cases ask for them.
constexpr DWORD kJobEndsMs = 180000;      // a bridge job to its end: the longest, 21 s of pauses, took 56 s at load 40
constexpr DWORD kProgramComesUpMs = 90000; // a fake's windows up and drawn
constexpr DWORD kProgramEndsMs = 60000;    // a program ends once asked, or once terminated
constexpr DWORD kDialogShowsMs = 60000;    // the empty dialog of a bridge that refused its command line
constexpr DWORD kAnswerMs = 30000;         // a message the harness sends a fake itself

std::string utf8(std::u16string_view text)
{
    return toUtf8(text);
}

std::string utf8(const std::wstring &text)
{
    return toUtf8(std::u16string(text.begin(), text.end()));
}

// The lines of a UTF-8 text file; none when it cannot be read.
std::vector<std::string> readLines(const std::wstring &path)
{
    std::vector<std::string> lines;
    FILE *in = _wfopen(path.c_str(), L"rb");
    if (!in)
        return lines;
    std::string line;
    for (int c; (c = std::fgetc(in)) != EOF;) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else if (c != '\r') {
            line.push_back(static_cast<char>(c));
        }
    }
    if (!line.empty())
        lines.push_back(line);
    std::fclose(in);
    return lines;
}

std::wstring directoryOfThisProgram()
{
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring p = path;
    return p.substr(0, p.find_last_of(L"\\/") + 1);
}

// One case's checks; the case fails with every failed check listed.
class Checks {
public:
    explicit Checks(std::string name)
        : m_name(std::move(name))
    {
        std::printf("%s\n", CaseTally::begin(m_name).c_str());
        std::fflush(stdout);
    }
    ~Checks()
    {
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - m_begin;
        for (const std::string &line : g_tally.report({m_name, m_failed, took.count(), m_runAgain}))
            std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    }
    void expect(bool condition, const std::string &what)
    {
        if (!condition)
            m_failed.push_back(what);
    }
    template <class T>
    void equal(const T &got, const T &wanted, const std::string &what)
    {
        if (!(got == wanted)) {
            std::ostringstream s;
            s << what << ": got " << got << ", wanted " << wanted;
            m_failed.push_back(s.str());
        }
    }
    bool failing() const { return !m_failed.empty(); }
    void runAgain() { m_runAgain = true; }
    void text(std::u16string_view got, std::u16string_view wanted, const std::string &what)
    {
        if (got != wanted)
            m_failed.push_back(what + ": got \"" + utf8(got) + "\", wanted \"" + utf8(wanted) + "\"");
    }

private:
    std::string m_name;
    std::vector<std::string> m_failed;
    bool m_runAgain = false;
    std::chrono::steady_clock::time_point m_begin = std::chrono::steady_clock::now();
};

// Wine's own complaints ("wine client error:<thread>: partial write <bytes>" when it ends a
// thread whose request reached the wineserver only in part): Wine writes them to the Unix
// standard error, which every program of the group inherits and wine_errors.sh keeps in a
// file. Without the file (a run by hand) nothing is known of them.
class WineErrors {
public:
    void setPath(std::wstring path) { m_path = std::move(path); }
    // The lines written since the last look.
    std::vector<std::string> fresh()
    {
        std::vector<std::string> lines;
        FILE *in = m_path.empty() ? nullptr : _wfopen(m_path.c_str(), L"rb");
        if (!in)
            return lines;
        if (_fseeki64(in, m_seen, SEEK_SET) == 0) {
            std::string text;
            char buffer[4096];
            for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;)
                text.append(buffer, n);
            // A line still being written is taken at the next look.
            const std::size_t end = text.rfind('\n');
            if (end != std::string::npos) {
                m_seen += static_cast<long long>(end + 1);
                std::istringstream whole(text.substr(0, end));
                for (std::string line; std::getline(whole, line);)
                    lines.push_back(line);
            }
        }
        std::fclose(in);
        return lines;
    }

private:
    std::wstring m_path;
    long long m_seen = 0;
};
WineErrors g_wineErrors;

// Prints Wine's complaints since the last look; true when one was a partial write.
bool showWineErrors()
{
    bool partialWrite = false;
    for (const std::string &line : g_wineErrors.fresh()) {
        std::printf("   wine: %s\n", line.c_str());
        partialWrite = partialWrite || tavlin::win32_cases::wineCutRequestShort(line);
    }
    std::fflush(stdout);
    return partialWrite;
}

// A named mapping of one request record, as the bridge library creates it.
class RequestBlock {
public:
    // A block shorter than the record (a wrong library) is reached through jobState() only.
    explicit RequestBlock(DWORD size = sizeof(CallPortRequest))
    {
        static int serial = 0;
        m_name = L"ferrolx_wine_" + std::to_wstring(GetCurrentProcessId()) + L"_" + std::to_wstring(++serial);
        m_mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, size, m_name.c_str());
        if (m_mapping)
            m_view = static_cast<CallPortRequest *>(MapViewOfFile(m_mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0));
        if (!m_view) {
            std::printf("cannot create the mapping %s\n", utf8(m_name).c_str());
            std::exit(2);
        }
        std::memset(m_view, 0, size);
    }
    ~RequestBlock()
    {
        UnmapViewOfFile(m_view);
        CloseHandle(m_mapping);
    }
    RequestBlock(const RequestBlock &) = delete;
    RequestBlock &operator=(const RequestBlock &) = delete;

    const std::wstring &name() const { return m_name; }
    CallPortRequest &request() { return *m_view; }
    std::int32_t &jobState() { return m_view->jobState; }

private:
    std::wstring m_name;
    HANDLE m_mapping = nullptr;
    CallPortRequest *m_view = nullptr;
};

struct BridgeRun {
    bool ended = false;         // ended by itself within the wait
    bool dialogShown = false;   // (not ended) its empty dialog is on screen
    std::string out;            // what it wrote to standard output
    long long elapsedMs = 0;
};

// Waits for one of the handles while answering what is sent to our window: the programs
// under test send to it (activation when their windows close) and would hang on a deaf one.
// The index of the handle that was signalled, or -1 after the time.
int waitAnswering(std::initializer_list<HANDLE> handles, DWORD ms)
{
    const std::vector<HANDLE> list(handles);
    const ULONGLONG until = GetTickCount64() + ms;
    for (;;) {
        const ULONGLONG now = GetTickCount64();
        if (now >= until)
            return -1;
        const DWORD r = MsgWaitForMultipleObjects(static_cast<DWORD>(list.size()), list.data(), FALSE,
                                                  static_cast<DWORD>(until - now), QS_ALLINPUT);
        if (r < WAIT_OBJECT_0 + list.size())
            return static_cast<int>(r - WAIT_OBJECT_0);
        if (r != WAIT_OBJECT_0 + list.size())
            return -1;
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
    }
}

BOOL CALLBACK findEmptyDialog(HWND w, LPARAM param)
{
    auto *p = reinterpret_cast<std::pair<DWORD, bool> *>(param);
    DWORD process = 0;
    GetWindowThreadProcessId(w, &process);
    wchar_t cls[64] = {};
    GetClassNameW(w, cls, 64);
    if (process == p->first && std::wstring(cls) == L"#32770" && GetWindowTextLengthW(w) == 0 && IsWindowVisible(w))
        p->second = true;
    return TRUE;
}

// What a program that has ended wrote to a pipe: what the pipe holds, without waiting for
// the pipe's end. That end may never come: a program the writer started keeps the write end
// as long as it runs. Under Wine the desktop process is started by the first program of a
// prefix that needs a desktop and takes that program's standard handles: when that program
// was the bridge, its output pipe stays open as long as the prefix.
std::string whatEndedProgramWrote(HANDLE pipe)
{
    std::string out;
    for (DWORD available = 0; PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr) && available > 0;) {
        char buffer[512];
        DWORD n = 0;
        if (!ReadFile(pipe, buffer, std::min<DWORD>(available, sizeof buffer), &n, nullptr) || n == 0)
            break;
        out.append(buffer, n);
    }
    return out;
}

// Starts `program` (a program of this folder) with exactly `commandLine` (no program path in
// it), its output to a pipe, and waits up to `waitMs` for it to end; a program still running
// then is looked at (for up to `dialogWaitMs` more until its empty dialog shows: a loaded
// machine may take seconds to draw it) and ended.
BridgeRun runProgram(const wchar_t *program, const std::wstring &commandLine, DWORD waitMs, DWORD dialogWaitMs,
                     DWORD creationFlags = 0)
{
    const std::wstring path = directoryOfThisProgram() + program;
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE readOut = nullptr;
    HANDLE writeOut = nullptr;
    CreatePipe(&readOut, &writeOut, &inherit, 1 << 16);
    SetHandleInformation(readOut, HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = writeOut;
    si.hStdError = writeOut;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION pi{};
    std::wstring line = commandLine;
    const auto begin = std::chrono::steady_clock::now();
    BridgeRun run;
    // Wine on a loaded machine now and then refuses a start with an internal error (1359):
    // that is the host's, not the bridge's; a few more tries tell the two apart.
    bool started = false;
    for (int attempt = 0; attempt < 3 && !started; ++attempt) {
        if (attempt > 0)
            Sleep(1000);
        line = commandLine;
        started = CreateProcessW(path.c_str(), line.data(), nullptr, nullptr, TRUE, creationFlags, nullptr, nullptr, &si,
                                 &pi);
        if (!started)
            std::printf("cannot start %s: %lu\n", utf8(path).c_str(), GetLastError());
    }
    if (!started)
        std::exit(2);
    CloseHandle(writeOut);
    run.ended = waitAnswering({pi.hProcess}, waitMs) == 0;
    run.elapsedMs = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin).count();
    const ULONGLONG lookUntil = GetTickCount64() + dialogWaitMs;
    while (!run.ended) {
        std::pair<DWORD, bool> search{pi.dwProcessId, false};
        EnumWindows(findEmptyDialog, reinterpret_cast<LPARAM>(&search));
        run.dialogShown = search.second;
        if (run.dialogShown || GetTickCount64() >= lookUntil)
            break;
        run.ended = waitAnswering({pi.hProcess}, 100) == 0;
    }
    if (!run.ended) {
        TerminateProcess(pi.hProcess, 1);
        waitAnswering({pi.hProcess}, kProgramEndsMs);
    }
    run.out = whatEndedProgramWrote(readOut);
    CloseHandle(readOut);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return run;
}

// The bridge program, as the bridge library starts it.
BridgeRun runBridge(const std::wstring &commandLine, DWORD waitMs = kJobEndsMs, DWORD dialogWaitMs = 0)
{
    return runProgram(L"corvoferrolapp.exe", commandLine, waitMs, dialogWaitMs);
}

std::string ms(long long value)
{
    return std::to_string(value) + " ms";
}

// ---- start-up ------------------------------------------------------------------------------

void startupCases()
{
    {
        Checks c("blank-padded name, program type naming no port");
        RequestBlock block;
        CallPortRequest &r = block.request();
        r.mode = 1;
        r.order.programType = 9;
        setFieldText(r.resultMessage, u"untouched");
        const BridgeRun run = runBridge(L"  " + block.name() + L" ");
        c.expect(run.ended, "the program did not end");
        c.equal(r.jobState, 2, "job state");
        c.equal(r.resultCode, 2, "result code");
        c.text(fieldText(r.resultMessage), u"untouched", "message");
    }
    for (int type : {0, 5}) {
        Checks c("write with program type " + std::to_string(type));
        RequestBlock block;
        CallPortRequest &r = block.request();
        r.order.programType = type;
        std::memset(r.order.reserved, 0xA5, sizeof r.order.reserved);
        runBridge(block.name());
        c.equal(r.jobState, 2, "job state");
        c.equal(r.resultCode, 2, "result code");
        c.expect(std::all_of(std::begin(r.order.reserved), std::end(r.order.reserved),
                             [](std::uint8_t b) { return b == 0xA5; }),
                 "reserved bytes changed");
    }
    const char *names[] = {"", "Logi D2", "Logi D5", "Callmaner XE4", "Icon 2013"};
    for (int mode : {0, 1}) {
        for (int type = 1; type <= 4; ++type) {
            Checks c(std::string(mode ? "read" : "write") + " with " + names[type] + " not running");
            RequestBlock block;
            CallPortRequest &r = block.request();
            r.mode = mode;
            r.speed = 3;
            r.order.programType = type;
            setFieldText(r.order.fee, u"25000");
            const BridgeRun run = runBridge(block.name());
            c.equal(r.jobState, 2, "job state");
            c.equal(r.resultCode, 4, "result code");
            // Ten looks for the main window, 100 ms apart.
            c.expect(run.elapsedMs >= 900, "answered after " + ms(run.elapsedMs) + ", before the tenth look");
            std::printf("   (%s: answered after %s)\n", names[type], ms(run.elapsedMs).c_str());
        }
    }
    {
        Checks c("amount that is not digits ends the job with code 3");
        RequestBlock block;
        CallPortRequest &r = block.request();
        r.order.programType = 1;
        setFieldText(r.order.fee, u"12a");
        setFieldText(r.resultMessage, u"left by the library");
        runBridge(block.name());
        c.equal(r.jobState, 2, "job state");
        c.equal(r.resultCode, 3, "result code");
        const std::u16string message = fieldText(r.resultMessage);
        c.expect(!message.empty() && message != u"left by the library", "no exception text: " + utf8(message));
    }
    {
        Checks c("block that does not exist");
        const BridgeRun run = runBridge(L"ferrolx_no_block_here_" + std::to_wstring(GetCurrentProcessId()));
        c.expect(run.ended, "the program did not end");
        // Binary standard output: the line ends in LF alone, as on Linux (no CR).
        c.equal(run.out, std::string("공유 메모리를 열수 없습니다\n"), "standard output");
    }
    {
        // Four whole pages, one page short of the record: the section's size tells it apart
        // (a block that ends inside the last page cannot be, and is harmless).
        Checks c("block of 16,384 bytes is refused");
        RequestBlock block(16384);
        block.jobState() = 5;
        const BridgeRun run = runBridge(block.name());
        c.expect(run.ended, "the program did not end");
        c.equal(run.out, std::string("공유 메모리를 매핑할 수 없습니다\n"), "standard output");
        c.equal(block.jobState(), 5, "job state");
    }
    const std::wstring program = directoryOfThisProgram() + L"corvoferrolapp.exe";
    struct Refused {
        const char *name;
        std::function<std::wstring(const std::wstring &)> line;
    };
    const Refused refused[] = {
        {"command line beginning with the program's path",
         [&](const std::wstring &name) { return L"\"" + program + L"\" " + name; }},
        {"prefix in capitals", [](const std::wstring &name) { return L"FERROLX" + name.substr(7); }},
        {"empty command line", [](const std::wstring &) { return std::wstring(); }},
    };
    for (const Refused &k : refused) {
        Checks c(std::string(k.name) + " is refused");
        RequestBlock block;
        CallPortRequest &r = block.request();
        r.jobState = 5;
        r.order.programType = 9;
        const BridgeRun run = runBridge(k.line(block.name()), 1500, kDialogShowsMs);
        c.expect(!run.ended, "the program ended instead of keeping its dialog open");
        c.expect(run.dialogShown, "no empty dialog on screen");
        c.equal(r.jobState, 5, "job state");
    }
    {
        // The harness's own reading of a program's output (whatEndedProgramWrote), played by
        // this program: one run of it starts another that keeps its output, and ends.
        Checks c("output of an ended program is read while a program it started keeps the pipe");
        const BridgeRun run = runProgram(L"win32_bridge_cases.exe", L"win32_bridge_cases.exe leave-output-held",
                                         kJobEndsMs, 0, DETACHED_PROCESS);
        c.expect(run.ended, "the program did not end");
        unsigned long holder = 0;
        c.expect(std::sscanf(run.out.c_str(), "holder %lu", &holder) == 1, "output: \"" + run.out + "\"");
        HANDLE held = holder ? OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, holder) : nullptr;
        c.expect(held && WaitForSingleObject(held, 0) == WAIT_TIMEOUT,
                 "the output was read only once the program keeping the pipe had ended");
        if (held) {
            TerminateProcess(held, 1);
            WaitForSingleObject(held, kProgramEndsMs);
            CloseHandle(held);
        }
    }
}

// ---- fake targets --------------------------------------------------------------------------

// A fake target program (tests/win32/fake_*.cpp): its program and its main window's class.
struct FakeKind {
    const wchar_t *program; // without ".exe"
    const wchar_t *mainClass;
    const char *name;
    const wchar_t *kindOption = L""; // which of the program's targets
};
const FakeKind kFakeLogiD2{L"fake_logi", L"SmartD2-", "Logi D2"};
const FakeKind kFakeLogiD5{L"fake_logi", L"D5-", "Logi D5", L"--d5"};
const FakeKind kFakeCmanerXE4{L"fake_cmaner_xe4", L"Tfrm_Main", "Callmaner XE4"};
const FakeKind kFakeIcon2013{L"fake_icon2013", L"I_Driver by IconSoft.CO.,LTD", "Icon 2013"};

// A fake target running in its own process, and its log once it has ended.
class FakeProgram {
public:
    FakeProgram(const FakeKind &kind, const std::vector<std::wstring> &options)
        : m_kind(kind)
    {
        static int serial = 0;
        const std::wstring id = std::to_wstring(GetCurrentProcessId()) + L"_" + std::to_wstring(++serial);
        wchar_t temp[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, temp);
        m_logPath = std::wstring(temp) + kind.program + L"_" + id + L".log";
        const std::wstring readyName = std::wstring(kind.program) + L"_ready_" + id;
        HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, readyName.c_str());
        std::wstring line = std::wstring(kind.program) + L".exe --log \"" + m_logPath + L"\" --ready " + readyName + L" "
            + kind.kindOption;
        for (const std::wstring &o : options)
            line += L" " + o;
        const std::wstring program = directoryOfThisProgram() + kind.program + L".exe";
        STARTUPINFOW si{};
        si.cb = sizeof si;
        if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &m_process)) {
            std::printf("cannot start the fake %s: %lu\n", kind.name, GetLastError());
            std::exit(2);
        }
        if (waitAnswering({ready, m_process.hProcess}, kProgramComesUpMs) != 0) {
            std::printf("the fake %s did not come up\n", kind.name);
            std::exit(2);
        }
        CloseHandle(ready);
        // Ready is signalled before the fake's first look at its queue: let it draw what it
        // built first, so the bridge's first message is not queued behind that on a loaded
        // machine (the bridge gives a message its send time-out, then fails the job). A fake
        // busy past the wait is left to the case.
        const ULONGLONG until = GetTickCount64() + kProgramComesUpMs;
        while (WaitForInputIdle(m_process.hProcess, 0) == WAIT_TIMEOUT && GetTickCount64() < until)
            waitAnswering({m_process.hProcess}, 50);
    }
    ~FakeProgram()
    {
        if (m_process.hProcess) {
            TerminateProcess(m_process.hProcess, 1);
            waitAnswering({m_process.hProcess}, kProgramEndsMs);
            CloseHandle(m_process.hThread);
            CloseHandle(m_process.hProcess);
        }
        DeleteFileW(m_logPath.c_str());
    }
    FakeProgram(const FakeProgram &) = delete;
    FakeProgram &operator=(const FakeProgram &) = delete;

    // A top-level window of the fake of that class (and title, when given); null when none.
    HWND topLevel(const wchar_t *cls, const wchar_t *title = nullptr) const
    {
        struct Search {
            DWORD process;
            const wchar_t *cls;
            const wchar_t *title;
            HWND found;
        } search{m_process.dwProcessId, cls, title, nullptr};
        EnumWindows(
            [](HWND w, LPARAM param) {
                auto *s = reinterpret_cast<Search *>(param);
                DWORD process = 0;
                GetWindowThreadProcessId(w, &process);
                wchar_t cls[64] = {};
                GetClassNameW(w, cls, 64);
                wchar_t title[64] = {};
                GetWindowTextW(w, title, 64);
                if (process == s->process && std::wstring(cls) == s->cls && (!s->title || std::wstring(title) == s->title))
                    s->found = w;
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&search));
        return search.found;
    }

    // Ends the fake (it then logs what is still open) and returns its log; `ended` says
    // whether it ended when asked.
    std::vector<std::string> finish(bool &ended)
    {
        if (const HWND main = topLevel(m_kind.mainClass))
            PostMessageW(main, WM_CLOSE, 0, 0);
        ended = waitAnswering({m_process.hProcess}, kProgramEndsMs) == 0;
        return readLines(m_logPath);
    }

private:
    const FakeKind &m_kind;
    std::wstring m_logPath;
    PROCESS_INFORMATION m_process{};
};

// A window of our own in front, so that the bridge has to bring Logi to the front itself.
HWND g_front = nullptr;
void takeForeground()
{
    if (!g_front) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"WineCasesFront";
        RegisterClassW(&wc);
        g_front = CreateWindowExW(0, wc.lpszClassName, L"cases", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 900, 0, 200, 100,
                                  nullptr, nullptr, wc.hInstance, nullptr);
    }
    SetForegroundWindow(g_front);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&msg);
}

// The speed of every request to a fake: slow, whose waits for what a target shows (a window
// 5 s, a box or an echo 2 s) are the longest the bridge ships. A fake on a loaded machine has
// taken more than the fast speed's second to show its close question. The bridge's road, and
// so every message it sends, is the same at every speed; the golden logs' speed is the
// normal one, and the comparison leaves out reads, whose number follows the target's pace.
constexpr std::int32_t kCaseSpeed = 1;

// The write of a port's golden write log (tests/bridge_program/write_golden_test.cpp).
std::unique_ptr<CallPortRequest> goldenWrite(ProgramType program, std::u16string_view getScript,
                                             std::u16string_view setScript)
{
    auto r = std::make_unique<CallPortRequest>();
    std::memset(r.get(), 0, sizeof *r);
    r->hasDid = 1;
    r->regType = 2;
    r->speed = kCaseSpeed;
    setFieldText(r->getScript, getScript);
    setFieldText(r->setScript, setScript);
    r->order = *test::goldenOrder(program);
    return r;
}

// A read of the order window open in the program.
std::unique_ptr<CallPortRequest> readRequest(ProgramType program, std::u16string_view getScript = u"")
{
    auto r = std::make_unique<CallPortRequest>();
    std::memset(r.get(), 0, sizeof *r);
    r->mode = 1;
    r->speed = kCaseSpeed;
    r->order.programType = static_cast<std::int32_t>(program);
    setFieldText(r->getScript, getScript);
    return r;
}

struct Position {
    const CallPortPlace *place;
    double lat;
    double lng;
};

// The places hold the positions the fake's map pages gave.
void expectPositions(Checks &c, std::initializer_list<Position> positions)
{
    for (const Position &p : positions)
        c.expect(std::abs(p.place->coord1 - p.lat) < 1e-9 && std::abs(p.place->coord2 - p.lng) < 1e-9,
                 "position " + std::to_string(p.place->coord1) + ", " + std::to_string(p.place->coord2) + " of "
                     + utf8(fieldText(p.place->name)));
}

// ---- Logi D2 -------------------------------------------------------------------------------

std::unique_ptr<CallPortRequest> logiWrite()
{
    return goldenWrite(ProgramType::LogiD2, u"", test::kLogiSetScript);
}

struct FakeRun {
    std::vector<std::string> log;
    BridgeRun run;
};

// The fake's EM_GETLINE answers (fake_target.cpp): what the asker's buffer held, what was
// copied, and what Wine sent back.
struct LineAnswer {
    long asked = 0;
    long copied = 0;
    long bytesBack = 0;
    std::string target;
};

std::vector<LineAnswer> lineAnswers(const std::vector<std::string> &log)
{
    static const std::string kPrefix = "event EM_GETLINE answer: ";
    std::vector<LineAnswer> answers;
    for (const std::string &l : log) {
        if (l.rfind(kPrefix, 0) != 0)
            continue;
        LineAnswer a;
        int used = 0;
        if (std::sscanf(l.c_str() + kPrefix.size(), "asked %ld, copied %ld, %ld bytes back to %n", &a.asked, &a.copied,
                        &a.bytesBack, &used)
            == 3)
            a.target = l.substr(kPrefix.size() + static_cast<std::size_t>(used));
        answers.push_back(a);
    }
    return answers;
}

// Every line read from the fake was asked for with a buffer near the line's size (twice
// the line and its end: Wine takes the size in bytes), and Wine sent back no more than that
// buffer: an answer past it, up to 128 KB, is what a loaded wineserver takes only in part.
void expectLineAnswers(Checks &c, const std::vector<std::string> &log)
{
    for (const LineAnswer &a : lineAnswers(log)) {
        const std::string what = "EM_GETLINE to " + a.target + ": asked " + std::to_string(a.asked) + " characters, copied "
            + std::to_string(a.copied) + ", " + std::to_string(a.bytesBack) + " bytes sent back";
        c.expect(a.asked <= 2 * (a.copied + 1), what + " (a buffer far beyond the line)");
        c.expect(a.bytesBack <= a.asked * 2, what + " (more than the buffer)");
    }
}

// Under load Wine now and then writes a request to the wineserver only in part ("wine
// client error: … partial write …") and ends the thread that sent it; the run then shows
// nothing of the bridge. Only then is the case run once more, its first outcome printed.
FakeRun runAgainstFake(Checks &c, const FakeKind &kind, RequestBlock &block, const CallPortRequest &request,
                       const std::vector<std::wstring> &options)
{
    FakeRun result;
    showWineErrors(); // anything left from before belongs to no run
    for (int attempt = 1;; ++attempt) {
        bool ended = false;
        {
            FakeProgram fake(kind, options);
            takeForeground();
            std::memcpy(&block.request(), &request, sizeof request);
            result.run = runBridge(block.name());
            result.log = fake.finish(ended);
        }
        const bool cutByWine = showWineErrors();
        if (!cutByWine || attempt == 2) {
            c.expect(result.run.ended, "the bridge did not end within " + ms(kJobEndsMs));
            c.expect(ended, std::string("the fake ") + kind.name + " did not end when asked");
            expectLineAnswers(c, result.log);
            return result;
        }
        c.runAgain();
        const CallPortRequest &r = block.request();
        std::printf("   first try, cut short by Wine: job state %d, result code %d, message \"%s\", the fake %s; "
                    "trying once more\n",
                    static_cast<int>(r.jobState), static_cast<int>(r.resultCode),
                    utf8(fieldText(r.resultMessage)).c_str(), ended ? "ended" : "did not end when asked");
        std::fflush(stdout);
    }
}

void showLogOnFailure(const Checks &c, const std::vector<std::string> &log)
{
    if (!c.failing())
        return;
    std::printf("   the fake's log:\n");
    for (const std::string &l : log)
        std::printf("     %s\n", l.c_str());
}

// Shows the log after the case's checks when one failed.
struct LogOnFailure {
    const Checks &checks;
    const std::vector<std::string> &log;
    ~LogOnFailure() { showLogOnFailure(checks, log); }
};

bool hasLine(const std::vector<std::string> &log, const std::string &part)
{
    return std::any_of(log.begin(), log.end(), [&](const std::string &l) { return l.find(part) != std::string::npos; });
}

std::string lineWith(const std::vector<std::string> &log, const std::string &part)
{
    for (const std::string &l : log)
        if (l.find(part) != std::string::npos)
            return l;
    return {};
}

// The columns of a message line: sent or posted, message, detail, target.
std::vector<std::string> columns(const std::string &line)
{
    std::vector<std::string> out;
    std::size_t from = 0;
    for (std::size_t tab; (tab = line.find('\t', from)) != std::string::npos; from = tab + 1)
        out.push_back(line.substr(from, tab - from));
    out.push_back(line.substr(from));
    return out;
}

// A message of that kind to that target (the detail left open: control ids are the target's).
bool hasMessage(const std::vector<std::string> &log, const std::string &kind, const std::string &message,
                const std::string &target)
{
    return std::any_of(log.begin(), log.end(), [&](const std::string &l) {
        const std::vector<std::string> c = columns(l);
        return c.size() == 4 && c[0] == kind && c[1] == message && c[3] == target;
    });
}

// The messages that change something, in order, up to and including the one `last` picks:
// reads are left out (how often the bridge polls depends on how fast the target answers).
// Both logs go through this one filter: the fake logs everything it receives, and only the
// automation vocabulary is compared (what the system itself sends along, such as activation
// messages, differs between desktops; a focus change the system makes names the other window,
// where the bridge's own focus messages name none).
std::vector<std::string> actingMessages(const std::vector<std::string> &lines,
                                        const std::function<bool(const std::vector<std::string> &)> &last)
{
    std::vector<std::string> out;
    for (const std::string &l : lines) {
        const std::vector<std::string> c = columns(l);
        if (c.size() != 4 || (c[0] != "sent" && c[0] != "posted") || !test::isAutomationMessageName(c[1])
            || test::isReadMessageName(c[1]))
            continue;
        if ((c[1] == "WM_SETFOCUS" || c[1] == "WM_KILLFOCUS") && c[2] != "0 0")
            continue;
        out.push_back(l);
        if (last(c))
            break;
    }
    return out;
}


// The golden log's lines without their time column; none when it cannot be read.
std::vector<std::string> goldenLines(const std::wstring &path)
{
    std::vector<std::string> golden;
    for (const std::string &l : readLines(path))
        golden.push_back(l.substr(l.find('\t') + 1));
    return golden;
}

// Rows of a line diff (longest common subsequence): "-" only in the first, "+" only in the second.
std::vector<std::string> differences(const std::vector<std::string> &a, const std::vector<std::string> &b)
{
    const std::size_t n = a.size();
    const std::size_t m = b.size();
    std::vector<std::vector<int>> lcs(n + 1, std::vector<int>(m + 1, 0));
    for (std::size_t i = n; i-- > 0;)
        for (std::size_t j = m; j-- > 0;)
            lcs[i][j] = a[i] == b[j] ? lcs[i + 1][j + 1] + 1 : std::max(lcs[i + 1][j], lcs[i][j + 1]);
    std::vector<std::string> rows;
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < n || j < m) {
        if (i < n && j < m && a[i] == b[j]) {
            ++i, ++j;
        } else if (j < m && (i == n || lcs[i][j + 1] >= lcs[i + 1][j])) {
            rows.push_back("  + #" + std::to_string(j + 1) + " " + b[j]);
            ++j;
        } else {
            rows.push_back("  - #" + std::to_string(i + 1) + " " + a[i]);
            ++i;
        }
    }
    return rows;
}

using LastMessage = std::function<bool(const std::vector<std::string> &)>;

// The fake's log against the golden write log, message by message up to the first message
// `last` picks (the whole log without one); the rows that differ are printed.
void compareWithGolden(Checks &c, const std::wstring &goldenPath, const std::vector<std::string> &log,
                       const LastMessage &last, const std::string &upTo)
{
    c.expect(!goldenPath.empty(), "no golden write log given (--golden): nothing to compare with");
    if (goldenPath.empty())
        return;
    const LastMessage until = last ? last : [](const std::vector<std::string> &) { return false; };
    const std::vector<std::string> expected = actingMessages(goldenLines(goldenPath), until);
    // The comparison means something only when the golden write reaches that point.
    c.expect(!expected.empty() && (!last || last(columns(expected.back()))), "the golden write log does not reach " + upTo);
    std::printf("   compared with the simulated desktop: %zu messages up to %s\n", expected.size(), upTo.c_str());
    const std::vector<std::string> rows = differences(expected, actingMessages(log, until));
    if (!rows.empty()) {
        std::printf("   differences (- simulated desktop only, + Wine only):\n");
        for (const std::string &row : rows)
            std::printf("%s\n", row.c_str());
    }
    c.equal(rows.size(), std::size_t(0), "rows in the differences table");
}

// What the Logi cases of D2 and D5 share.
struct LogiPort {
    const FakeKind &fake;
    ProgramType program;
    std::string mapOpener; // the log line part of the message that opens the map dialog
};
const LogiPort kLogiD2{kFakeLogiD2, ProgramType::LogiD2, "sent\tWM_COMMAND\t3826 0\t#32770 \"접수\""};
const LogiPort kLogiD5{kFakeLogiD5, ProgramType::LogiD5,
                       "posted\tWM_LBUTTONUP\t15,15\t#32770 \"접수\" > #32770[2] > Button[2] \"출발지\""};
const std::string kLogiBrowser = "#32770 \"지도보기\" > Shell Embedding[2] > Shell DocObject View[0] > Internet Explorer_Server[0]";

// The golden write to its end: typed, placed on the map page, checked and registered.
void logiWholeWrite(const LogiPort &port, const std::wstring &goldenPath)
{
    Checks c(std::string(port.fake.name) + " write: typed, placed on the map page, registered (0)");
    RequestBlock block;
    const auto request = goldenWrite(port.program, u"", test::kLogiSetScript);
    const FakeRun run = runAgainstFake(c, port.fake, block, *request, {});
    const LogOnFailure dump{c, run.log};
    const CallPortRequest &r = block.request();
    c.equal(r.jobState, 2, "job state");
    c.equal(r.resultCode, 0, "result code");
    c.text(fieldText(r.resultMessage), u"", "message");
    c.expect(hasLine(run.log, "event new-order-click foreground=yes"), "Logi was not in front when its new-order button was clicked");
    c.expect(hasMessage(run.log, "sent", "WM_HTML_GETOBJECT", kLogiBrowser), "the map page was never asked for");
    const std::string outcome = lineWith(run.log, "event outcome");
    c.expect(outcome.rfind("event outcome registered ", 0) == 0, "order window: " + outcome);
    for (const char *shown : {"phone=\"010-1234-5678\"", "phoneDisplay=\"010-1234-5678\"", "did=\"02-1234-5678\"",
                              "didDisplay=\"강남지사 > 본점 (02-1234-5678)\"", "start=\"서울 강남구 역삼동\"",
                              "dest=\"서울 중구 봉래동2가\"", "fee=\"25,000\"", "payment=\"현금\"",
                              "memo1=\"조용히 와주세요\"", "memo2=\"법인 결제\"", "consignment=0"})
        c.expect(outcome.find(shown) != std::string::npos, std::string("order window lacks ") + shown);
    c.expect(hasLine(run.log, "event new-order-clicks 1"), "not exactly one new-order click");
    compareWithGolden(c, goldenPath, run.log, {}, "its end");
}

// The order open in Logi read back, positions from the map page's URL.
void logiRead(const LogiPort &port)
{
    Checks c(std::string(port.fake.name) + " read: the open order and its positions on the map page (0)");
    RequestBlock block;
    const auto request = readRequest(port.program);
    const FakeRun run = runAgainstFake(c, port.fake, block, *request, {L"--show-order"});
    const LogOnFailure dump{c, run.log};
    const CallPortRequest &r = block.request();
    const CallPortOrder &o = r.order;
    c.equal(r.jobState, 2, "job state");
    c.equal(r.resultCode, 0, "result code");
    c.equal(o.programType, static_cast<std::int32_t>(port.program), "program type");
    c.equal(o.oleAccess, 1, "accessibility library loaded");
    c.text(fieldText(o.did), u"0212345678", "did");
    c.text(fieldText(o.didLabel), u"본점", "did label");
    c.text(fieldText(o.customerPhone), u"01098765432", "customer phone");
    c.text(fieldText(o.secondPhone), u"01011112222", "second phone");
    c.text(fieldText(o.start.name), u"역삼역", "start name");
    c.text(fieldText(o.start.address), u"[역삼역] 서울 강남구 역삼동", "start address");
    c.text(fieldText(o.destination.name), u"판교역", "destination name");
    c.text(fieldText(o.via1.name), u"양재역", "via 1");
    c.text(fieldText(o.via2.name), u"", "via 2");
    // As the fake's open order holds them (fake_logi.cpp).
    expectPositions(c, {{&o.start, 37.500622, 127.036456}, {&o.destination, 37.394776, 127.111205}, {&o.via1, 37.484147, 127.034631}});
    c.expect(hasLine(run.log, port.mapOpener), "map not opened");
    c.expect(hasLine(run.log, "event shown #32770 \"지도보기\" hide"), "the map dialog was not hidden while read");
    c.expect(hasMessage(run.log, "sent", "WM_SYSCOMMAND", "#32770 \"지도보기\""), "the map dialog was not closed after reading");
    c.expect(hasLine(run.log, "event outcome open "), "the order window did not stay open");
}

// Wine loses EM_GETLINE's size word between processes and the fakes put it back
// (fake_target.cpp): their controls copy what the asker's buffer holds, as on Windows, and
// Wine sends back that buffer.
void lineFromAnotherProcess()
{
    Checks c("EM_GETLINE from another process: the fake's control copies what the asker's buffer holds");
    FakeProgram fake(kFakeLogiD2, {L"--show-order"});
    const HWND order = fake.topLevel(L"#32770", L"접수");
    const HWND display = order ? GetWindow(FindWindowExW(order, nullptr, L"Button", L"대기후복사"), GW_HWNDNEXT) : nullptr;
    c.expect(display != nullptr, "no phone display in the open order window");
    constexpr long kLine = 13; // "010-9876-5432"
    const std::vector<long> sizes{4, kLine, 40};
    for (long size : sizes) {
        std::vector<wchar_t> buffer(static_cast<std::size_t>(size) + 1, L'\0');
        buffer[0] = static_cast<wchar_t>(size);
        DWORD_PTR copied = 0;
        SendMessageTimeoutW(display, EM_GETLINE, 0, reinterpret_cast<LPARAM>(buffer.data()), SMTO_ABORTIFHUNG, kAnswerMs,
                            &copied);
        c.equal(static_cast<long>(copied), std::min(size, kLine), "characters copied into a buffer of " + std::to_string(size));
    }
    bool ended = false;
    const std::vector<LineAnswer> answers = lineAnswers(fake.finish(ended));
    c.expect(ended, "the fake did not end when asked");
    c.equal(answers.size(), sizes.size(), "answers in the fake's log");
    for (std::size_t i = 0; i < std::min(answers.size(), sizes.size()); ++i) {
        c.equal(answers[i].asked, sizes[i], "buffer size the control saw");
        c.equal(answers[i].bytesBack, 2 * sizes[i], "bytes Wine sent back for a buffer of " + std::to_string(sizes[i]));
    }
}

void logiD2Cases(const std::wstring &goldenPath)
{
    const std::string orderWindow = "#32770 \"접수\"";
    const std::string mapDialog = "#32770 \"지도보기\"";
    logiWholeWrite(kLogiD2, goldenPath);
    {
        // Logi has one thread: busy with the map command past the send time-out, it takes the
        // bridge's cancel click only afterwards, and asks whether the half-filled window may
        // close. The bridge waits until Logi answers again before it cancels, so the question
        // comes while it still looks for it.
        Checks c("Logi D2 write: Logi busy with the map command past the send time-out (3), order window closed");
        RequestBlock block;
        const auto request = logiWrite();
        const FakeRun run = runAgainstFake(c, kFakeLogiD2, block, *request, {L"--slow-map", L"8000"});
        const LogOnFailure dump{c, run.log};
        const CallPortRequest &r = block.request();
        c.equal(r.jobState, 2, "job state");
        c.equal(r.resultCode, 3, "result code");
        const std::u16string message = fieldText(r.resultMessage);
        c.expect(!message.empty() && message.find(u"주문창이 열려 있음") == std::u16string::npos,
                 "message: " + utf8(message));
        c.expect(hasLine(run.log, "event busy with the map command"), "the map command was not slow");
        c.expect(hasMessage(run.log, "sent", "WM_NULL", orderWindow), "the bridge did not wait for Logi to answer");
        c.expect(hasMessage(run.log, "sent", "WM_COMMAND", "#32770 \"취소\""), "the close question was not answered");
        const std::string outcome = lineWith(run.log, "event outcome");
        c.expect(outcome.rfind("event outcome cancelled ", 0) == 0, "order window: " + outcome);
    }
    {
        Checks c("Logi D2 write: no new order window after three clicks (95)");
        RequestBlock block;
        const auto request = logiWrite();
        SetCursorPos(7, 9);
        const FakeRun run = runAgainstFake(c, kFakeLogiD2, block, *request, {L"--no-order-window"});
        const LogOnFailure dump{c, run.log};
        const CallPortRequest &r = block.request();
        c.equal(r.resultCode, 95, "result code");
        c.text(fieldText(r.resultMessage), u"", "message");
        c.expect(hasLine(run.log, "event new-order-clicks 3"), "not three new-order clicks");
        POINT p{};
        GetCursorPos(&p);
        c.expect(p.x == 7 && p.y == 9, "cursor not put back: " + std::to_string(p.x) + "," + std::to_string(p.y));
    }
    struct NoEcho {
        const char *name;
        const wchar_t *option;
        int code;
        std::u16string_view message;
        const char *typed; // the field as the cancelled order window shows it
    };
    for (const NoEcho &k : {NoEcho{"customer phone never shown", L"--no-phone-echo", 68,
                                   u"src: 010-1234-5678, get: ", "phone=\"010-1234-5678\""},
                            NoEcho{"DID never shown while required", L"--no-did-echo", 66,
                                   u"src: 02-1234-5678, get: ", "did=\"02-1234-5678\""}}) {
        Checks c(std::string("Logi D2 write: ") + k.name + " (" + std::to_string(k.code) + ")");
        RequestBlock block;
        const auto request = logiWrite();
        const FakeRun run = runAgainstFake(c, kFakeLogiD2, block, *request, {k.option});
        const LogOnFailure dump{c, run.log};
        const CallPortRequest &r = block.request();
        c.equal(r.resultCode, k.code, "result code");
        c.text(fieldText(r.resultMessage), k.message, "message");
        const std::string outcome = lineWith(run.log, "event outcome");
        c.expect(outcome.rfind("event outcome cancelled ", 0) == 0, "order window: " + outcome);
        c.expect(outcome.find(k.typed) != std::string::npos, std::string("not typed: ") + k.typed);
    }
    struct Missing {
        const wchar_t *text;
        int code;
    };
    for (const Missing &m : {Missing{L"MDIClient", 5}, Missing{L"접수", 7}, Missing{L"메인리스트", 8},
                             Missing{L"접  수(&N)", 10}, Missing{L"탁송", 23}}) {
        const std::wstring text = m.text;
        Checks c("Logi D2 write without \"" + utf8(text) + "\" ("
                 + std::to_string(m.code) + ")");
        RequestBlock block;
        const auto request = logiWrite();
        const FakeRun run = runAgainstFake(c, kFakeLogiD2, block, *request, {L"--missing", L"\"" + text + L"\""});
        const LogOnFailure dump{c, run.log};
        c.equal(block.request().resultCode, m.code, "result code");
        if (m.code == 23) // the half-mapped window is closed by a posted cancel click, nothing typed
            c.expect(hasMessage(run.log, "posted", "WM_COMMAND", orderWindow), "no posted cancel click");
    }
    logiRead(kLogiD2);
    {
        Checks c("Logi D2 read: only an empty new order window open (11)");
        RequestBlock block;
        const auto request = readRequest(ProgramType::LogiD2);
        runAgainstFake(c, kFakeLogiD2, block, *request, {L"--show-empty-order"});
        c.equal(block.request().resultCode, 11, "result code");
    }
    lineFromAnotherProcess();
}

// ---- Logi D5 -------------------------------------------------------------------------------

void logiD5Cases(const std::wstring &goldenPath)
{
    logiWholeWrite(kLogiD5, goldenPath);
    struct Missing {
        const wchar_t *text;
        int code;
    };
    // Panes found by their labels: without one the port names what it lacks.
    for (const Missing &m : {Missing{L"접  수", 10}, Missing{L"업체지원", 18}, Missing{L"업소비", 23}}) {
        const std::wstring text = m.text;
        Checks c("Logi D5 write without \"" + utf8(text) + "\" (" + std::to_string(m.code) + ")");
        RequestBlock block;
        const auto request = goldenWrite(ProgramType::LogiD5, u"", test::kLogiSetScript);
        const FakeRun run = runAgainstFake(c, kFakeLogiD5, block, *request, {L"--missing", L"\"" + text + L"\""});
        const LogOnFailure dump{c, run.log};
        c.equal(block.request().resultCode, m.code, "result code");
    }
    logiRead(kLogiD5);
    {
        Checks c("Logi D5 write: the map page answers false to the pan (63), nothing registered");
        RequestBlock block;
        const auto request = goldenWrite(ProgramType::LogiD5, u"", test::kLogiSetScript);
        const FakeRun run = runAgainstFake(c, kFakeLogiD5, block, *request, {L"--page-answers-false"});
        const LogOnFailure dump{c, run.log};
        c.equal(block.request().resultCode, 63, "result code");
        c.expect(hasMessage(run.log, "sent", "WM_HTML_GETOBJECT", kLogiBrowser), "the map page was never asked for");
        c.expect(!hasLine(run.log, "event outcome registered"), "the order was registered");
    }
}

// ---- Callmaner XE4 -------------------------------------------------------------------------

std::unique_ptr<CallPortRequest> cmanerWrite()
{
    return goldenWrite(ProgramType::CManerXE4, test::kCmanerGetScript, u"");
}

void cmanerCases(const std::wstring &goldenPath)
{
    {
        // The whole write road: typed, checked, read back with the positions on the map pages,
        // and registered.
        Checks c("Callmaner XE4 write: typed, read back with its map pages, registered (0)");
        RequestBlock block;
        const auto request = cmanerWrite();
        const FakeRun run = runAgainstFake(c, kFakeCmanerXE4, block, *request, {});
        const LogOnFailure dump{c, run.log};
        const CallPortRequest &r = block.request();
        c.equal(r.jobState, 2, "job state");
        c.equal(r.resultCode, 0, "result code");
        c.text(fieldText(r.order.did), u"0212345678", "read back: did");
        c.text(fieldText(r.order.didLabel), u"본점", "read back: did label");
        c.text(fieldText(r.order.customerPhone), u"01012345678", "read back: customer phone");
        c.text(fieldText(r.order.start.name), u"역삼역", "read back: start name");
        c.text(fieldText(r.order.secondPhone), u"01055556666", "read back: second phone");
        c.text(fieldText(r.order.via1.name), u"잠실동 잠실역", "read back: via 1 (its address's last word first)");
        c.text(fieldText(r.order.destination.address), u"서울 중구 봉래동2가 [서울역]", "read back: destination");
        c.expect(hasMessage(run.log, "sent", "WM_HTML_GETOBJECT",
                            "TFrm_JON31 \"상담 지도\" > TPanel[1] > Shell Embedding[0] > Shell DocObject View[0] > "
                            "Internet Explorer_Server[0]"),
                 "the map page was never asked for");
        const std::string outcome = lineWith(run.log, "event outcome");
        c.expect(outcome.rfind("event outcome registered:접수 ", 0) == 0, "order window: " + outcome);
        for (const char *shown : {"didShown=\"본점 [02-1234-5678]\"", "phone=\"010-1234-5678\"",
                                  "start=\"서울 강남구 역삼동 [역삼역] (경유)\"", "dest=\"서울 중구 봉래동2가 [서울역]\"",
                                  "fee=\"25,000\"", "payment=\"현금\"", "memo1=\"조용히 와주세요\"", "memo2=\"법인 결제\""})
            c.expect(outcome.find(shown) != std::string::npos, std::string("order window lacks ") + shown);

        expectPositions(c, {{&r.order.via1, 37.513294, 127.100204}}); // read back from the via map
        compareWithGolden(c, goldenPath, run.log, {}, "its end");
    }
    const std::string newOrder = "TcxTabSheet[1] \"접수-1\" > TcxButton[0] \"접 수\"";
    const auto firstClick = [](const std::vector<std::string> &c) { return c[1] == "BM_SETSTATE" && c[2] == "0 0"; };
    for (const wchar_t *title : {L"콜마너 XE 4", L"CALLMANER XE Ⅰ"}) {
        Checks c("Callmaner XE4 write, main window \"" + utf8(std::wstring(title))
                 + "\": no new order window after three clicks (95)");
        RequestBlock block;
        const auto request = cmanerWrite();
        const FakeRun run = runAgainstFake(c, kFakeCmanerXE4, block, *request,
                                           {L"--no-order-window", L"--title", L"\"" + std::wstring(title) + L"\""});
        const LogOnFailure dump{c, run.log};
        const CallPortRequest &r = block.request();
        c.equal(r.jobState, 2, "job state");
        c.equal(r.resultCode, 95, "result code");
        c.expect(hasLine(run.log, "event new-order-click foreground=yes"), "Callmaner was not in front when its new-order button was clicked");
        c.expect(hasLine(run.log, "event new-order-clicks 3"), "not three new-order clicks");
        // The click by sent messages as the simulated desktop's golden write log has it,
        // under this window's title.
        c.expect(!goldenPath.empty(), "no golden write log given (--golden): nothing to compare with");
        std::vector<std::string> expected = actingMessages(goldenLines(goldenPath), firstClick);
        c.expect(expected.size() == 5 && expected.back().find(newOrder) != std::string::npos,
                 "the golden write log does not begin with the new-order click");
        for (std::string &l : expected)
            l.replace(l.find("Tfrm_Main \"콜마너 XE 4\""), std::string("Tfrm_Main \"콜마너 XE 4\"").size(),
                      "Tfrm_Main \"" + utf8(std::wstring(title)) + "\"");
        const std::vector<std::string> rows = differences(expected, actingMessages(run.log, firstClick));
        for (const std::string &row : rows)
            std::printf("%s\n", row.c_str());
        c.equal(rows.size(), std::size_t(0), "rows in the differences table");
    }
    {
        Checks c("Callmaner XE4 read: the open order and its positions on the map pages (0)");
        RequestBlock block;
        const auto request = readRequest(ProgramType::CManerXE4, test::kCmanerGetScript);
        const FakeRun run = runAgainstFake(c, kFakeCmanerXE4, block, *request, {L"--show-order"});
        const LogOnFailure dump{c, run.log};
        const CallPortRequest &r = block.request();
        const CallPortOrder &o = r.order;
        c.equal(r.jobState, 2, "job state");
        c.equal(r.resultCode, 0, "result code");
        c.equal(o.programType, 3, "program type");
        c.equal(o.oleAccess, 1, "accessibility library loaded");
        c.text(fieldText(o.didLabel), u"본점", "did label");
        c.text(fieldText(o.did), u"0212345678", "did");
        c.text(fieldText(o.customerPhone), u"01098765432", "customer phone");
        c.text(fieldText(o.secondPhone), u"01011112222", "second phone");
        c.text(fieldText(o.start.name), u"역삼역", "start name");
        c.text(fieldText(o.start.address), u"서울 강남구 역삼동 [역삼역] (경유)", "start address");
        c.text(fieldText(o.destination.name), u"서울역", "destination name");
        c.text(fieldText(o.via1.name), u"잠실동 잠실역", "via 1 (its address's last word first)");
        expectPositions(c, {{&o.start, 37.500622, 127.036456}, {&o.destination, 37.554648, 126.972559}, {&o.via1, 37.513294, 127.100204}});
        c.text(fieldText(o.via2.name), u"", "via 2");
        c.expect(hasMessage(run.log, "sent", "WM_HTML_GETOBJECT",
                            "TFrm_JON31 \"상담 지도\" > TPanel[1] > Shell Embedding[0] > Shell DocObject View[0] > "
                            "Internet Explorer_Server[0]"),
                 "the map page was never asked for");
        c.expect(hasLine(run.log, "event outcome open "), "the order window did not stay open");
    }
    {
        Checks c("Callmaner XE4 read: the map page answers no position (48)");
        RequestBlock block;
        const auto request = readRequest(ProgramType::CManerXE4, test::kCmanerGetScript);
        const FakeRun run = runAgainstFake(c, kFakeCmanerXE4, block, *request, {L"--show-order", L"--page-answers-wrong"});
        const LogOnFailure dump{c, run.log};
        c.equal(block.request().resultCode, 48, "result code");
        c.expect(hasLine(run.log, "event outcome open "), "the order window did not stay open");
    }
    struct Missing {
        const wchar_t *text;
        int code;
    };
    for (const Missing &m : {Missing{L"TcxTabSheet", 7}, Missing{L"접 수", 10}}) {
        const std::wstring text = m.text;
        Checks c("Callmaner XE4 write without \"" + utf8(text) + "\" (" + std::to_string(m.code) + ")");
        RequestBlock block;
        const auto request = cmanerWrite();
        const FakeRun run = runAgainstFake(c, kFakeCmanerXE4, block, *request, {L"--missing", L"\"" + text + L"\""});
        const LogOnFailure dump{c, run.log};
        c.equal(block.request().resultCode, m.code, "result code");
        c.expect(hasLine(run.log, "event new-order-clicks 0"), "the new-order button was clicked");
    }
}

// ---- Icon 2013 -----------------------------------------------------------------------------

std::unique_ptr<CallPortRequest> iconWrite()
{
    return goldenWrite(ProgramType::Icon2013, test::kIconGetScript, test::kIconSetScript);
}

void iconCases(const std::wstring &goldenPath)
{
    const std::string dialog = "IconOrderFrame \"오더 접수\" > #32770[1] > #32770[0]";
    const std::string browser = "#32770 \"지도검색\" > Shell Embedding[2] > Shell DocObject View[0] > Internet Explorer_Server[0]";
    {
        Checks c("Icon 2013 write: typed, placed on the map page, registered (0)");
        RequestBlock block;
        const auto request = iconWrite();
        const FakeRun run = runAgainstFake(c, kFakeIcon2013, block, *request, {});
        const LogOnFailure dump{c, run.log};
        const CallPortRequest &r = block.request();
        c.equal(r.jobState, 2, "job state");
        c.equal(r.resultCode, 0, "result code");
        c.text(fieldText(r.resultMessage), u"", "message");
        c.expect(hasLine(run.log, "event new-order-click foreground=yes"), "Icon was not in front when its new-order button was clicked");
        c.expect(hasMessage(run.log, "sent", "WM_HTML_GETOBJECT", browser), "the map page was never asked for");
        const std::string outcome = lineWith(run.log, "event outcome");
        c.expect(outcome.rfind("event outcome registered:접수 ", 0) == 0, "order window: " + outcome);
        for (const char *shown : {"did=\"접수창 본점(02-1234-5678)\"", "phone=\"010-1234-5678\"",
                                  "start=\"서울 강남구 역삼동 [역삼역] (경유)\"", "dest=\"서울 중구 봉래동2가 [서울역]\"",
                                  "via1=\"잠실역\"", "fee=\"25,000\"", "payment=\"현금\"", "memo1=\"조용히 와주세요\"",
                                  // the order's own positions, taken on the map page
                                  "startPos=\"37.501100, 127.037000\"", "destPos=\"37.555000, 126.970900\""})
            c.expect(outcome.find(shown) != std::string::npos, std::string("order window lacks ") + shown);
        c.expect(hasLine(run.log, "event new-order-clicks 1"), "not exactly one new-order click");
        compareWithGolden(c, goldenPath, run.log, {}, "its end");
    }
    {
        Checks c("Icon 2013 write: the map page refuses the destination (63), order window closed");
        RequestBlock block;
        const auto request = iconWrite();
        const FakeRun run = runAgainstFake(c, kFakeIcon2013, block, *request, {L"--refuse-callback", L"onTMapRClick4OrdPoiEnd"});
        const LogOnFailure dump{c, run.log};
        c.equal(block.request().resultCode, 63, "result code");
        const std::string outcome = lineWith(run.log, "event outcome");
        c.expect(outcome.rfind("event outcome closed ", 0) == 0, "order window: " + outcome);
    }
    struct Missing {
        const wchar_t *text;
        int code;
    };
    for (const Missing &m : {Missing{L"오더조회", 9}, Missing{L"닫기(X)", 29}, Missing{L"탁송", 23}}) {
        const std::wstring text = m.text;
        Checks c("Icon 2013 write without \"" + utf8(text) + "\" (" + std::to_string(m.code) + ")");
        RequestBlock block;
        const auto request = iconWrite();
        const FakeRun run = runAgainstFake(c, kFakeIcon2013, block, *request, {L"--missing", L"\"" + text + L"\""});
        const LogOnFailure dump{c, run.log};
        c.equal(block.request().resultCode, m.code, "result code");
    }
    {
        Checks c("Icon 2013 read: the open order and its positions on the map page (0)");
        RequestBlock block;
        const auto request = readRequest(ProgramType::Icon2013, test::kIconGetScript);
        const FakeRun run = runAgainstFake(c, kFakeIcon2013, block, *request, {L"--show-order"});
        const LogOnFailure dump{c, run.log};
        const CallPortRequest &r = block.request();
        const CallPortOrder &o = r.order;
        c.equal(r.jobState, 2, "job state");
        c.equal(r.resultCode, 0, "result code");
        c.text(fieldText(o.didLabel), u"본점", "did label");
        c.text(fieldText(o.did), u"0212345678", "did");
        c.text(fieldText(o.customerPhone), u"01012345678", "customer phone");
        c.text(fieldText(o.secondPhone), u"01011112222", "second phone");
        c.text(fieldText(o.start.name), u"역삼역", "start name");
        c.text(fieldText(o.destination.name), u"서울역", "destination name");
        expectPositions(c, {{&o.start, 37.500622, 127.036456}, {&o.destination, 37.554648, 126.972559}});
        c.expect(hasMessage(run.log, "sent", "WM_HTML_GETOBJECT", browser), "the map page was never asked for");
        c.expect(hasLine(run.log, "event outcome open "), "the order window did not stay open");
    }
}

} // namespace

int wmain(int argc, wchar_t **argv)
{
    const std::wstring group = argc > 1 ? argv[1] : L"";
    // The two roles of this program in the case on output pipes: one that ends leaving the
    // other, started with its standard handles, to keep its output for a while.
    if (group == L"hold-output") {
        Sleep(kProgramEndsMs);
        return 0;
    }
    if (group == L"leave-output-held") {
        STARTUPINFOW si{};
        si.cb = sizeof si;
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        si.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
        si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
        PROCESS_INFORMATION pi{};
        const std::wstring self = directoryOfThisProgram() + L"win32_bridge_cases.exe";
        std::wstring line = L"win32_bridge_cases.exe hold-output";
        if (!CreateProcessW(self.c_str(), line.data(), nullptr, nullptr, TRUE, DETACHED_PROCESS, nullptr, nullptr, &si, &pi))
            return 2;
        std::printf("holder %lu\n", pi.dwProcessId);
        return 0;
    }
    std::printf("%s\n", tavlin::win32_cases::harnessStarted(utf8(group)).c_str());
    std::fflush(stdout);
    std::wstring golden;
    for (int i = 2; i + 1 < argc; ++i) {
        if (std::wstring(argv[i]) == L"--golden")
            golden = argv[i + 1];
        else if (std::wstring(argv[i]) == L"--wine-errors")
            g_wineErrors.setPath(argv[i + 1]);
    }
    if (group == L"startup")
        startupCases();
    else if (group == L"logi_d2")
        logiD2Cases(golden);
    else if (group == L"logi_d5")
        logiD5Cases(golden);
    else if (group == L"icon2013")
        iconCases(golden);
    else if (group == L"cmaner_xe4")
        cmanerCases(golden);
    else {
        std::fputs("usage: win32_bridge_cases startup | logi_d2 --golden <file> | cmaner_xe4 --golden <file>\n", stderr);
        return 2;
    }
    std::printf("%s\n", g_tally.summary().c_str());
    return g_tally.passed() ? 0 : 1;
}
