/*
 * Keeps one process-wide list of the live holders: each joins it when constructed and leaves when
 * destroyed, so names() can gather the entries of all of them.
 */
#include "core/screen_base/unknown_registrations.h"

#include <algorithm>
#include <vector>

namespace tavlin {

namespace {

std::vector<const UnknownRegistrations *> &holders()
{
    static std::vector<const UnknownRegistrations *> all;
    return all;
}

} // namespace

UnknownRegistrations::UnknownRegistrations()
{
    holders().push_back(this);
}

UnknownRegistrations::~UnknownRegistrations()
{
    std::erase(holders(), this);
}

void UnknownRegistrations::add(int key, const QString &name)
{
    // Adding a key again replaces its name, so it is listed once.
    m_names[key] = name;
}

void UnknownRegistrations::remove(int key)
{
    m_names.erase(key);
}

QStringList UnknownRegistrations::names()
{
    QStringList all;
    for (const UnknownRegistrations *holder : holders())
        for (const auto &[key, name] : holder->m_names)
            all << name;
    return all;
}

} // namespace tavlin
