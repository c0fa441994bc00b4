#pragma once

#include <QString>
#include <QStringList>

#include <map>

namespace tavlin {

// The registrations a tab or the board sent whose reply was lost and whose look-up has not
// told yet whether the server stored them: the window asks before it closes on them, since
// nothing looks them up after the restart. Each holder keeps one; its entries go with it.
class UnknownRegistrations final
{
public:
    UnknownRegistrations();
    ~UnknownRegistrations();
    UnknownRegistrations(const UnknownRegistrations &) = delete;
    UnknownRegistrations &operator=(const UnknownRegistrations &) = delete;

    // `name` tells the operator which call it is (its phone and places, "호출 12").
    void add(int key, const QString &name);
    void remove(int key);

    // Every holder's, in the order the holders were made.
    static QStringList names();

private:
    std::map<int, QString> m_names;
};

} // namespace tavlin
