#pragma once

#include "common/expected.h"
#include "core/kit/selectable_table_model.h"
#include "records/json_rules.h"
#include "records/people/notice.h"

#include <QDateTime>
#include <QString>

#include <vector>

namespace tavlin {

// The notices of one branch as table rows, in the order of the last list reply with the
// ones registered on the screen on top. The selected row is tinted while it is drawn so.
class ManNoticeModel final : public SelectableTableModel<Notice>
{
public:
    enum Column { Id, Popup, Title, Regdate, Name, Manage, ColumnCount };
    enum Role { IdRole = Qt::UserRole + 1 };

    explicit ManNoticeModel(QObject *parent = nullptr);

    // The rows of a list reply's data; null is no rows.
    static Expected<std::vector<Notice>> readRows(json::Element data);

    // A registered notice goes on top.
    void insertOnTop(Notice notice);

protected:
    int keyOf(const Notice &row) const override { return row.idnotice; }
    QVariant cell(const Notice &row, int column, int role) const override;
    QVariant columnTitle(int column) const override;
};

// "2025-03-07 14:05:09": the registration time a new notice carries.
QString noticeRegdate(const QDateTime &at);

} // namespace tavlin
