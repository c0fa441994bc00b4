#pragma once

#include "app/screen_base/scene_common.h"
#include "core/suggestions/suggestion_controller.h"
#include "scenes/suggestions/suggestion_parts.h"

#include <QListView>
#include <QPointer>
#include <QPushButton>

namespace tavlin {

// "/Suggestion": the signed-in member's reports of errors, inconveniences and proposals
// to the operator as cards (SuggestionCards), with an add panel and an edit panel above them.
class SuggestionScene final : public MyScene
{
public:
    using MyScene::MyScene;
    MySceneState *createState() const override;
};

// Draws SuggestionController and forwards presses to it. The focus starts on
// "오류/불편/제안 등록"; an open panel takes it into its field, where Enter starts a new line.
class SuggestionSceneState final : public MySceneState
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SuggestionSceneState)

public:
    SuggestionSceneState();

    SuggestionController &controller() { return m_controller; }
    SuggestionPanel *addPanel() const { return m_addPanel; }
    SuggestionPanel *editPanel() const { return m_editPanel; }
    QListView *list() const { return m_list; }
    SuggestionCards *cards() const { return m_cards; }
    QPushButton *addButton() const { return m_addButton; }

protected:
    void onInitState() override;
    void build() override;
    QWidget *buildBody() override;

private:
    void redraw();
    int idAt(int row);

    SuggestionController m_controller{host()};
    QPointer<QPushButton> m_addButton;
    QPointer<SuggestionPanel> m_addPanel;
    QPointer<SuggestionPanel> m_editPanel;
    QPointer<QListView> m_list;
    SuggestionCards *m_cards = nullptr;
};

} // namespace tavlin
