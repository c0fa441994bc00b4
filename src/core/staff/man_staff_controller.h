#pragma once

#include "core/staff/man_staff_form.h"
#include "core/staff/man_staff_model.h"
#include "core/kit/register_controller.h"

#include <QString>

#include <set>

namespace tavlin {

class ScreenHost;

// The staff register of one branch (the register rules of RegisterController): the cards,
// the writes with their checks, questions and replies. The widget draws it and forwards
// presses; the panels' texts stay in the widget until a confirm button is pressed.
class ManStaffController final : public RegisterController
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ManStaffController)

public:
    explicit ManStaffController(ScreenHost &host, QObject *parent = nullptr);

    ManStaffModel &model() { return m_model; }

    void onLoadStaffListSelected();
    void onStaffSelected(int idstaff);
    // "변경" on a card: selects it, then fills and opens the edit panel.
    void onStaffUpdateSelected(int idstaff);

    void onAddStaffSelect(const StaffForm &form);
    void onUpdateStaffSelect(const StaffForm &form);
    // "삭제" on a card: the question, then the removal unless it is oneself.
    void onStaffRemoveSelect(int idstaff);

signals:
    // Put form into the edit panel.
    void editFilled(const tavlin::StaffForm &form);
    // A registration went through: the add panel's passwords are emptied.
    void addPasswordsCleared();
    void focusRequested(tavlin::StaffField field, bool onAddPanel);
    // The member dropped their own staff right: this screen is no longer theirs.
    void leaveRequested();

protected:
    void loadList() override { onLoadStaffListSelected(); }
    void addPanelOpened() override;
    bool mayWrite() override;

private:
    Callback<int> focusOn(bool onAddPanel);
    void sendUpdate(int idstaff, const StaffForm &form);
    void onStaffRemoveSelected(int idstaff);
    void onRegisterStaffReceived();
    // STAFFREG without a reply: the list again, and whether the member is on it.
    void onRegisterStaffLost(const QString &loginId, const std::set<int> &before);
    void onUpdateStaffReceived(int idstaff, const StaffForm &form);
    // The signed-in record takes the member's own change; true when it lost the staff right.
    bool followOwnChange(const StaffForm &form);

    ManStaffModel m_model;
};

} // namespace tavlin
