#pragma once

#include "core/kit/input_checks.h"
#include "core/notices/man_notice_model.h"
#include "core/kit/register_controller.h"

#include <QString>

#include <set>

namespace tavlin {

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

// The notices of one branch (the register rules of RegisterController): the table and the
// writes with their checks, questions and replies. The widget draws it and forwards presses;
// the panels' texts stay in the widget until a confirm button is pressed. A reload draws the
// selected notice it keeps unselected; a registered notice goes on top without a reload.
class ManNoticeController final : public RegisterController
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ManNoticeController)

public:
    explicit ManNoticeController(ScreenHost &host, QObject *parent = nullptr);

    ManNoticeModel &model() { return m_model; }

    void onLoadNoticeListSelected();

    // A tap on a row: a highlighted row loses only its highlight (it stays the selected
    // notice); any other row is selected.
    void onNoticeTapped(int idnotice);
    void onNoticeSelected(int idnotice);
    // "변경" in a row: selects it, then fills and opens the edit panel.
    void onNoticeUpdateSelected(int idnotice);

    void onAddNoticeSelect(const NoticeForm &form);
    void onUpdateNoticeSelect(const NoticeForm &form);
    // "삭제" in a row: the question, then the removal; the selection stays where it was.
    void onNoticeRemoveSelect(int idnotice);

signals:
    // Put form into the edit panel.
    void editFilled(const tavlin::NoticeForm &form);
    void focusRequested(tavlin::NoticeField field, bool onAddPanel);

protected:
    void loadList() override { onLoadNoticeListSelected(); }
    void addPanelOpened() override;
    bool mayWrite() override { return m_host.requireRight(StaffRight::manConf); }

private:
    Callback<int> focusOn(bool onAddPanel);
    void onRegisterNoticeReceived(Notice notice, const CommandReply &reply);
    // NOTIADD without a reply: the list again, and whether the notice is on it.
    void onRegisterNoticeLost(const Notice &sent, const std::set<int> &before);
    void onUpdateNoticeReceived(const Notice &sent);

    ManNoticeModel m_model;
};

} // namespace tavlin
