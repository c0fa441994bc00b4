#pragma once

#include "app/kit/branch_picker_widget.h"
#include "app/screen_base/scene_common.h"
#include "core/notices/man_notice_controller.h"
#include "scenes/notices/man_notice_parts.h"

#include <QPointer>
#include <QPushButton>
#include <QTableView>

namespace tavlin {

class RowButtons;

// "/ManNotice": the notices of one branch in a table, with an add panel and an edit panel
// above it.
class ManNoticeScene final : public MyScene
{
public:
    using MyScene::MyScene;
    MySceneState *createState() const override;
};

// Draws ManNoticeController and forwards presses to it. The focus starts in the branch
// search (in the branch field when the member has one branch); in a panel Enter goes from
// the title to the content, where it starts a new line.
class ManNoticeSceneState final : public MySceneState
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ManNoticeSceneState)

public:
    ManNoticeSceneState();

    ManNoticeController &controller() { return m_controller; }
    NoticePanel *addPanel() const { return m_addPanel; }
    NoticePanel *editPanel() const { return m_editPanel; }
    QTableView *table() const { return m_table; }
    BranchPickerWidget *picker() const { return m_picker; }
    QPushButton *addButton() const { return m_addButton; }
    // "변경" (0) or "삭제" (1) of a row.
    QPushButton *rowButton(int row, int which) const;

protected:
    void onInitState() override;
    void build() override;
    QWidget *buildBody() override;

private:
    void redraw();
    void fitColumns();
    int idAt(int row);

    ManNoticeController m_controller{*this};
    QPointer<BranchPickerWidget> m_picker;
    QPointer<QPushButton> m_addButton;
    QPointer<NoticePanel> m_addPanel;
    QPointer<NoticePanel> m_editPanel;
    QPointer<QTableView> m_table;
    QPointer<RowButtons> m_rowButtons;
};

} // namespace tavlin
