/*
 * Drives the suggestion screen: it loads the reports, tracks which of the two panels is open, and
 * sends additions, changes and removals after a question. Two flags hold the panel state, and the
 * changed signal tells the view to read them again. Additions and removals load the list anew,
 * while a change patches its row. An addition without a reply is searched for in a fresh list
 * before its outcome is settled.
 */
#include "core/suggestions/suggestion_controller.h"

#include "core/kit/input_checks.h"
#include "core/screen_base/lost_write.h"
#include "core/screen_base/reply_road.h"
#include "core/screen_base/screen_host.h"

namespace tavlin {

namespace {

const QString kFirstLoadTimer = QStringLiteral("firstLoad");

} // namespace

SuggestionController::SuggestionController(ScreenHost &host, QObject *parent)
    : QObject(parent), m_host(host)
{
}

void SuggestionController::start()
{
    m_host.timers().start(kFirstLoadTimer, kFirstLoadDelayMs, [this] { onLoadSuggestionListSelected(); });
}

void SuggestionController::onLoadSuggestionListSelected()
{
    m_host.commands().getSuggestionList(
        replyTo(m_host, kNoReplyText, &SuggestionModel::readRows,
                {this, [this](std::vector<Suggestion> rows) { onGetSuggestionListReceived(std::move(rows)); }}));
}

// The rows must be set before keepSelectionListed, which checks the selection against the new
// list. The flag is settled before changed() goes out, so the view does not draw an edit panel for
// a report that is gone or answered.
void SuggestionController::onGetSuggestionListReceived(std::vector<Suggestion> rows)
{
    m_model.setRows(std::move(rows));
    m_model.setSelectionShown(false);
    const bool listed = m_model.keepSelectionListed();
    if (!listed || (m_model.selectedRow() && isAnswered(*m_model.selectedRow())))
        m_editOpen = false;
    emit changed();
}

void SuggestionController::onSuggestionSelected(int idsuggestion)
{
    // Tested before the new selection is made. Even a click on the card being edited closes the
    // panel.
    if (m_model.selectedId() && m_editOpen) {
        m_editOpen = false;
        emit changed();
    }
    m_model.select(idsuggestion);
}

// Selecting first closes a panel open for another report. An unknown or answered id stops after
// that, with no edit panel open.
void SuggestionController::onSuggestionUpdateSelected(int idsuggestion)
{
    onSuggestionSelected(idsuggestion);
    const Suggestion *row = m_model.find(idsuggestion);
    if (!row || isAnswered(*row))
        return;
    m_addOpen = false;
    m_editOpen = true;
    // The text goes out before changed() shows the panel, and the focus is asked for last, when
    // there is a field to take it.
    emit editFilled(QString::fromStdString(row->content));
    emit changed();
    emit focusRequested(false);
}

// Opening one panel closes the other, so the two are not shown together.
void SuggestionController::openAddPanel()
{
    m_addOpen = true;
    m_editOpen = false;
    emit changed();
    emit focusRequested(true);
}

void SuggestionController::closeAddPanel()
{
    m_addOpen = false;
    emit changed();
}

void SuggestionController::closeEditPanel()
{
    m_editOpen = false;
    emit changed();
}

// The field number is dropped because each panel has a single text field; that is why the checks
// below pass 0.
Callback<int> SuggestionController::focusOn(bool onAddPanel)
{
    return {this, [this, onAddPanel](int) { emit focusRequested(onAddPanel); }};
}

bool SuggestionController::passContentCheck(const QString &text, bool onAddPanel, const QString &stored)
{
    // Measured on the trimmed text, which is also what gets sent. size() counts UTF-16 units, so
    // an emoji may count as two.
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
    if (!m_addOpen || !passContentCheck(text, true))
        return;
    const QString contents = text.trimmed();
    m_host.askYesNo(QStringLiteral("등록하시겠습니까?"), {this, [this, contents] {
        // Collected when the question is answered, right before sending, so the set is as fresh as
        // the model. Without it, an older report with the same text could pass for the new one.
        std::set<int> before;
        for (const Suggestion &row : m_model.rows())
            before.insert(row.idsuggestion);
        m_host.commands().registerSuggestion(
            contents,
            replyTo(m_host, ReplyRoad{.noReplyText = {},
                                      .onData = {this, [this](const CommandReply &) { onRegisterSuggestionReceived(); }},
                                      .onNoReply = {this, [this, contents, before] {
                                                        onRegisterSuggestionLost(contents, before);
                                                    }}}));
    }});
}

// Compares by content, since the new report's id is unknown without a reply, and uses the earlier
// ids to set aside reports that were already listed. Only an applied result closes the add panel;
// otherwise it stays as it was.
void SuggestionController::onRegisterSuggestionLost(const QString &contents, const std::set<int> &before)
{
    m_host.commands().getSuggestionList(lookUpLostWrite(
        m_host, this, QStringLiteral("오류/불편/제안 등록"), &SuggestionModel::readRows,
        [this, sent = contents.toStdString(), before](std::vector<Suggestion> rows) {
            // Must come before the next call, which moves rows away and leaves nothing to search.
            const LostWrite found = findWritten(
                rows, [&](const Suggestion &row) { return before.contains(row.idsuggestion); },
                [&](const Suggestion &row) { return row.content == sent; });
            onGetSuggestionListReceived(std::move(rows));
            if (found == LostWrite::applied)
                closeAddPanel();
            return found;
        }));
}

void SuggestionController::onRegisterSuggestionReceived()
{
    m_host.notice(QStringLiteral("등록하였습니다."));
    m_addOpen = false;
    emit changed();
    // The reply handler gets no row to insert, so the new card comes from the reload.
    onLoadSuggestionListSelected();
}

void SuggestionController::onUpdateSuggestionSelect(const QString &text)
{
    const Suggestion *row = m_model.selectedRow();
    if (!m_editOpen || !row)
        return;
    // Tested again at the confirm press. An answered report closes the panel without sending
    // anything.
    if (isAnswered(*row)) {
        closeEditPanel();
        return;
    }
    // The stored text goes along so that an old report longer than the limit can still be saved.
    if (!passContentCheck(text, false, QString::fromStdString(row->content)))
        return;
    // Id and text are copied because row points into the model, and a reload may replace its rows
    // while the question is open.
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
        // This local hides the changed() signal inside the block; the emit below stands outside
        // it.
        Suggestion changed = *row;
        changed.content = text.toStdString();
        m_model.patchRow(std::move(changed));
    }
    m_editOpen = false;
    emit changed();
    m_host.notice(QStringLiteral("변경하였습니다."));
}

// Unlike a change, a removal does not ask whether the report has been answered.
void SuggestionController::onSuggestionRemoveSelect(int idsuggestion)
{
    m_host.askYesNo(QStringLiteral("정말로 삭제하시겠습니까?"), {this, [this, idsuggestion] {
        m_host.commands().removeSuggestion(
            idsuggestion,
            replyTo(m_host, kNoReplyText, {this, [this](const CommandReply &) { onRemoveSuggestionReceived(); }}));
    }});
}

void SuggestionController::onRemoveSuggestionReceived()
{
    m_host.notice(QStringLiteral("삭제하였습니다."));
    // The reload drops the card, and also closes the edit panel if the removed report was the
    // selected one.
    onLoadSuggestionListSelected();
}

} // namespace tavlin
