#pragma once

#include "records/people/branch.h"

#include <QObject>
#include <QString>

namespace tavlin {

// Opens, closes and tells whether a screen's branch menu is open; the widget that draws the
// menu implements it and hands it to the picker.
class MenuHandle
{
public:
    virtual ~MenuHandle() = default;
    virtual void openMenu() = 0;
    virtual void closeMenu() = 0;
    virtual bool isMenuOpen() const = 0;
};

// Which of the staff member's branches a picker offers.
struct BranchPickerOptions
{
    bool gradeOneOnly = false; // only branches that take calls
    int excludeId = 0;         // a branch left out (a settings import's own branch)
};

// The branch picker of the management screens: the offered branches of the signed-in
// staff member, a search that filters them, and the selected one. Each screen has its own.
//
//     m_picker.setBranches(staff.branch, {.gradeOneOnly = true});
//     connect(&m_picker, &BranchPicker::branchChanged, this, &Controller::load);
class BranchPicker final : public QObject
{
    Q_OBJECT

public:
    using Options = BranchPickerOptions;

    explicit BranchPicker(QObject *parent = nullptr) : QObject(parent) {}

    // The offered branches, in list order; the first becomes the selected one.
    void setBranches(const BranchList &branches, Options options = {});
    // The menu the search opens and closes: the last copy of the picker that was used.
    void setMenu(MenuHandle *menu) { m_menu = menu; }
    MenuHandle *menu() const { return m_menu; }

    // "name (dashed phone)"; "name ()" without a phone.
    static QString faceName(const BranchInfo &branch);
    // faceName of the selected branch followed by " ▼"; "" when none is offered.
    QString fieldText() const;
    const BranchList &items() const { return m_items; }
    const BranchList &filtered() const { return m_filtered; }
    BranchInfoPtr selected() const { return m_selected; }
    int selectedId() const { return m_selected ? m_selected->idbranch : 0; }
    // The search field is shown only with more than one branch.
    bool searchShown() const { return m_items.size() > 1; }

    // The branches whose lower-cased name contains the lower-cased keyword, or whose stored
    // phone text contains it; every branch for "".
    void filter(const QString &keyword);
    // The search field's text changed (submitted false) or Enter was pressed in it: the
    // menu opens when something matches and closes when nothing does; Enter picks the
    // first match. True when the search field is to be emptied.
    bool branchFilter(const QString &text, bool submitted);
    // Makes branch the selected one; branchChanged only when its id differs.
    void select(const BranchInfoPtr &branch);
    // Shows a stored choice without reporting it: the offered branch of that id, or none
    // when no offered branch has it (the field then shows its hint).
    void preselect(int idbranch);

signals:
    void changed();
    void branchChanged(int idbranch);

private:
    BranchList m_items;
    BranchList m_filtered;
    BranchInfoPtr m_selected;
    MenuHandle *m_menu = nullptr;
};

} // namespace tavlin
