#pragma once
// One job of the bridge program: the command line, the request taken from the shared block,
// the port chosen by mode and program type, and the answer written back.

#include "ports/call_port.h"
#include "startup/call_port_request.h"

#include <optional>
#include <string>
#include <string_view>

namespace tavlin::bridge {

inline constexpr std::u16string_view kCommandLinePrefix = u"ferrolx";
// Appended to the message of a failed write whose order window could not be closed.
inline constexpr std::u16string_view kOrderWindowOpenNote = u" (주문창이 열려 있음)";

// Appends the note, shortening the message so that both fit the record's 999 characters.
void noteOrderWindowOpen(std::u16string &message);

// The block's name: the whole command line, trimmed, when it begins with "ferrolx".
std::optional<std::u16string> acceptCommandLine(std::u16string_view commandLine);

// Runs the request on a local copy: chooses the port, runs its read or write road, and
// turns every exception into code 3 with its text.
void runRequest(CallPortRequest &request, WindowSystem &ws, OleModule ole, const PortChooser &choosePort = makePort);

enum class JobOutcome { Done, OpenFailed, MapFailed, BlockShrank };

// The whole job on the named block: job state 1, copy out, run, copy back, job state 2.
// A block that cannot be opened or mapped, or that shrank while the job ran, is left
// untouched (a line on standard output). Nothing is thrown.
JobOutcome runJob(std::u16string_view blockName, WindowSystem &ws, OleModule ole, const PortChooser &choosePort = makePort);

} // namespace tavlin::bridge
