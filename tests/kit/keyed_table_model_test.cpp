/*
 * Checks how list models announce their changes and how list views draw and rebuild. Two small
 * models supply a key and cell values for the same plain row type, and a recorder writes a model's
 * signals down as text, so that a test can compare their exact order. Tests attach it after the
 * first fill, which leaves that fill out of the record. Others put a model behind a filter or a
 * real view, sample painted pixels, or click a button that replaces the body it sits in.
 */
#include "app/kit/list_view.h"
#include "app/screen_base/scene_common.h"
#include "app/colors.h"
#include "core/kit/keyed_table_model.h"
#include "core/kit/selectable_table_model.h"
#include "screen_base/probe_scene.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QScroller>
#include <QTableView>
#include <gtest/gtest.h>

namespace tavlin {
namespace {

// The key is the id alone, but equality covers the name too, so a row can keep its key and still
// differ from its earlier self.
struct Call
{
    int id;
    QString name;
    bool operator==(const Call &) const = default;
};

class CallModel final : public KeyedTableModel<Call, int>
{
public:
    // ColumnCount comes last and so equals 2, the width handed to the base; a changed row is
    // therefore expected from column 0 to 1.
    enum Column { Id, Name, ColumnCount };
    CallModel() : KeyedTableModel(ColumnCount) {}

protected:
    int keyOf(const Call &c) const override { return c.id; }
    QVariant cell(const Call &c, int column, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        return column == Id ? QVariant(c.id) : QVariant(c.name);
    }
};

// Every signal the model sends, as text.
struct Recorder
{
    QStringList events;
    // The slots hold this recorder's address and have no context object, so it must stay where it
    // was built and outlive the last change made to the model.
    explicit Recorder(QAbstractItemModel &m)
    {
        QObject::connect(&m, &QAbstractItemModel::rowsInserted, [this](const QModelIndex &, int a, int b) {
            events << QStringLiteral("insert %1-%2").arg(a).arg(b);
        });
        QObject::connect(&m, &QAbstractItemModel::rowsRemoved, [this](const QModelIndex &, int a, int b) {
            events << QStringLiteral("remove %1-%2").arg(a).arg(b);
        });
        // The destination is the row before which the moved one lands, so taking row 2 to the top
        // reads "move 2>0".
        QObject::connect(&m, &QAbstractItemModel::rowsMoved,
                         [this](const QModelIndex &, int a, int, const QModelIndex &, int to) {
                             events << QStringLiteral("move %1>%2").arg(a).arg(to);
                         });
        QObject::connect(&m, &QAbstractItemModel::dataChanged, [this](const QModelIndex &tl, const QModelIndex &br) {
            events << QStringLiteral("changed %1,%2-%3,%4").arg(tl.row()).arg(tl.column()).arg(br.row()).arg(br.column());
        });
        QObject::connect(&m, &QAbstractItemModel::modelReset, [this] { events << QStringLiteral("reset"); });
    }
};

// Names follow from the id, so equal ids give equal rows and the "same list" case expects no
// event. A changed row has to spell out its name.
std::vector<Call> calls(std::initializer_list<int> ids)
{
    std::vector<Call> out;
    for (int id : ids)
        out.push_back({id, QStringLiteral("call %1").arg(id)});
    return out;
}

std::vector<int> idsOf(const CallModel &m)
{
    std::vector<int> out;
    for (const Call &c : m.rows())
        out.push_back(c.id);
    return out;
}

// An event counts rows as the events before it left them. Removals come first, from the bottom up,
// so that removing row 4 leaves rows 2 and 0 where they were; then insertions, moves and changed
// cells. In the last case 1,2,3 loses row 1, leaving 1,3; 4 goes in at the top, giving 4,1,3; row
// 2 moves to 1, giving 4,3,1; then row 1 is reported for its new name.
TEST(KeyedTableModel, PatchesFromADiff)
{
    const struct
    {
        const char *name;
        std::vector<Call> before;
        std::vector<Call> after;
        QStringList events;
    } cases[] = {
        {"first fill", {}, calls({1, 2, 3}), {"insert 0-2"}},
        {"same list", calls({1, 2, 3}), calls({1, 2, 3}), {}},
        {"insert in the middle", calls({1, 4}), calls({1, 2, 3, 4}), {"insert 1-2"}},
        {"insert at both ends", calls({2}), calls({1, 2, 3}), {"insert 0-0", "insert 2-2"}},
        {"remove a run", calls({1, 2, 3, 4}), calls({1, 4}), {"remove 1-2"}},
        {"remove two runs", calls({1, 2, 3, 4, 5}), calls({2, 4}), {"remove 4-4", "remove 2-2", "remove 0-0"}},
        {"empty", calls({1, 2}), {}, {"remove 0-1"}},
        {"reorder", calls({1, 2, 3}), calls({3, 1, 2}), {"move 2>0"}},
        {"one changed cell", calls({1, 2, 3}), {{1, "call 1"}, {2, "바뀜"}, {3, "call 3"}}, {"changed 1,0-1,1"}},
        {"all at once", calls({1, 2, 3}), {{4, "call 4"}, {3, "새 이름"}, {1, "call 1"}},
         {"remove 1-1", "insert 0-0", "move 2>1", "changed 1,0-1,1"}},
    };
    for (const auto &c : cases) {
        CallModel model;
        model.setRows(c.before);
        Recorder recorder(model);
        model.setRows(c.after);
        EXPECT_EQ(recorder.events, c.events) << c.name;
        // Stops on a size mismatch, since the loop below indexes both lists with the same i.
        ASSERT_EQ(model.rows().size(), c.after.size()) << c.name;
        for (size_t i = 0; i < c.after.size(); ++i)
            EXPECT_EQ(model.rows()[i], c.after[i]) << c.name << " row " << i;
    }
}

TEST(KeyedTableModel, PatchRowAndFilterKeepTheRest)
{
    CallModel model;
    model.setRows(calls({5, 6, 7}));
    Recorder recorder(model);
    EXPECT_TRUE(model.patchRow({6, QStringLiteral("배차")}));
    EXPECT_FALSE(model.patchRow({9, QStringLiteral("없음")}));
    EXPECT_EQ(recorder.events, QStringList{"changed 1,0-1,1"});
    EXPECT_EQ(model.index(1, CallModel::Name).data().toString(), QStringLiteral("배차"));
    EXPECT_EQ(model.rowOf(7), 2);

    RowFilterProxy proxy;
    proxy.setSourceModel(&model);
    bool onlyEven = false;
    // The predicate gets a row of the source model and reads onlyEven by reference. The proxy
    // cannot notice that variable change, so refilter() has to follow the assignment.
    proxy.setAccepts([&](int row) { return !onlyEven || model.rowAt(row).id % 2 == 0; });
    EXPECT_EQ(proxy.rowCount(), 3);
    onlyEven = true;
    proxy.refilter();
    EXPECT_EQ(proxy.rowCount(), 1);
    EXPECT_EQ(proxy.index(0, CallModel::Id).data().toInt(), 6);
    // With the filter still on, 6 and the new 8 pass, so 2 of the 4 rows show without another
    // refilter().
    model.setRows(calls({5, 6, 7, 8}));
    EXPECT_EQ(proxy.rowCount(), 2) << "new rows pass through the filter";
    EXPECT_EQ(idsOf(model), (std::vector<int>{5, 6, 7, 8}));
}

TEST(ListView, ListsDragScrollAndPaintRowsThroughTheDelegate)
{
    CallModel model;
    model.setRows(calls({1, 2}));
    QTableView view;
    view.setModel(&model);
    setUpListView(&view);
    EXPECT_TRUE(QScroller::hasScroller(view.viewport()));
    EXPECT_NE(qobject_cast<RowDelegate *>(view.itemDelegate()), nullptr);
    EXPECT_EQ(view.selectionBehavior(), QAbstractItemView::SelectRows);
}

// A management list: the selected row is remembered apart from whether it is drawn.
class PickModel final : public SelectableTableModel<Call>
{
public:
    PickModel() : SelectableTableModel(1) {}

protected:
    int keyOf(const Call &c) const override { return c.id; }
    QVariant cell(const Call &c, int, int role) const override
    {
        if (role == SelectedRowRole)
            return isDrawnSelected(c);
        return role == Qt::DisplayRole ? QVariant(c.name) : QVariant();
    }
};

TEST(SelectableTableModel, KeepsTheSelectionApartFromItsHighlight)
{
    PickModel model;
    model.setRows(calls({1, 2, 3}));
    Recorder rec(model);
    const auto drawn = [&] {
        QList<int> rows;
        for (int r = 0; r < model.rowCount(); ++r)
            if (model.index(r, 0).data(SelectedRowRole).toBool())
                rows << r;
        return rows;
    };

    model.select(2);
    EXPECT_EQ(drawn(), QList<int>{1});
    EXPECT_EQ(rec.events, QStringList{QStringLiteral("changed 1,0-1,0")});
    // An unlisted id also drops the earlier selection of 2, so 2 has to be selected again before
    // the highlight is tested.
    model.select(9);
    EXPECT_FALSE(model.selectedId()) << "a row not listed selects nothing";
    model.select(2);
    rec.events.clear();

    model.setSelectionShown(false);
    EXPECT_EQ(model.selectedId(), 2) << "still the target";
    EXPECT_FALSE(model.selectionShown());
    EXPECT_TRUE(drawn().isEmpty());
    EXPECT_EQ(rec.events, QStringList{QStringLiteral("changed 1,0-1,0")});
    rec.events.clear();
    model.select(2);
    EXPECT_EQ(drawn(), QList<int>{1}) << "selecting it again draws it";
    EXPECT_EQ(rec.events, QStringList{QStringLiteral("changed 1,0-1,0")});

    // The order changes but 2 is still listed, so its row is found again by id. Once the list
    // holds 3 alone, keepSelectionListed() drops the id and returns false.
    model.setRows(calls({3, 2}));
    EXPECT_TRUE(model.keepSelectionListed());
    ASSERT_NE(model.selectedRow(), nullptr);
    EXPECT_EQ(model.selectedRow()->id, 2);
    model.setRows(calls({3}));
    EXPECT_FALSE(model.keepSelectionListed());
    EXPECT_FALSE(model.selectedId());
    EXPECT_EQ(model.selectedRow(), nullptr);
}

TEST(ListView, TheDelegatePaintsTheSelectedRowInTheHighlightColour)
{
    PickModel model;
    // Empty names keep text away from the cell centres, where a glyph would change the sampled
    // colour.
    model.setRows({{1, QString()}, {2, QString()}});
    model.select(2);
    QTableView view;
    view.setModel(&model);
    setUpListView(&view);
    view.resize(200, 120);
    const QImage shot = view.viewport()->grab().toImage();
    const auto colourAt = [&](int row) {
        // The rectangle is in logical pixels and the image in device pixels: at a ratio of 2, a
        // centre of (100, 15) is read at (200, 30).
        const QRect cell = view.visualRect(model.index(row, 0));
        return shot.pixelColor(cell.center() * shot.devicePixelRatio());
    };
    EXPECT_EQ(colourAt(1), highlightRowColor);
    EXPECT_NE(colourAt(0), highlightRowColor);
}

// A body whose button rebuilds the screen, as a screen's own "refresh" would.
class RebuildingSceneState final : public MySceneState
{
    Q_OBJECT

public:
    QPointer<QPushButton> button;
    int builds = 0;

protected:
    QWidget *buildBody() override
    {
        ++builds;
        auto *body = new QWidget(this);
        button = new QPushButton(QStringLiteral("다시"), body);
        connect(button, &QPushButton::clicked, this, [this] {
            // Copied first, because rebuild() runs buildBody() before it returns, and that points
            // the member at the new button.
            QPointer<QPushButton> self = button;
            rebuild();
            // Still here while its own click runs.
            EXPECT_TRUE(self);
            EXPECT_EQ(self->text(), QStringLiteral("다시"));
        });
        return body;
    }
};

class RebuildingScene final : public MyScene
{
public:
    RebuildingScene() : MyScene(SceneId::manNotice) {}
    MySceneState *createState() const override { return new RebuildingSceneState; }
};

TEST(ListView, RebuildLetsTheOldBodyGoOnlyAfterTheClick)
{
    RouteObserver observer;
    AppNavigator nav([](const QString &, const SceneArguments &) -> std::unique_ptr<MyScene> {
        return std::make_unique<RebuildingScene>();
    },
                     observer);
    auto *screen = static_cast<RebuildingSceneState *>(nav.pushNamed(QStringLiteral("/ManNotice")));
    QPointer<QPushButton> first = screen->button;
    first->click();
    EXPECT_EQ(screen->builds, 2);
    // No event loop runs here, so the pending deletion is delivered by hand. It clears the pointer
    // to the first button and leaves the second build's button alive.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(first);
    EXPECT_TRUE(screen->button);
}

} // namespace
} // namespace tavlin

#include "keyed_table_model_test.moc"
