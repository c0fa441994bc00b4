#pragma once

#include "core/app_service/app_service_form.h"
#include "core/kit/branch_picker.h"

#include <QObject>

#include <optional>

namespace tavlin {

class CommandReply;
class ScreenHost;

// The customer-app settings of one branch at a time: the branch picker over every branch
// of the signed-in staff member, the form of the branch last loaded, its reorder and its
// save. A save is refused until a load for the selected branch has succeeded, so the
// numbers of the branch shown before never land on another.
class ManAppServiceController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ManAppServiceController)

public:
    static constexpr int kFirstLoadDelayMs = 100;

    explicit ManAppServiceController(ScreenHost &host, QObject *parent = nullptr);

    BranchPicker &picker() { return m_picker; }
    // Offers these branches (every grade), the first selected, and loads it 100 ms later.
    void start(const BranchList &branches);
    // APPSVCCNFGET for the selected branch.
    void loadConfData();

    const AppServiceForm &form() const { return m_form; }
    // The fields' texts as typed; the dashes come and go with the field.
    void setPhone(AppPhone phone, const QString &text) { m_form.phone(phone) = text; }
    void setShowEmptyTelItem(bool on);
    void setAppSkinType(int value);
    void setAppIconType(int value);
    // A chip dropped: its old index and the gap it was dropped into.
    void _updateCallType(int oldIndex, int dropPosition);
    void _updatePayType(int oldIndex, int dropPosition);

    // "저장": the right, a load for this branch, the phone checks, then the question.
    void onSaveSelected();

    const std::optional<AppServiceConf> &loadedConf() const { return m_loadedConf; }
    const std::optional<AppServiceConf> &pendingConf() const { return m_pendingConf; }
    // The branch the shown settings were loaded for; 0 before any load.
    int loadedBranch() const { return m_loadedBranch; }

signals:
    // The choices or the chips changed.
    void changed();
    // A load was applied: every field shows the form anew.
    void loaded();
    void focusRequested(tavlin::AppPhone phone);

private:
    void onGetAppServiceConfReceived(const CommandReply &reply);
    void onUpdateAppServiceConfReceived(int idbranch);

    ScreenHost &m_host;
    BranchPicker m_picker;
    AppServiceForm m_form;
    std::optional<AppServiceConf> m_loadedConf;
    int m_loadedBranch = 0;
    std::optional<AppServiceConf> m_pendingConf;
};

// The alert of a save before the selected branch's settings were loaded.
QString notLoadedForSaveText();

} // namespace tavlin
