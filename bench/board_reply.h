#pragma once

#include <QByteArray>

namespace tavlin::bench {

inline constexpr int kBoardCalls = 5000;

// A "CALLLISTGET" reply of 5,000 rows. Generations differ in one row of every hundred (a
// state and a fee moved on), as between two 5 s refreshes of a busy office.
QByteArray makeBoardReply(int generation);
// The two generations, made once for the timed runs.
const QByteArray &boardReply(int generation);

} // namespace tavlin::bench
