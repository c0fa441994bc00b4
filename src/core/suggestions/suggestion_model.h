#pragma once

#include "common/expected.h"
#include "core/kit/selectable_table_model.h"
#include "records/json_rules.h"
#include "records/people/suggestion.h"

#include <QString>

#include <vector>

namespace tavlin {

// The card title of a report: its first line of text without surrounding white space,
// cut to 50 characters followed by "..." when longer.
QString getTitle(const QString &content);
// Answered when the operator's answer is not empty (as it stands, blanks count).
bool isAnswered(const Suggestion &s);

// The signed-in member's reports as cards, in the order of the last list reply, at most
// one of them selected (kept by id).
class SuggestionModel final : public SelectableTableModel<Suggestion>
{
public:
    enum Column { Card, ColumnCount };
    enum Role {
        IdRole = Qt::UserRole + 1,
        NumberRole,     // "1234", as the server numbers it
        RegdateRole,
        TitleRole,      // getTitle of the content
        ContentRole,    // the whole content
        AnsweredRole,
        AnswerRole,
        AnswerDateRole,
    };

    explicit SuggestionModel(QObject *parent = nullptr);

    // The cards of a list reply's data; null is no cards.
    static Expected<std::vector<Suggestion>> readRows(json::Element data);

protected:
    int keyOf(const Suggestion &row) const override { return row.idsuggestion; }
    QVariant cell(const Suggestion &row, int column, int role) const override;
};

} // namespace tavlin
