#pragma once

#include "core/kit/branch_picker.h"
#include "core/screen_base/callback.h"
#include "core/screen_base/lost_write.h"
#include "core/screen_base/reply_road.h"
#include "core/screen_base/screen_host.h"
#include "core/kit/selectable_table_model.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <type_traits>
#include <vector>

namespace tavlin {

// What the register screens (staff, drivers) share: the branch picker over every branch of
// the signed-in member, the list of the selected branch loaded 100 ms after the start and
// again on another branch, one selected row, and the add and edit panels.
//
// Rules every register keeps:
//  - the add and edit panels are never open together;
//  - selecting another row closes an open edit panel, so the values filled in for one row
//    are never sent for another;
//  - a reload keeps the selected row (by id) and the edit panel on it while it is still
//    listed; another branch drops both;
//  - every write asks mayWrite() first (the server takes the acting member's id on trust).
class RegisterController : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RegisterController)

public:
    static constexpr int kFirstLoadDelayMs = 100;

    BranchPicker &picker() { return m_picker; }
    bool addPanelOpen() const { return m_addOpen; }
    bool editPanelOpen() const { return m_editOpen; }

    // Offers every branch of the signed-in member and loads the first 100 ms later.
    void start();
    void openAddPanel();
    void closeAddPanel();
    void closeEditPanel();

signals:
    void changed();

protected:
    RegisterController(ScreenHost &host, RowSelection &rows, QObject *parent);

    // Sends the list command for the selected branch.
    virtual void loadList() = 0;
    // The add panel was opened: its first field takes the focus.
    virtual void addPanelOpened() {}
    // Whether the signed-in member may write here; alerts why not.
    virtual bool mayWrite() = 0;

    // Sends `list` for the selected branch; the reply's rows, read for the branch selected
    // when it arrives, replace model's.
    template <class Row, class ReadRow>
    void loadRows(void (ServerCommands::*list)(int, ReplyCallback), SelectableTableModel<Row> &model,
                  const char *what, ReadRow readRow);

    // The same after a registration whose reply never came: `find` tells from the rows read
    // whether the new row is there, and the operator is told what was found (`action` names
    // the registration).
    template <class Row, class ReadRow>
    void loadRowsAfterLostWrite(void (ServerCommands::*list)(int, ReplyCallback), SelectableTableModel<Row> &model,
                                const char *what, ReadRow readRow, const QString &action,
                                std::type_identity_t<std::function<LostWrite(const std::vector<Row> &)>> find);

    // A row pressed: another row closes the edit panel.
    void selectRow(int id);
    // Opens the edit panel on the selected row (the add panel closes).
    void openEditPanel();
    // The row the edit panel's confirm acts on: the selected one while the panel is open.
    std::optional<int> editTarget() const;
    // "정말로 삭제하시겠습니까?", then remove(id) on "네".
    void askRemove(int id, std::function<void(int)> remove);
    // Sends remove for id; its success is "삭제하였습니다." and the list again.
    void sendRemove(void (ServerCommands::*remove)(int, ReplyCallback), int id);
    // The success of a registration or a removal: the notice, then the list again.
    void reportAndReload(const QString &notice);

    ScreenHost &m_host;
    BranchPicker m_picker;

private:
    // The list reply's reader for the branch selected when it arrives.
    template <class ReadRow>
    auto listReader(const char *what, ReadRow readRow);
    void onBranchChanged();
    void rowsReplaced();

    RowSelection &m_rows;
    bool m_addOpen = false;
    bool m_editOpen = false;
};

template <class ReadRow>
auto RegisterController::listReader(const char *what, ReadRow readRow)
{
    return [this, what, readRow](json::Element data) {
        const int idbranch = m_picker.selectedId();
        return readListData(data, what, [&](json::Element row) { return readRow(idbranch, row); });
    };
}

template <class Row, class ReadRow>
void RegisterController::loadRows(void (ServerCommands::*list)(int, ReplyCallback),
                                  SelectableTableModel<Row> &model, const char *what, ReadRow readRow)
{
    if (!m_picker.selected())
        return;
    (m_host.commands().*list)(m_picker.selectedId(),
                              replyTo(m_host, kNoReplyText, listReader(what, readRow),
                                      {this, [this, &model](std::vector<Row> rows) {
                                          model.setRows(std::move(rows));
                                          rowsReplaced();
                                      }}));
}

template <class Row, class ReadRow>
void RegisterController::loadRowsAfterLostWrite(void (ServerCommands::*list)(int, ReplyCallback),
                                                SelectableTableModel<Row> &model, const char *what, ReadRow readRow,
                                                const QString &action,
                                                std::type_identity_t<std::function<LostWrite(const std::vector<Row> &)>> find)
{
    if (!m_picker.selected())
        return;
    (m_host.commands().*list)(m_picker.selectedId(),
                              lookUpLostWrite(m_host, this, action, listReader(what, readRow),
                                              [this, &model, find](std::vector<Row> rows) {
                                                  const LostWrite found = find(rows);
                                                  model.setRows(std::move(rows));
                                                  rowsReplaced();
                                                  return found;
                                              }));
}

} // namespace tavlin
