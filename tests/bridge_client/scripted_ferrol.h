#pragma once
// A scripted bridge library: the 13 C functions of the real one, answering as the test says
// and recording how they were called. The test program links it, and Ferrol opens the same
// file by its path, so both see one script.

#include <chrono>
#include <optional>
#include <set>
#include <string>
#include <vector>

#define SCRIPTED_FERROL_API __attribute__((visibility("default")))

namespace scripted_ferrol {

struct Script
{
    // Find functions that answer "running" (e.g. "FindLogiD2App").
    std::set<std::string> running;
    // What every put and get returns; nothing: a null pointer.
    std::optional<std::u16string> answer = std::u16string(u"{\"result\":0}");
    // put and get block until release() is called.
    bool hang = false;
};

struct Call
{
    std::string function;
    int speed = 0;
    std::u16string program;
    std::u16string token;
    std::u16string getScript;
    std::u16string setScript;
    std::u16string callJson;
    int hasDid = -1;
    int regType = -1;
};

struct Record
{
    std::vector<std::string> finds; // find functions in the order they were asked
    std::vector<Call> calls;        // put and get calls
    std::vector<const void *> returned;
    std::vector<const void *> freed;
};

SCRIPTED_FERROL_API void reset(Script script);
SCRIPTED_FERROL_API Record record();
// Lets a hanging put or get return.
SCRIPTED_FERROL_API void release();
// True once a put or get has been entered (and may be hanging), within the time.
SCRIPTED_FERROL_API bool waitForCall(std::chrono::milliseconds within);

} // namespace scripted_ferrol
