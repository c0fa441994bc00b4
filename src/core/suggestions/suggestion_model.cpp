/*
 * Turns suggestion records into data for cards: readRows parses a list reply into rows, and cell
 * answers each role from one row, with getTitle shortening the content and isAnswered testing the
 * answer text.
 */
#include "core/suggestions/suggestion_model.h"

#include "core/screen_base/list_reply.h"
#include "core/kit/list_roles.h"

namespace tavlin {

namespace {

constexpr qsizetype kTitleLength = 50;

} // namespace

QString getTitle(const QString &content)
{
    QString title = content.trimmed();
    // Trimming first drops leading blank lines, so a line break found here ends a line that has
    // text: "\n\n Hello \nmore" gives "Hello".
    if (const qsizetype feed = title.indexOf(QLatin1Char('\n')); feed >= 0)
        title = title.left(feed).trimmed();
    // The dots come on top of the limit: a line of 51 UTF-16 units gives the first 50 plus "...",
    // 53 in all.
    if (title.size() > kTitleLength)
        return title.left(kTitleLength) + QStringLiteral("...");
    return title;
}

bool isAnswered(const Suggestion &s)
{
    return !s.answer.empty();
}

SuggestionModel::SuggestionModel(QObject *parent) : SelectableTableModel(ColumnCount, parent) {}

Expected<std::vector<Suggestion>> SuggestionModel::readRows(json::Element data)
{
    return json::readListOrNull(data, &Suggestion::fromJson);
}

QVariant SuggestionModel::cell(const Suggestion &row, int, int role) const
{
    switch (role) {
    case Qt::DisplayRole:
    case TitleRole: return getTitle(QString::fromStdString(row.content));
    case IdRole: return row.idsuggestion;
    // An id, not an amount: no thousands separator.
    case NumberRole: return QString::number(row.idsuggestion);
    case RegdateRole: return QString::fromStdString(row.regdate);
    case ContentRole: return QString::fromStdString(row.content);
    case AnsweredRole: return isAnswered(row);
    case AnswerRole: return QString::fromStdString(row.answer);
    case AnswerDateRole: return QString::fromStdString(row.answerdate);
    case SelectedRowRole: return isDrawnSelected(row);
    default: return {};
    }
}

} // namespace tavlin
