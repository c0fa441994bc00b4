#include "scenes/suggestions/scene_suggestion.h"

#include "app/kit/fields/limited_text_edit.h"
#include "app/kit/list_view.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tavlin {

MySceneState *SuggestionScene::createState() const
{
    return new SuggestionSceneState;
}

SuggestionSceneState::SuggestionSceneState()
{
    connect(&m_controller, &SuggestionController::changed, this, &SuggestionSceneState::redraw);
    connect(&m_controller, &SuggestionController::editFilled, this,
            [this](const QString &text) { m_editPanel->fill(text); });
    connect(&m_controller, &SuggestionController::focusRequested, this, [this](bool onAddPanel) {
        (onAddPanel ? m_addPanel : m_editPanel)->field()->setFocus(Qt::OtherFocusReason);
    });
    followRows(m_controller.model(), this, [this] { rebuildCards(); }, [this](int row) { redrawCard(row); });
}

void SuggestionSceneState::onInitState()
{
    m_controller.start();
}

void SuggestionSceneState::build()
{
    MySceneState::build();
    m_addButton->setFocus(Qt::OtherFocusReason);
}

QWidget *SuggestionSceneState::buildBody()
{
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("suggestionBody"));
    body->setAttribute(Qt::WA_StyledBackground);
    auto *column = new QVBoxLayout(body);

    auto *top = new QHBoxLayout;
    m_addButton = new QPushButton(QStringLiteral("오류/불편/제안 등록"), body);
    m_addButton->setObjectName(QStringLiteral("suggestionAddButton"));
    m_addButton->setAutoDefault(false);
    top->addStretch(1);
    top->addWidget(m_addButton);
    column->addLayout(top);

    m_addPanel = new SuggestionPanel(SuggestionPanel::Kind::add, body);
    m_editPanel = new SuggestionPanel(SuggestionPanel::Kind::edit, body);
    column->addWidget(m_addPanel);
    column->addWidget(m_editPanel);

    auto *scroll = new QScrollArea(body);
    scroll->setObjectName(QStringLiteral("suggestionCards"));
    scroll->setWidgetResizable(true);
    m_cardArea = new QWidget;
    m_cardArea->setObjectName(QStringLiteral("suggestionCardArea"));
    m_cardColumn = new QVBoxLayout(m_cardArea);
    m_cardColumn->addStretch(1);
    scroll->setWidget(m_cardArea);
    column->addWidget(scroll, 1);
    // The cards' keys. Enter opens a card, as a press on it does: its first button may be
    // "삭제" (an answered suggestion has no "변경").
    const auto choose = [this](int row) {
        if (SuggestionCard *card = m_cards.value(row))
            m_controller.onSuggestionSelected(card->idsuggestion());
    };
    setUpCardList(scroll, m_controller.model(),
                  {[this](int row) -> QWidget * { return m_cards.value(row); }, choose, choose});

    connect(m_addButton, &QPushButton::clicked, &m_controller, &SuggestionController::openAddPanel);
    m_addPanel->onConfirm({this, [this] { m_controller.onAddSuggestionSelect(m_addPanel->text()); }});
    m_addPanel->onCancel({this, [this] { m_controller.closeAddPanel(); }});
    m_editPanel->onConfirm({this, [this] { m_controller.onUpdateSuggestionSelect(m_editPanel->text()); }});
    m_editPanel->onCancel({this, [this] { m_controller.closeEditPanel(); }});

    rebuildCards();
    redraw();
    return body;
}

void SuggestionSceneState::redraw()
{
    if (!m_addPanel)
        return;
    m_addButton->setVisible(!m_controller.addPanelOpen());
    m_addPanel->setVisible(m_controller.addPanelOpen());
    m_editPanel->setVisible(m_controller.editPanelOpen());
    // Every card shows only its header line while the edit panel is open.
    for (int row = 0; row < m_cards.size(); ++row)
        redrawCard(row);
}

void SuggestionSceneState::rebuildCards()
{
    if (!m_cardArea)
        return;
    dropCards(m_cards, m_cardColumn);
    const SuggestionModel &model = m_controller.model();
    for (int row = 0; row < model.rowCount(); ++row) {
        auto *card = new SuggestionCard(m_cardArea);
        connect(card, &SuggestionCard::actionRequested, this,
                [this](SuggestionCard::Action action, int idsuggestion) {
                    switch (action) {
                    case SuggestionCard::Action::select: return m_controller.onSuggestionSelected(idsuggestion);
                    case SuggestionCard::Action::change: return m_controller.onSuggestionUpdateSelected(idsuggestion);
                    case SuggestionCard::Action::remove: return m_controller.onSuggestionRemoveSelect(idsuggestion);
                    }
                });
        // Above the stretch that keeps the cards at the top.
        m_cardColumn->insertWidget(row, card);
        m_cards << card;
        redrawCard(row);
    }
}

void SuggestionSceneState::redrawCard(int row)
{
    if (row >= 0 && row < m_cards.size() && m_cards[row])
        m_cards[row]->showRow(m_controller.model().index(row, 0), m_controller.editPanelOpen());
}

} // namespace tavlin
