#pragma once

#include "app/kit/branch_picker_widget.h"
#include "app/screen_base/scene_common.h"
#include "core/drivers/man_driver_controller.h"
#include "scenes/drivers/man_driver_parts.h"

#include <QPointer>
#include <QPushButton>
#include <QTableView>

namespace tavlin {

// "/ManDriver": the drivers of one branch in a table, with an add panel and an edit panel
// above it.
class ManDriverScene final : public MyScene
{
public:
    using MyScene::MyScene;
    MySceneState *createState() const override;
};

// Draws ManDriverController and forwards presses to it. The focus starts in the branch
// search (in the branch field when the member has one branch); Enter walks a panel's
// fields and confirms on the last.
class ManDriverSceneState final : public MySceneState
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ManDriverSceneState)

public:
    ManDriverSceneState();

    ManDriverController &controller() { return m_controller; }
    BranchPickerWidget *picker() const { return m_picker; }
    QPushButton *addButton() const { return m_addButton; }
    DriverPanel *addPanel() const { return m_addPanel; }
    DriverPanel *editPanel() const { return m_editPanel; }
    QTableView *table() const { return m_table; }
    // The "관리" cell of a row.
    DriverRowButtons *rowButtons(int row) const;

protected:
    void onInitState() override;
    void build() override;
    QWidget *buildBody() override;

private:
    void redraw();
    void rebuildRowButtons();
    void showHighlight();

    ManDriverController m_controller{*this};
    QPointer<BranchPickerWidget> m_picker;
    QPointer<QPushButton> m_addButton;
    QPointer<DriverPanel> m_addPanel;
    QPointer<DriverPanel> m_editPanel;
    QPointer<QTableView> m_table;
};

} // namespace tavlin
