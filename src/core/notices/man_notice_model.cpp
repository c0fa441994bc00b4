/*
 * Holds the notices as table rows and answers the view's questions about titles, texts, tooltips
 * and selection. The rows are replaced as a whole through setRows, and cell derives what is shown
 * from the stored notice on each request.
 */
#include "core/notices/man_notice_model.h"

#include "core/screen_base/list_reply.h"
#include "core/kit/list_roles.h"

namespace tavlin {

ManNoticeModel::ManNoticeModel(QObject *parent) : SelectableTableModel(ColumnCount, parent) {}

Expected<std::vector<Notice>> ManNoticeModel::readRows(json::Element data)
{
    return json::readListOrNull(data, &Notice::fromJson);
}

void ManNoticeModel::insertOnTop(Notice notice)
{
    std::vector<Notice> next{std::move(notice)};
    // The old rows are copied behind the new one while rows() still holds them; setRows then
    // replaces the list.
    next.insert(next.end(), rows().begin(), rows().end());
    setRows(std::move(next));
}

QVariant ManNoticeModel::columnTitle(int column) const
{
    static const char *const titles[] = {"공지No", "팝업", "제목", "등록일", "등록자", "관리"};
    // The range test guards the array access. titles must keep the order and number of the Column
    // values.
    return column >= 0 && column < ColumnCount ? QString::fromUtf8(titles[column]) : QVariant();
}

QVariant ManNoticeModel::cell(const Notice &row, int column, int role) const
{
    switch (role) {
    case Qt::DisplayRole:
        switch (Column(column)) {
        case Id: return QString::number(row.idnotice);
        case Popup: return row.showPopup != 0 ? QStringLiteral("사용") : QString();
        case Title: return QString::fromStdString(row.title);
        case Regdate: return QString::fromStdString(row.regdate);
        case Name: return QString::fromStdString(row.name);
        case Manage:
        case ColumnCount: break;
        }
        return {};
    case Qt::ToolTipRole:
        return column == Title ? QString::fromStdString(row.title) : QVariant();
    case IdRole: return row.idnotice;
    case SelectedRowRole: return isDrawnSelected(row);
    default: return {};
    }
}

QString noticeRegdate(const QDateTime &at)
{
    // Every part has a fixed width, largest unit first, so sorting these texts also sorts by time.
    return at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace tavlin
