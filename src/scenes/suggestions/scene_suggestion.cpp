/*
 * Connects the suggestion screen's widgets with its controller, which decides which panel is open
 * and which report a press concerns. Presses send the controller an id or a panel's text; its
 * signals fill the edit panel, set the focus or run redraw(), which copies the open and closed
 * states back to the widgets. The widgets are made in buildBody(), later than the connections in
 * the constructor.
 */
#include "scenes/suggestions/scene_suggestion.h"

#include "app/kit/fields/limited_text_edit.h"
#include "app/kit/list_view.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tavlin {

MySceneState *SuggestionScene::createState() const
{
    return new SuggestionSceneState;
}

SuggestionSceneState::SuggestionSceneState()
{
    connect(&m_controller, &SuggestionController::changed, this, &SuggestionSceneState::redraw);
    // The edit panel is used here without a null check, as both panels are in the focus handler
    // below, so these signals must come after buildBody().
    connect(&m_controller, &SuggestionController::editFilled, this,
            [this](const QString &text) { m_editPanel->fill(text); });
    connect(&m_controller, &SuggestionController::focusRequested, this, [this](bool onAddPanel) {
        (onAddPanel ? m_addPanel : m_editPanel)->field()->setFocus(Qt::OtherFocusReason);
    });
}

void SuggestionSceneState::onInitState()
{
    m_controller.start();
}

void SuggestionSceneState::build()
{
    // m_addButton is set by buildBody(), so the base class's build has to come before the focus.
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
    // Without this, a surrounding dialog could make the button its default and press it on Enter.
    m_addButton->setAutoDefault(false);
    top->addStretch(1);
    top->addWidget(m_addButton);
    column->addLayout(top);

    m_addPanel = new SuggestionPanel(SuggestionPanel::Kind::add, body);
    m_editPanel = new SuggestionPanel(SuggestionPanel::Kind::edit, body);
    column->addWidget(m_addPanel);
    column->addWidget(m_editPanel);

    m_list = new QListView(body);
    m_list->setObjectName(QStringLiteral("suggestionCards"));
    m_list->setModel(&m_controller.model());
    // Has to exist before the connection to its buttons() below.
    m_cards = new SuggestionCards(m_list);
    // A press anywhere on a card opens it.
    m_list->viewport()->setCursor(Qt::PointingHandCursor);
    column->addWidget(m_list, 1);
    // Enter opens a card, as a press on it does: its first button may be "삭제" (an answered
    // report has no "변경").
    setEnterClicks(m_list);
    // Passes the id and not the row, because rows may shift when the model changes while an id
    // stays with its report.
    connect(m_list, &QListView::clicked, this,
            [this](const QModelIndex &at) { m_controller.onSuggestionSelected(idAt(at.row())); });
    connect(m_cards->buttons(), &RowButtons::pressed, this, [this](int which, int row) {
        if (which == SuggestionCards::change)
            m_controller.onSuggestionUpdateSelected(idAt(row));
        else
            m_controller.onSuggestionRemoveSelect(idAt(row));
    });

    connect(m_addButton, &QPushButton::clicked, &m_controller, &SuggestionController::openAddPanel);
    // The text is read when the confirmation comes, not now, so the controller gets what the field
    // holds at that moment.
    m_addPanel->onConfirm({this, [this] { m_controller.onAddSuggestionSelect(m_addPanel->text()); }});
    m_addPanel->onCancel({this, [this] { m_controller.closeAddPanel(); }});
    m_editPanel->onConfirm({this, [this] { m_controller.onUpdateSuggestionSelect(m_editPanel->text()); }});
    m_editPanel->onCancel({this, [this] { m_controller.closeEditPanel(); }});

    // Sets the first visibility of both panels, and makes up for changes signalled before the
    // widgets existed.
    redraw();
    return body;
}

void SuggestionSceneState::redraw()
{
    // Null until buildBody() has run, and again once the panel is destroyed, as it is held in a
    // QPointer. The other widgets are set in the same function, so this one check stands for them.
    if (!m_addPanel)
        return;
    // The button and the add panel take turns: one is hidden while the other is shown.
    m_addButton->setVisible(!m_controller.addPanelOpen());
    m_addPanel->setVisible(m_controller.addPanelOpen());
    m_editPanel->setVisible(m_controller.editPanelOpen());
    // Every card shows only its header line while the edit panel is open.
    m_cards->setOpens(!m_controller.editPanelOpen());
}

int SuggestionSceneState::idAt(int row)
{
    return m_controller.model().index(row, 0).data(SuggestionModel::IdRole).toInt();
}

} // namespace tavlin
