#include "core/suggestions/suggestion_controller.h"

#include "core/kit/input_checks.h"

namespace tavlin {

SuggestionController::SuggestionController(ScreenHost &host, QObject *parent)
    : RegisterController(host, m_model, parent, Scope::own, Reload::drawsUnselected)
{
}

void SuggestionController::onLoadSuggestionListSelected()
{
    loadRows(&ServerCommands::getSuggestionList, m_model, &SuggestionModel::readRows);
}

bool SuggestionController::mayEdit(int idsuggestion) const
{
    const Suggestion *row = m_model.find(idsuggestion);
    return row && !isAnswered(*row);
}

void SuggestionController::onSuggestionSelected(int idsuggestion)
{
    if (m_model.selectedId() && editPanelOpen())
        closeEditPanel();
    selectRow(idsuggestion);
}

void SuggestionController::onSuggestionUpdateSelected(int idsuggestion)
{
    onSuggestionSelected(idsuggestion);
    if (!mayEdit(idsuggestion))
        return;
    openEditPanel();
    emit editFilled(QString::fromStdString(m_model.find(idsuggestion)->content));
    emit focusRequested(false);
}

Callback<int> SuggestionController::focusOn(bool onAddPanel)
{
    return {this, [this, onAddPanel](int) { emit focusRequested(onAddPanel); }};
}

bool SuggestionController::passContentCheck(const QString &text, bool onAddPanel, const QString &stored)
{
    const QString content = text.trimmed();
    const int limit = onAddPanel ? kAddLimit : kEditLimit;
    return passInputChecks(m_host,
                           {{atLeastTwo(content), kContentTooShortText, 0},
                            {withinLimit(content, limit, stored.trimmed()),
                             tooLongText(QStringLiteral("내용은"), limit, int(content.size())), 0}},
                           focusOn(onAddPanel));
}

void SuggestionController::onAddSuggestionSelect(const QString &text)
{
    if (!addPanelOpen() || !passContentCheck(text, true))
        return;
    const QString contents = text.trimmed();
    m_host.askYesNo(QStringLiteral("등록하시겠습니까?"), {this, [this, contents] {
        std::set<int> before;
        for (const Suggestion &row : m_model.rows())
            before.insert(row.idsuggestion);
        m_host.commands().registerSuggestion(
            contents,
            replyTo(ReplyRoad{
                .host = &m_host,
                .onData = {this, [this](const CommandReply &) { onRegisterSuggestionReceived(); }},
                .onNoReply = {this, [this, contents, before] {
                                  onRegisterSuggestionLost(contents, before);
                              }}}));
    }});
}

void SuggestionController::onRegisterSuggestionLost(const QString &contents, const std::set<int> &before)
{
    loadRowsAfterLostWrite(&ServerCommands::getSuggestionList, m_model, &SuggestionModel::readRows,
                           QStringLiteral("오류/불편/제안 등록"),
                           [this, sent = contents.toStdString(), before](const std::vector<Suggestion> &rows) {
                               const LostWrite found = findWritten(
                                   rows, [&](const Suggestion &row) { return before.contains(row.idsuggestion); },
                                   [&](const Suggestion &row) { return row.content == sent; });
                               if (found == LostWrite::applied)
                                   closeAddPanel();
                               return found;
                           });
}

void SuggestionController::onRegisterSuggestionReceived()
{
    closeAddPanel();
    reportAndReload(QStringLiteral("등록하였습니다."));
}

void SuggestionController::onUpdateSuggestionSelect(const QString &text)
{
    const auto target = editTarget();
    const Suggestion *row = target ? m_model.find(*target) : nullptr;
    if (!row)
        return;
    if (isAnswered(*row)) {
        closeEditPanel();
        return;
    }
    if (!passContentCheck(text, false, QString::fromStdString(row->content)))
        return;
    const int idsuggestion = row->idsuggestion;
    const QString contents = text.trimmed();
    m_host.askYesNo(QStringLiteral("변경하시겠습니까?"), {this, [this, idsuggestion, contents] {
        m_host.commands().updateSuggestion(
            idsuggestion, contents,
            replyTo(m_host, kNoReplyText, {this, [this, idsuggestion, contents](const CommandReply &) {
                        onUpdateSuggestionReceived(idsuggestion, contents);
                    }}));
    }});
}

void SuggestionController::onUpdateSuggestionReceived(int idsuggestion, const QString &text)
{
    if (const Suggestion *row = m_model.find(idsuggestion)) {
        Suggestion changed = *row;
        changed.content = text.toStdString();
        m_model.patchRow(std::move(changed));
    }
    closeEditPanel();
    m_host.notice(QStringLiteral("변경하였습니다."));
}

void SuggestionController::onSuggestionRemoveSelect(int idsuggestion)
{
    askRemove(idsuggestion, [this](int id) { sendRemove(&ServerCommands::removeSuggestion, id); });
}

} // namespace tavlin
