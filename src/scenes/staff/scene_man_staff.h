#pragma once

#include "app/kit/branch_picker_widget.h"
#include "app/screen_base/scene_common.h"
#include "core/staff/man_staff_controller.h"
#include "scenes/staff/man_staff_parts.h"

#include <QListView>
#include <QPointer>
#include <QPushButton>

namespace tavlin {

// "/ManStaff": the staff members of one branch as cards (StaffCards), with an add panel and an edit
// panel above them.
class ManStaffScene final : public MyScene
{
public:
    using MyScene::MyScene;
    MySceneState *createState() const override;
};

// Draws ManStaffController and forwards presses to it. The focus starts in the branch
// search (in the branch field when the member has one branch); Enter walks a panel's
// fields and confirms on the last.
class ManStaffSceneState final : public MySceneState
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ManStaffSceneState)

public:
    ManStaffSceneState();

    ManStaffController &controller() { return m_controller; }
    StaffPanel *addPanel() const { return m_addPanel; }
    StaffPanel *editPanel() const { return m_editPanel; }
    QListView *list() const { return m_list; }
    StaffCards *cards() const { return m_cards; }
    BranchPickerWidget *picker() const { return m_picker; }
    QPushButton *addButton() const { return m_addButton; }

protected:
    void onInitState() override;
    void build() override;
    QWidget *buildBody() override;

private:
    void redraw();
    int idAt(int row);

    ManStaffController m_controller{host()};
    QPointer<BranchPickerWidget> m_picker;
    QPointer<QPushButton> m_addButton;
    QPointer<StaffPanel> m_addPanel;
    QPointer<StaffPanel> m_editPanel;
    QPointer<QListView> m_list;
    StaffCards *m_cards = nullptr;
};

} // namespace tavlin
