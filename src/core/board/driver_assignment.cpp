/*
 * Runs the driver picker and sends the two kinds of assignment to the server. loadDrivers fills
 * m_drivers from a reply, m_filtered narrows that list by the call's branch and the keyword, and
 * onDirverListChanged takes the first row left as m_selected. Filtering and picking are separate
 * steps: filterDriver changes only what is offered, so a caller that wants the pick to follow must
 * call onDirverListChanged after it. Both assignments check the staff right, pass through confirm
 * and handle the reply in a callback wrapped by onReply.
 */
#include "core/board/driver_assignment.h"

#include "common/public.h"
#include "core/screen_base/signed_in.h"
#include "core/screen_base/reply_road.h"
#include "core/net/server_commands.h"
#include "records/people/staff.h"

#include <QDebug>
#include <QStringList>

namespace tavlin {

namespace {

QString withoutDashes(const QString &telno)
{
    QString out = telno;
    out.remove(QLatin1Char('-'));
    return out;
}

} // namespace

// If branch 57 has g2 = 3 and g3 = 12, drivers of branches 57, 1, 3 and 12 may serve its calls and
// those of branch 20 may not. The first list entry for callBranch decides. When the list has no
// such entry, only the branch's own drivers and those of branch 1 pass.
bool isAffiliateDriver(int driverBranch, int callBranch, const BranchList &staffBranches)
{
    if (driverBranch == callBranch || driverBranch == 1)
        return true;
    for (const BranchInfoPtr &b : staffBranches) {
        if (b->idbranch != callBranch)
            continue;
        return driverBranch == b->g2 || driverBranch == b->g3 || driverBranch == b->g4 ||
               driverBranch == b->g5;
    }
    return false;
}

QString getFaceName(const Driver2 &driver)
{
    return QString::fromStdString(driver.name) + QStringLiteral(" / ") +
           formatPhoneNo(QString::fromStdString(driver.telno)) + QStringLiteral(" / ") +
           QString::number(driver.idbranch);
}

QString driverListBranches(const BranchList &staffBranches)
{
    QStringList ids;
    for (const BranchInfoPtr &b : staffBranches)
        ids << QString::number(b->idbranch);
    return ids.join(QLatin1Char(','));
}

// With g5 and g4 at 0, g3 = 12 and g2 = 3, branch 57 gives "1,57,12,3", since levels of 0 are
// skipped. A branch that is not in the list gives just "1,57".
QString customerDriverListBranches(int idbranch, const BranchList &staffBranches)
{
    QString out = QStringLiteral("1,") + QString::number(idbranch);
    for (const BranchInfoPtr &b : staffBranches) {
        if (b->idbranch != idbranch)
            continue;
        for (const int up : {b->g5, b->g4, b->g3, b->g2})
            if (up > 0)
                out += QLatin1Char(',') + QString::number(up);
        break;
    }
    return out;
}

// ---- list model ----

int DriverListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant DriverListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Row &r = m_rows[std::size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return r.face;
    case IdRole:
        return r.driver.iddriver;
    case SelectedRole:
        return r.driver.iddriver == m_selectedId;
    default:
        return {};
    }
}

void DriverListModel::setDrivers(std::vector<Driver2> drivers)
{
    beginResetModel();
    m_rows.clear();
    m_rows.reserve(drivers.size());
    for (Driver2 &d : drivers) {
        // These texts are read from d, so they must be made before std::move(d) below. Stored in
        // the row, they spare each keyword test the conversion.
        const QString face = getFaceName(d);
        const QString lowerName = QString::fromStdString(d.name).toLower();
        const QString telno = QString::fromStdString(d.telno);
        m_rows.push_back({std::move(d), lowerName, telno, face});
    }
    endResetModel();
}

// The caller lower-cases the keyword, as DriverFilterProxy::setFilter does. An empty keyword
// matches every row. The row is not range-checked.
bool DriverListModel::matches(int row, const QString &lowerKeyword) const
{
    const Row &r = m_rows[std::size_t(row)];
    return r.lowerName.contains(lowerKeyword) || r.telno.contains(lowerKeyword);
}

void DriverListModel::setSelectedId(int iddriver)
{
    if (iddriver == m_selectedId)
        return;
    m_selectedId = iddriver;
    // Both the old and the new selected row change, and their positions are not known here, so the
    // whole range is reported. With no rows the last index would be row -1, hence the check.
    if (!m_rows.empty())
        emit dataChanged(index(0), index(rowCount() - 1), {SelectedRole});
}

