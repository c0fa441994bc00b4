#pragma once

#include <functional>

#include <QString>

namespace tavlin {

class ServerCommands;

// What the board's per-call actions and driver assignment need of their screen: the
// command methods, the yes/no question, the one-line notice and the alert, and the fetch
// of one call whose reply patches its row. Answers and replies come later, and not once
// the screen ended.
class BoardActionHost
{
public:
    virtual ~BoardActionHost() = default;

    virtual ServerCommands &commands() = 0;
    virtual void askYesNo(const QString &question, std::function<void()> onYes,
                          std::function<void()> onNo = {}) = 0;
    virtual void showNotice(const QString &text) = 0;
    virtual void showAlert(const QString &text) = 0;
    // "DRCALLGET"; its reply goes to the board's onDrCallInfoReceived.
    virtual void refetchCall(int iddrcall) = 0;
};

} // namespace tavlin
