#pragma once

#include "core/kit/branch_picker.h"
#include "core/kit/input_checks.h"
#include "core/notices/man_notice_model.h"

#include <QObject>
#include <QString>

#include <set>

namespace tavlin {

class CommandReply;
class ScreenHost;

// What a notice panel holds when its confirm button is pressed.
struct NoticeForm
{
    bool showPopup = false;
    QString title;
    QString content;
};

// The fields a failed check puts the focus on (InputCheck::field).
enum class NoticeField { title, content };

inline constexpr int kNoticeTitleLimit = 500;
inline constexpr int kNoticeContentLimit = 1000;

// The checks before a write, in the order they run, on trimmed input. `stored` is the notice
// being changed: its texts left as loaded pass however long they are.
QList<InputCheck> noticeChecks(const NoticeForm &form, const NoticeForm &stored = {});

// The notices of one branch: the picker, the table, the selection, the add and edit panels
// and the writes with their checks, questions and replies. The widget draws it and forwards
// presses; the panels' texts stay in the widget until a confirm button is pressed.
//
// Selecting another row closes an open edit panel, so "정보 변경" always sends the notice
// whose texts the panel holds. A reload keeps the selected notice by id (undrawn) and
// closes the edit panel when it is gone.
class ManNoticeController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ManNoticeController)

public:
    static constexpr int kFirstLoadDelayMs = 100;

    explicit ManNoticeController(ScreenHost &host, QObject *parent = nullptr);

    BranchPicker &picker() { return m_picker; }
    ManNoticeModel &model() { return m_model; }
    bool addPanelOpen() const { return m_addOpen; }
    bool editPanelOpen() const { return m_editOpen; }

    // Offers every branch of the signed-in member and loads the first 100 ms later.
    void start();
    void onLoadNoticeListSelected();

    // A tap on a row: a highlighted row loses only its highlight (it stays the selected
    // notice); any other row is selected.
    void onNoticeTapped(int idnotice);
    void onNoticeSelected(int idnotice);
    // "변경" in a row: selects it, then fills and opens the edit panel.
    void onNoticeUpdateSelected(int idnotice);
    void openAddPanel();
    void closeAddPanel();
    void closeEditPanel();

    void onAddNoticeSelect(const NoticeForm &form);
    void onUpdateNoticeSelect(const NoticeForm &form);
    // "삭제" in a row: the question, then the removal; the selection stays where it was.
    void onNoticeRemoveSelect(int idnotice);

signals:
    void changed();
    // Put form into the edit panel.
    void editFilled(const tavlin::NoticeForm &form);
    void focusRequested(tavlin::NoticeField field, bool onAddPanel);

private:
    void onBranchChanged();
    Callback<int> focusOn(bool onAddPanel);
    void onGetNoticeListReceived(std::vector<Notice> rows);
    void onRegisterNoticeReceived(Notice notice, const CommandReply &reply);
    // NOTIADD without a reply: the list again, and whether the notice is on it.
    void onRegisterNoticeLost(const Notice &sent, const std::set<int> &before);
    void onUpdateNoticeReceived(const Notice &sent);
    void onRemoveNoticeReceived();

    ScreenHost &m_host;
    BranchPicker m_picker;
    ManNoticeModel m_model;
    bool m_addOpen = false;
    bool m_editOpen = false;
};

} // namespace tavlin
