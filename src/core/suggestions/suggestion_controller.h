#pragma once

#include "core/screen_base/callback.h"
#include "core/suggestions/suggestion_model.h"

#include <QObject>
#include <QString>

#include <set>

namespace tavlin {

class ScreenHost;

// The signed-in member's reports to the operator: the cards, the open card, the add and
// edit panels and the writes with their checks, questions and replies. Every member may
// write them; no right is checked.
//
// An answered report is never changed: it has no "변경" and the change is refused here
// too. A reload keeps the selected report by id with its card closed, and closes the edit
// panel when the report is gone or has been answered meanwhile.
class SuggestionController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SuggestionController)

public:
    static constexpr int kFirstLoadDelayMs = 100;
    // The most characters a new report, and a changed one, may hold.
    static constexpr int kAddLimit = 3000;
    static constexpr int kEditLimit = 5000;

    explicit SuggestionController(ScreenHost &host, QObject *parent = nullptr);

    SuggestionModel &model() { return m_model; }
    bool addPanelOpen() const { return m_addOpen; }
    bool editPanelOpen() const { return m_editOpen; }

    // Loads the list 100 ms later.
    void start();
    void onLoadSuggestionListSelected();

    // A click on a card: it opens, and an open edit panel closes.
    void onSuggestionSelected(int idsuggestion);
    // "변경" on a card that has no answer: selects it, then fills and opens the edit panel.
    void onSuggestionUpdateSelected(int idsuggestion);
    void openAddPanel();
    void closeAddPanel();
    void closeEditPanel();

    void onAddSuggestionSelect(const QString &text);
    void onUpdateSuggestionSelect(const QString &text);
    // "삭제" on a card (answered ones too): the question, then the removal.
    void onSuggestionRemoveSelect(int idsuggestion);

signals:
    void changed();
    // Put text into the edit panel.
    void editFilled(const QString &text);
    // Focus the add panel's field (true) or the edit panel's.
    void focusRequested(bool onAddPanel);

private:
    Callback<int> focusOn(bool onAddPanel);
    // stored: the text being changed, which passes as loaded however long it is.
    bool passContentCheck(const QString &text, bool onAddPanel, const QString &stored = {});
    void onGetSuggestionListReceived(std::vector<Suggestion> rows);
    void onRegisterSuggestionReceived();
    // SUGGADD without a reply: the list again, and whether the suggestion is on it.
    void onRegisterSuggestionLost(const QString &contents, const std::set<int> &before);
    void onUpdateSuggestionReceived(int idsuggestion, const QString &text);
    void onRemoveSuggestionReceived();

    ScreenHost &m_host;
    SuggestionModel m_model;
    bool m_addOpen = false;
    bool m_editOpen = false;
};

} // namespace tavlin
