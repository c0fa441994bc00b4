#pragma once

#include "core/branch_picker.h"
#include "core/man_staff_form.h"
#include "core/man_staff_model.h"

#include <QObject>
#include <QString>

namespace tavlin {

class ScreenHost;

// The staff register of one branch: the picker, the cards, the selection, the add and edit
// panels and the writes with their checks, questions and replies. The widget draws it and
// forwards presses; the panels' texts stay in the widget until a confirm button is pressed.
//
// Selecting another card closes an open edit panel, so the values filled in for one member
// are never sent for another. A reload keeps the selected member (by id) and the edit panel
// targeting them while they are still listed.
class ManStaffController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ManStaffController)

public:
    static constexpr int kFirstLoadDelayMs = 100;

    explicit ManStaffController(ScreenHost &host, QObject *parent = nullptr);

    BranchPicker &picker() { return m_picker; }
    ManStaffModel &model() { return m_model; }
    bool addPanelOpen() const { return m_addOpen; }
    bool editPanelOpen() const { return m_editOpen; }

    // Offers every branch of the signed-in member and loads the first 100 ms later.
    void start();
    void onLoadStaffListSelected();

    void onStaffSelected(int idstaff);
    // "변경" on a card: selects it, then fills and opens the edit panel.
    void onStaffUpdateSelected(int idstaff);
    void openAddPanel();
    void closeAddPanel();
    void closeEditPanel();

    void onAddStaffSelect(const StaffForm &form);
    void onUpdateStaffSelect(const StaffForm &form);
    // "삭제" on a card: the question, then the removal unless it is oneself.
    void onStaffRemoveSelect(int idstaff);

signals:
    void changed();
    // Put form into the edit panel.
    void editFilled(const tavlin::StaffForm &form);
    // A registration went through: the add panel's passwords are emptied.
    void addPasswordsCleared();
    void focusRequested(tavlin::StaffField field, bool onAddPanel);

private:
    void onBranchChanged();
    Callback<int> focusOn(bool onAddPanel);
    void sendUpdate(int idstaff, const StaffForm &form);
    void onStaffRemoveSelected(int idstaff);
    void onGetStaffListReceived(std::vector<Staff2> rows);
    void onRegisterStaffReceived();
    void onUpdateStaffReceived(int idstaff, const StaffForm &form);
    void onRemoveStaffReceived();

    ScreenHost &m_host;
    BranchPicker m_picker;
    ManStaffModel m_model;
    bool m_addOpen = false;
    bool m_editOpen = false;
};

} // namespace tavlin
