#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QAbstractListModel>
#include <QSortFilterProxyModel>

#include "core/screen_base/command_reply.h"
#include "core/screen_base/screen_host.h"
#include "records/people/branch.h"
#include "records/people/driver2.h"

namespace tavlin {

// The driver may serve calls of callBranch: its own branch, branch 1, or an upper level
// ("g2" to "g5") of the call's branch as the staff's branch list knows it.
bool isAffiliateDriver(int driverBranch, int callBranch, const BranchList &staffBranches);
// "name / 010-1234-5678 / 11".
QString getFaceName(const Driver2 &driver);
// The "branches" of "DRVLISTMLT": every branch id of the list, in order, "11,12".
QString driverListBranches(const BranchList &staffBranches);
// The "branches" of one customer's branch: "1," and idbranch, then the branch's upper levels
// g5, g4, g3, g2 above 0 as the staff's list knows it ("1,57,12,3").
QString customerDriverListBranches(int idbranch, const BranchList &staffBranches);

// Every driver loaded with "DRVLISTMLT"; a head office lists thousands.
class DriverListModel final : public QAbstractListModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DriverListModel)

public:
    enum Role { IdRole = Qt::UserRole + 1, SelectedRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    void setDrivers(std::vector<Driver2> drivers);
    const Driver2 &driverAt(int row) const { return m_rows[std::size_t(row)].driver; }
    // The keyword test of the search: the lower-cased name contains it, or the phone as
    // stored does.
    bool matches(int row, const QString &lowerKeyword) const;
    void setSelectedId(int iddriver);

private:
    struct Row
    {
        Driver2 driver;
        QString lowerName;
        QString telno;
        QString face;
    };
    std::vector<Row> m_rows;
    int m_selectedId = 0;
};

// The drivers of the list allowed for one call branch that match the search, in list order.
class DriverFilterProxy final : public QSortFilterProxyModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DriverFilterProxy)

public:
    explicit DriverFilterProxy(DriverListModel &drivers, QObject *parent = nullptr);
    void setFilter(int callBranch, const QString &keyword, BranchList staffBranches);
    // Off: every driver of the list is offered, whatever the call's branch.
    void setAffiliatesOnly(bool on) { m_affiliatesOnly = on; }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    DriverListModel &m_drivers;
    int m_callBranch = 0;
    QString m_keyword;
    BranchList m_staffBranches;
    bool m_affiliatesOnly = true;
};

// How a screen runs the driver line; the board's rules by default.
struct DriverAssignmentRules
{
    // The "branches" of "DRVLISTMLT" from the staff's branch list.
    std::function<QString(const BranchList &staffBranches)> branches = driverListBranches;
    bool affiliatesOnly = true;
    // 배차 and 외부배차 ask first.
    bool askFirst = true;
};

// The driver picker of the selected row and the two assignments: 배차 of a registered
// driver and 외부배차 of a driver from outside the register.
class DriverAssignment final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DriverAssignment)

public:
    // refetchCall: "DRCALLGET" of a call whose reply patches the board's row.
    // afterAssign: after a successful 배차, with the call id of the reply (the board
    // refetches the call; the customer history reloads).
    DriverAssignment(ScreenHost &host, std::function<void(int iddrcall)> afterAssign,
                     DriverAssignmentRules rules = {}, QObject *parent = nullptr);

    DriverListModel &drivers() { return m_drivers; }
    const DriverListModel &drivers() const { return m_drivers; }
    DriverFilterProxy &filteredDrivers() { return m_filtered; }
    const std::optional<Driver2> &selectedDriver() const { return m_selected; }
    // The "기사 선택" field: the selected driver's label and " ▼", or "선택할 기사없음".
    QString selectText() const;
    const QString &searchText() const { return m_searchText; }
    bool isMenuOpen() const { return m_menuOpen; }
    void setMenuOpen(bool open);

    void loadDrivers();
    void onGetDriverListMutipleReceived(const CommandReply &reply);
    void filterDriver(int callBranch, const QString &keyword);
    void onDirverListChanged();
    void onDriverSelected(const Driver2 &driver);
    void driverFilter(int callBranch, const QString &text, bool submitted);
    // A row's call was selected or patched: the search starts over for its branch.
    void onSelectCallChanged(int callBranch);

    void onCallBechaSelected(int iddrcall);
    // name and telno as typed; the phone goes without "-".
    void onCallExternalBechaSelected(int iddrcall, const QString &name, const QString &telno);

signals:
    void changed();
    // A successful 외부배차 of a call: its row's loaded call takes the name and phone.
    void externalDriverSaved(int iddrcall, const QString &name, const QString &telno);
    // Every successful 외부배차, whatever its data.
    void externalSaveSucceeded();

private:
    // The reply road; the console line names the result as the handler's own:
    // "<handler>, <resultName>: 501".
    ReplyCallback onReply(const char *handler, const QString &noReply,
                          std::function<void(const CommandReply &)> use, const char *resultName = "result");

    // Runs now or after the question, as the rules say.
    void confirm(const QString &question, std::function<void()> run);

    ScreenHost &m_host;
    std::function<void(int)> m_afterAssign;
    DriverAssignmentRules m_rules;
    DriverListModel m_drivers;
    DriverFilterProxy m_filtered;
    std::optional<Driver2> m_selected;
    // The branch of the last selected call; none before the first selection.
    std::optional<int> m_callBranch;
    QString m_searchText;
    bool m_menuOpen = false;
};

} // namespace tavlin
