#pragma once

#include <QString>

namespace tavlin {

// The signed-in member's files: the held payments' journal and the registrations left
// unknown, each written by its own keeper under the journal's one lock. Sign-in opens both
// (the registrations an earlier build wrote into the payment journal move to their own file
// once), sign-out closes both.
class DeskJournals final
{
public:
    DeskJournals() = delete;

    static void open(const QString &serverRoot, int idstaff);
    static void close();
    // What opening them left to tell the operator, once; then "".
    static QString takeAlert();
};

} // namespace tavlin
