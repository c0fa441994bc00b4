/*
 * Keeps the offered branches, the subset matching the search and the selected one in step, and
 * signals screens when they change. Filtering always starts from the full offered list and leaves
 * the selection alone. Only select() emits branchChanged; the other changes emit just changed().
 */
#include "core/kit/branch_picker.h"

#include "common/public.h"

namespace tavlin {

void BranchPicker::setBranches(const BranchList &branches, Options options)
{
    m_items.clear();
    for (const BranchInfoPtr &branch : branches) {
        if (!branch || (options.gradeOneOnly && branch->grade != 1)
            || (options.excludeId != 0 && branch->idbranch == options.excludeId))
            continue;
        m_items.push_back(branch);
    }
    // The first branch is selected without branchChanged, so a screen that needs its data has to
    // load it itself.
    m_selected = m_items.empty() ? nullptr : m_items.front();
    filter(QString());
}

QString BranchPicker::faceName(const BranchInfo &branch)
{
    return QString::fromStdString(branch.name) + QStringLiteral(" (")
           + formatPhoneNo(QString::fromStdString(branch.telno)) + QLatin1Char(')');
}

QString BranchPicker::fieldText() const
{
    return m_selected ? faceName(*m_selected) + QStringLiteral(" ▼") : QString();
}

void BranchPicker::filter(const QString &keyword)
{
    const QString key = keyword.toLower();
    m_filtered.clear();
    for (const BranchInfoPtr &branch : m_items) {
        if (key.isEmpty() || QString::fromStdString(branch->name).toLower().contains(key)
            || QString::fromStdString(branch->telno).contains(key))
            m_filtered.push_back(branch);
    }
    emit changed();
}

bool BranchPicker::branchFilter(const QString &text, bool submitted)
{
    filter(text);
    // The menu is optional, and its state is checked first so that typing on does not reopen an
    // open menu.
    if (m_menu) {
        if (!m_filtered.empty() && !m_menu->isMenuOpen())
            m_menu->openMenu();
        else if (m_filtered.empty() && m_menu->isMenuOpen())
            m_menu->closeMenu();
    }
    if (!submitted || m_filtered.empty())
        return false;
    select(m_filtered.front());
    if (m_menu && m_menu->isMenuOpen())
        m_menu->closeMenu();
    // Restores the full list, so the next opening is not limited to the old search.
    filter(QString());
    return true;
}

void BranchPicker::select(const BranchInfoPtr &branch)
{
    if (!branch)
        return;
    // Read before the assignment, as the comparison needs the old id; it is 0 when nothing was
    // selected.
    const int before = selectedId();
    m_selected = branch;
    emit changed();
    if (before != branch->idbranch)
        emit branchChanged(branch->idbranch);
}

void BranchPicker::preselect(int idbranch)
{
    // Cleared first, so an id that is not offered leaves no selection rather than the previous
    // one.
    m_selected = nullptr;
    for (const BranchInfoPtr &branch : m_items) {
        if (branch->idbranch == idbranch) {
            m_selected = branch;
            break;
        }
    }
    emit changed();
}

} // namespace tavlin