// ---- filter ----

DriverFilterProxy::DriverFilterProxy(DriverListModel &drivers, QObject *parent)
    : QSortFilterProxyModel(parent), m_drivers(drivers)
{
    setSourceModel(&drivers);
}

void DriverFilterProxy::setFilter(int callBranch, const QString &keyword, BranchList staffBranches)
{
    m_callBranch = callBranch;
    m_keyword = keyword.toLower();
    m_staffBranches = std::move(staffBranches);
    // This makes the proxy ask filterAcceptsRow again, so it has to come after all three values
    // are stored.
    invalidateRowsFilter();
}

bool DriverFilterProxy::filterAcceptsRow(int sourceRow, const QModelIndex &) const
{
    return (!m_affiliatesOnly ||
            isAffiliateDriver(m_drivers.driverAt(sourceRow).idbranch, m_callBranch, m_staffBranches)) &&
           m_drivers.matches(sourceRow, m_keyword);
}

// ---- assignment ----

DriverAssignment::DriverAssignment(ScreenHost &host, std::function<void(int)> afterAssign,
                                   DriverAssignmentRules rules, QObject *parent)
    : QObject(parent), m_host(host), m_afterAssign(std::move(afterAssign)), m_rules(std::move(rules)),
      m_filtered(m_drivers)
{
    // m_filtered refers to m_drivers from its construction on, so m_drivers must stay declared
    // ahead of it in the class.
    m_filtered.setAffiliatesOnly(m_rules.affiliatesOnly);
}

// With askFirst off, run is called before confirm returns; otherwise it waits for the answer.
// Callers therefore capture their arguments by value, since those may be gone by then.
void DriverAssignment::confirm(const QString &question, std::function<void()> run)
{
    if (!m_rules.askFirst)
        return run();
    m_host.askYesNo(question, {this, std::move(run)});
}

QString DriverAssignment::selectText() const
{
    return m_selected ? getFaceName(*m_selected) + QStringLiteral(" ▼") : QStringLiteral("선택할 기사없음");
}

void DriverAssignment::setMenuOpen(bool open)
{
    if (open == m_menuOpen)
        return;
    m_menuOpen = open;
    emit changed();
}

// handler and resultName are held as bare pointers until the reply comes, so pass string literals
// or text that lives as long. The result is logged before `use` runs.
ReplyCallback DriverAssignment::onReply(const char *handler, const QString &noReply,
                                        std::function<void(const CommandReply &)> use, const char *resultName)
{
    return replyTo(m_host, noReply,
                   {this, [handler, resultName, use = std::move(use)](const CommandReply &reply) {
                        qDebug().noquote() << QString::fromLatin1(handler) + QStringLiteral(", ")
                                                  + QLatin1String(resultName) + QStringLiteral(": ")
                                                  + QString::number(reply.result());
                        use(reply);
                    }});
}

void DriverAssignment::loadDrivers()
{
    m_host.commands().getDriverListMutiple(
        m_rules.branches(m_host.signedInState().branches()),
        onReply("onGetDriverListMutipleReceived", kNoReplyText,
                [this](const CommandReply &reply) { onGetDriverListMutipleReceived(reply); }));
}

void DriverAssignment::onGetDriverListMutipleReceived(const CommandReply &reply)
{
    // Rows gather in a local list, so one unreadable row halfway through leaves m_drivers and the
    // pick as they were. Null data counts as an empty list; data that is neither null nor an array
    // only brings the notice.
    std::vector<Driver2> list;
    json::Array rows;
    if (reply.data().get_array().get(rows) == simdjson::SUCCESS) {
        for (json::Element e : rows) {
            auto driver = Driver2::fromJson2(e);
            if (!driver.ok()) {
                // A list that does not read is no list: keep the one we have.
                qDebug().noquote() << "onGetDriverListMutipleReceived:" << QString::fromStdString(driver.error());
                m_host.notice(kNoReplyText);
                return;
            }
            list.push_back(std::move(driver).value());
        }
    } else if (!reply.data().is_null()) {
        m_host.notice(kNoReplyText);
        return;
    }
    m_drivers.setDrivers(std::move(list));
    if (m_drivers.rowCount() > 0) {
        // A call selected before the list came keeps its own branch's drivers.
        const int ownBranch = m_host.signedInState().ownBranchId();
        filterDriver(m_callBranch.value_or(ownBranch), QString());
        onDirverListChanged();
    }
    emit changed();
}

