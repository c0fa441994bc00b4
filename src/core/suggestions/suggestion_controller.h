#pragma once

#include "core/kit/register_controller.h"
#include "core/suggestions/suggestion_model.h"

#include <QString>

#include <set>

namespace tavlin {

// The signed-in member's reports to the operator (the register rules of RegisterController,
// over the member's own list): the cards, the open card and the writes with their checks,
// questions and replies. Every member may write them; no right is checked.
//
// An answered report is never changed: it has no "변경" and the change is refused here
// too. A reload keeps the selected report by id with its card closed, and closes the edit
// panel when the report is gone or has been answered meanwhile.
class SuggestionController final : public RegisterController
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SuggestionController)

public:
    // The most characters a new report, and a changed one, may hold.
    static constexpr int kAddLimit = 3000;
    static constexpr int kEditLimit = 5000;

    explicit SuggestionController(ScreenHost &host, QObject *parent = nullptr);

    SuggestionModel &model() { return m_model; }

    void onLoadSuggestionListSelected();

    // A click on a card: it opens, and an open edit panel closes (even on that card).
    void onSuggestionSelected(int idsuggestion);
    // "변경" on a card that has no answer: selects it, then fills and opens the edit panel.
    void onSuggestionUpdateSelected(int idsuggestion);

    void onAddSuggestionSelect(const QString &text);
    void onUpdateSuggestionSelect(const QString &text);
    // "삭제" on a card (answered ones too): the question, then the removal.
    void onSuggestionRemoveSelect(int idsuggestion);

signals:
    // Put text into the edit panel.
    void editFilled(const QString &text);
    // Focus the add panel's field (true) or the edit panel's.
    void focusRequested(bool onAddPanel);

protected:
    void loadList() override { onLoadSuggestionListSelected(); }
    void addPanelOpened() override { emit focusRequested(true); }
    bool mayWrite() override { return true; }
    bool mayEdit(int idsuggestion) const override;

private:
    Callback<int> focusOn(bool onAddPanel);
    // stored: the text being changed, which passes as loaded however long it is.
    bool passContentCheck(const QString &text, bool onAddPanel, const QString &stored = {});
    void onRegisterSuggestionReceived();
    // SUGGADD without a reply: the list again, and whether the suggestion is on it.
    void onRegisterSuggestionLost(const QString &contents, const std::set<int> &before);
    void onUpdateSuggestionReceived(int idsuggestion, const QString &text);

    SuggestionModel m_model;
};

} // namespace tavlin
