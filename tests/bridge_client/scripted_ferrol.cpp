/*
 * Plays the bridge library from a script and records how it was used. The exported functions end
 * in find() and answer(), which log their arguments and reply from g_script. A test calls reset()
 * first, starts the worker, may use waitForCall() and release() around a held call, and then reads
 * record(). Script and record are globals of this library under one mutex, because the worker and
 * the test thread both use them.
 */
#include "scripted_ferrol.h"

#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>

namespace scripted_ferrol {
namespace {

std::mutex g_mutex;
// Serves two waits, one for a call to arrive and one for its release, so notifications go to all
// waiters.
std::condition_variable g_changed;
#ifdef SCRIPTED_FERROL_WITHOUT_PUT_LOGI_D2
Script g_script{{"FindLogiD2App"}}; // so that the missing function is reached
#else
Script g_script;
#endif
Record g_record;
bool g_released = false;

// A null pointer is recorded as an empty text, so the record does not tell the two apart.
std::u16string text(const char16_t *s)
{
    return s ? std::u16string(s) : std::u16string();
}

// The question is logged whatever the reply, which lets tests check the order of finds that found
// nothing.
int32_t find(const char *function)
{
    std::lock_guard lock(g_mutex);
    g_record.finds.emplace_back(function);
    return g_script.running.count(function) ? 1 : 0;
}

// Logs the call before it may hang, so waitForCall() can see a call that has not returned yet.
char16_t *answer(Call call)
{
    std::unique_lock lock(g_mutex);
    g_record.calls.push_back(std::move(call));
    g_changed.notify_all();
    // The wait gives up the mutex, so the test can still call record() and release() while the
    // worker is held here.
    if (g_script.hang)
        g_changed.wait(lock, [] { return g_released; });
    if (!g_script.answer)
        return nullptr;
    // One unit more than the text for the closing zero, which c_str() supplies: 10 characters take
    // 11 units, or 22 bytes.
    auto *result = new char16_t[g_script.answer->size() + 1];
    std::memcpy(result, g_script.answer->c_str(), (g_script.answer->size() + 1) * sizeof(char16_t));
    // Kept for comparison with the freed pointers only; the caller owns the buffer until
    // freeResult.
    g_record.returned.push_back(result);
    return result;
}

char16_t *put(const char *function, int32_t speed, const char16_t *program, const char16_t *token,
              const char16_t *getScript, const char16_t *setScript, const char16_t *callJson, int32_t hasDid,
              int32_t regType)
{
    // The arguments are copied into strings, so the record stays valid after the caller's buffers
    // are gone.
    return answer({function, speed, text(program), text(token), text(getScript), text(setScript), text(callJson),
                   hasDid, regType});
}

char16_t *get(const char *function, int32_t speed, const char16_t *program, const char16_t *token,
              const char16_t *getScript)
{
    // -1 marks hasDid and regType as not passed, which differs from a real 0 or 1.
    return answer({function, speed, text(program), text(token), text(getScript), {}, {}, -1, -1});
}

} // namespace

// Must not run while a call is held: it lowers g_released again, and the waiting call would then
// need another release().
void reset(Script script)
{
    std::lock_guard lock(g_mutex);
    g_script = std::move(script);
    g_record = {};
    g_released = false;
}

// Returns a copy made under the lock, so later calls do not change what the test looks at.
Record record()
{
    std::lock_guard lock(g_mutex);
    return g_record;
}

void release()
{
    std::lock_guard lock(g_mutex);
    // Stays set until the next reset(), so a call that arrives after the release does not hang.
    g_released = true;
    g_changed.notify_all();
}

bool waitForCall(std::chrono::milliseconds within)
{
    std::unique_lock lock(g_mutex);
    // Returns at once if a call was already logged since the last reset(), and false if none came
    // in time.
    return g_changed.wait_for(lock, within, [] { return !g_record.calls.empty(); });
}

} // namespace scripted_ferrol

using namespace scripted_ferrol;

// C linkage keeps the names unmangled, so they can be resolved by their plain text.
#define FERROL_EXPORT extern "C" SCRIPTED_FERROL_API

FERROL_EXPORT int32_t FindLogiD2App() { return find("FindLogiD2App"); }
FERROL_EXPORT int32_t FindLogiD5App() { return find("FindLogiD5App"); }
FERROL_EXPORT int32_t FindIcon2013App() { return find("FindIcon2013App"); }
FERROL_EXPORT int32_t FindCManerXE4App() { return find("FindCManerXE4App"); }

// #name turns the function's own name into the text that is recorded, so the two cannot drift
// apart.
#define SCRIPTED_PUT(name)                                                                                     \
    FERROL_EXPORT char16_t *name(int32_t speed, const char16_t *program, const char16_t *token,                  \
                                 const char16_t *getScript, const char16_t *setScript, const char16_t *callJson, \
                                 int32_t hasDid, int32_t regType)                                               \
    {                                                                                                          \
        return put(#name, speed, program, token, getScript, setScript, callJson, hasDid, regType);             \
    }
#define SCRIPTED_GET(name)                                                                                     \
    FERROL_EXPORT char16_t *name(int32_t speed, const char16_t *program, const char16_t *token,                  \
                                 const char16_t *getScript)                                                    \
    {                                                                                                          \
        return get(#name, speed, program, token, getScript);                                                   \
    }

// The variant built without putLogiD2 stands for a library that lacks a function.
#ifndef SCRIPTED_FERROL_WITHOUT_PUT_LOGI_D2
SCRIPTED_PUT(putLogiD2)
#endif
SCRIPTED_PUT(putLogiD5)
SCRIPTED_PUT(putIcon2013)
SCRIPTED_PUT(putCManerXE4)
SCRIPTED_GET(getLogiD2)
SCRIPTED_GET(getLogiD5)
SCRIPTED_GET(getIcon2013)
SCRIPTED_GET(getCManerXE4)

FERROL_EXPORT void freeResult(char16_t *result)
{
    {
        std::lock_guard lock(g_mutex);
        // Only the pointer's value is logged. That happens before the delete, and the lock is
        // dropped first because the delete needs no shared state.
        g_record.freed.push_back(result);
    }
    // Pairs with the new[] in answer().
    delete[] result;
}