void DriverAssignment::filterDriver(int callBranch, const QString &keyword)
{
    m_filtered.setFilter(callBranch, keyword, m_host.signedInState().branches());
}

void DriverAssignment::onDirverListChanged()
{
    // Row 0 of the filter is seldom row 0 of the list: if list row 7 is the first to pass,
    // mapToSource turns 0 into 7. The driver is copied, so m_selected does not depend on the rows
    // staying loaded.
    if (m_filtered.rowCount() > 0)
        m_selected = m_drivers.driverAt(m_filtered.mapToSource(m_filtered.index(0, 0)).row());
    else
        m_selected.reset();
    m_drivers.setSelectedId(m_selected ? m_selected->iddriver : 0);
    emit changed();
}

void DriverAssignment::onDriverSelected(const Driver2 &driver)
{
    m_selected = driver;
    m_drivers.setSelectedId(driver.iddriver);
    emit changed();
}

// Each call narrows the list, picks the first match and opens the menu if there is one. Submitting
// with a match closes the menu and clears the text but keeps the pick. With no match the pick is
// emptied, the menu is closed and the text stays, submitted or not.
void DriverAssignment::driverFilter(int callBranch, const QString &text, bool submitted)
{
    m_searchText = text;
    filterDriver(callBranch, text);
    onDirverListChanged();
    m_menuOpen = m_filtered.rowCount() > 0;
    if (submitted && m_filtered.rowCount() > 0) {
        m_menuOpen = false;
        m_searchText.clear();
        // The first match stays picked while the menu lists every allowed driver again.
        filterDriver(callBranch, QString());
    }
    emit changed();
}

// The branch is remembered so that a driver list arriving later is filtered for it. Text and menu
// are reset before onDirverListChanged because that call emits changed.
void DriverAssignment::onSelectCallChanged(int callBranch)
{
    m_callBranch = callBranch;
    m_searchText.clear();
    m_menuOpen = false;
    filterDriver(callBranch, QString());
    onDirverListChanged();
}

void DriverAssignment::onCallBechaSelected(int iddrcall)
{
    // The server takes the staff id in the body on trust: the board's right is checked here.
    if (!m_host.requireRight(StaffRight::manCall))
        return;
    confirm(QStringLiteral("배차 처리하시겠습니까?"), [this, iddrcall] {
        // The pick is read when this runs, not when the question was put: a driver chosen in
        // between is the one sent, and with no pick nothing is sent.
        if (!m_selected)
            return;
        m_host.commands().baechaDrCall(
            iddrcall, m_selected->iddriver,
            onReply(
                "onBaechaDrCallReceived", kNoReplyLaterText,
                [this](const CommandReply &reply) {
                    m_host.notice(QStringLiteral("배차하였습니다"));
                    m_afterAssign(int(reply.result()));
                },
                "iddrcall"));
    });
}

void DriverAssignment::onCallExternalBechaSelected(int iddrcall, const QString &name, const QString &telno)
{
    if (!m_host.requireRight(StaffRight::manCall))
        return;
    // Sent as typed, empty values included: what they mean is the server's.
    const QString n = name.trimmed();
    // " 010-1234-5678 " becomes "01012345678".
    const QString t = withoutDashes(telno.trimmed());
    confirm(QStringLiteral("외부배차 자료를 저장하시겠습니까?"), [this, iddrcall, n, t] {
        m_host.commands().baechaDrCallExternal(
            iddrcall, n, t,
            onReply("onBaechaDrCallExternalReceived", kNoReplyLaterText, [this](const CommandReply &reply) {
            json::ObjectReader data(reply.data(), "CALLBAECHAEXT data");
            const int saved = data.integer("iddrcall");
            // Only the row update needs a readable call id; the notice and externalSaveSucceeded
            // follow either way. Name and phone are taken from the reply, not from what was typed.
            if (data.ok()) {
                const std::string savedName = data.textOrEmpty("name");
                const std::string savedTelno = data.textOrEmpty("telno");
                emit externalDriverSaved(saved, QString::fromStdString(savedName), QString::fromStdString(savedTelno));
            }
            m_host.notice(QStringLiteral("외부배차 자료를 저장하였습니다"));
            emit externalSaveSucceeded();
        }));
    });
}

} // namespace tavlin
