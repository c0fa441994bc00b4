/*
 * Checks the call list's table model through its public Qt interface: rows go in with setRows, and
 * the tests read back cell text, role values and change signals. A small recorder hooked to the
 * model's signals turns each one into short text, so an expectation can name the exact row ranges
 * announced. Rows are built by two helpers whose default values are the same on each call, which
 * lets a test hand over new objects that differ just where it wants them to. The recorder has to
 * be attached after the model exists and emptied before the step under test.
 */
#include <gtest/gtest.h>

#include "core/board/dr_call_list_model.h"

#include <QSize>

namespace tavlin {
namespace {

// Two calls with the same arguments give separate objects holding equal values, which is what the
// comparison by value in the first test depends on.
DrCallItemPtr item(int id, int fee = 10000, int state = 1)
{
    auto r = std::make_shared<DrCallItem>();
    r->iddrcall = id;
    r->fee = fee;
    r->state = state;
    r->setText(DrCallItem::Text::telno, "01012345678");
    r->setText(DrCallItem::Text::regdate, "2026-12-14 09:00:00");
    return r;
}

std::vector<DrCallItemPtr> items(std::initializer_list<int> ids)
{
    std::vector<DrCallItemPtr> out;
    for (int id : ids)
        out.push_back(item(id));
    return out;
}

// Every change the model announces, as text.
class ModelLog
{
public:
    // The connections have no context object, so they last as long as the model and write through
    // this. Declare the log after its model, so that no signal finds the log already gone.
    explicit ModelLog(DrCallListModel &m) : m_model(m)
    {
        QObject::connect(&m, &QAbstractItemModel::rowsInserted,
                         [this](const QModelIndex &, int a, int b) { log << QStringLiteral("+%1-%2").arg(a).arg(b); });
        QObject::connect(&m, &QAbstractItemModel::rowsRemoved,
                         [this](const QModelIndex &, int a, int b) { log << QStringLiteral("-%1-%2").arg(a).arg(b); });
        QObject::connect(&m, &QAbstractItemModel::dataChanged, [this](const QModelIndex &a, const QModelIndex &b) {
            log << QStringLiteral("~%1-%2").arg(a.row()).arg(b.row());
        });
        QObject::connect(&m, &QAbstractItemModel::modelReset, [this] { log << QStringLiteral("reset"); });
    }
    // Empties the log as it reads it, so each expectation sees just the signals since the previous
    // take. Changes to rows 1 and 2 read as "~1-1 ~2-2".
    QString take()
    {
        const QString t = log.join(' ');
        log.clear();
        return t;
    }
    // Reads the ids through IdRole instead of from the rows passed in, so it shows the order a
    // view would see.
    std::vector<int> ids() const
    {
        std::vector<int> out;
        for (int r = 0; r < m_model.rowCount(); ++r)
            out.push_back(m_model.data(m_model.index(r, 0), DrCallListModel::IdRole).toInt());
        return out;
    }
    QStringList log;

private:
    DrCallListModel &m_model;
};

// Each refresh brings new row objects: only rows whose values changed are announced.
TEST(DrCallListModel, NewObjectsWithTheSameValuesChangeNothing)
{
    DrCallListModel model;
    ModelLog log(model);
    model.setRows(items({1, 2, 3, 4, 5}));
    // Throws away what the first fill announced; otherwise it would show up in the next
    // comparison.
    log.take();

    model.setRows(items({1, 2, 3, 4, 5}));
    EXPECT_EQ(log.take(), QString()) << "nothing changed, nothing announced";

    // Fees change at indexes 1 and 2 and the state at index 4. The neighbours 1 and 2 are expected
    // as two signals, not joined into "~1-2".
    auto rows = items({1, 2, 3, 4, 5});
    rows[1] = item(2, 12000);
    rows[2] = item(3, 13000);
    rows[4] = item(5, 10000, 4);
    model.setRows(rows);
    EXPECT_EQ(log.take(), QStringLiteral("~1-1 ~2-2 ~4-4"));
    EXPECT_EQ(model.data(model.index(1, DrCallListModel::Fee)).toString(), QStringLiteral("12,000"));

    // Mixes all kinds of move from 1 to 5: 0 goes in front, 2 and 4 leave, 6 and 7 land between 3
    // and 5, and 8 is appended. The next list brings the last row to the front. Just the resulting
    // order is checked, not the signals that led there.
    model.setRows(items({0, 1, 3, 6, 7, 5, 8}));
    EXPECT_EQ(log.ids(), (std::vector<int>{0, 1, 3, 6, 7, 5, 8}));
    model.setRows(items({8, 0, 1}));
    EXPECT_EQ(log.ids(), (std::vector<int>{8, 0, 1}));
}

TEST(DrCallListModel, CellsSelectionAndElapsedClock)
{
    DrCallListModel model;
    ModelLog log(model);
    // Copied into a DrCallItem of its own so that fields item() has no parameter for can be set
    // before the model gets the row.
    auto a = std::make_shared<DrCallItem>(*item(3120, 25000, 1));
    a->unpaidCard = 5000;
    a->card = 5000;
    a->setText(DrCallItem::Text::name, "강남지사");
    // Has the same unpaid card share as the first row, so the different prefix in the State column
    // comes from state 5 and not from the amounts.
    auto b = std::make_shared<DrCallItem>(*item(3121, 9000, 5));
    b->unpaidCard = 5000;
    b->card = 5000;
    model.setRows({a, b, item(3122)});
    log.take();
    const auto cell = [&](int row, int column) { return model.data(model.index(row, column)).toString(); };
    EXPECT_EQ(cell(0, DrCallListModel::Branch), QStringLiteral("강남지사"));
    EXPECT_EQ(cell(0, DrCallListModel::State), QStringLiteral("미/접수"));
    EXPECT_EQ(cell(1, DrCallListModel::State), QStringLiteral("카/환불")) << "state 5 is not payable";
    EXPECT_EQ(cell(2, DrCallListModel::State), QStringLiteral("접수"));
    EXPECT_EQ(model.data(model.index(0, 0), DrCallListModel::StatePrefixRole).toInt(),
              int(DrCallListModel::StatePrefix::unpaid));
    EXPECT_EQ(cell(0, DrCallListModel::Telno), QStringLiteral("010-1234-5678"));
    EXPECT_EQ(cell(0, DrCallListModel::Fee), QStringLiteral("25,000"));
    EXPECT_EQ(cell(0, DrCallListModel::Date), QStringLiteral("2026-12-14"));
    EXPECT_EQ(cell(0, DrCallListModel::Arrow), QStringLiteral("▼"));
    // The row colour is asked for at column 0 here and at column 5 below: the role answers for the
    // row, whichever of these cells is asked.
    EXPECT_EQ(model.data(model.index(1, 0), DrCallListModel::RowColorRole).toUInt(), 0x30F44336u);
    EXPECT_EQ(model.data(model.index(2, 5), DrCallListModel::RowColorRole).toUInt(), 0x5069F0AEu);

    model.setSelectedId(3121);
    EXPECT_EQ(log.take(), QStringLiteral("~1-1"));
    // Moving the selection from row 1 to row 0 has to repaint both the old and the new row, and
    // one signal spanning 0 to 1 does it.
    model.setSelectedId(3120);
    EXPECT_EQ(log.take(), QStringLiteral("~0-1"));
    EXPECT_TRUE(model.data(model.index(0, 3), DrCallListModel::SelectedRole).toBool());

    // The clock moves all rows at once, so one range covers the three. From the registration at
    // 09:00 to 10:15 is 75 minutes.
    model.setNow(QDateTime(QDate(2026, 12, 14), QTime(10, 15)));
    EXPECT_EQ(log.take(), QStringLiteral("~0-2"));
    EXPECT_EQ(cell(2, DrCallListModel::Elapsed), QStringLiteral("75분"));
    EXPECT_EQ(model.headerData(DrCallListModel::Dest, Qt::Horizontal).toString(), QStringLiteral("도착지"));
    EXPECT_EQ(model.headerData(DrCallListModel::RelatedApp, Qt::Horizontal, Qt::SizeHintRole).toSize().width(), 70);
}

} // namespace
} // namespace tavlin
