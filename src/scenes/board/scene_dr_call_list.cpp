#include "scenes/board/scene_dr_call_list.h"

#include "app/app_style.h"
#include "app/colors.h"
#include "app/kit/fields/date_pick_field.h"
#include "app/kit/flow_layout.h"
#include "app/kit/list_view.h"
#include "common/public.h"
#include "core/home/data_home.h"
#include "core/desk/held_payments.h"
#include "core/screen_base/signed_in.h"
#include "records/people/staff.h"
#include "scenes/board/dr_call_list_actions.h"
#include "scenes/board/dr_call_list_payments.h"
#include "scenes/board/dr_call_list_detail.h"
#include "scenes/board/dr_call_list_row_detail.h"
#include "core/board/dr_call_tabs.h"
#include "core/editor/call_view_lookup.h"
#include "scenes/handover/dr_call_list_handover.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDateEdit>
#include <QDebug>
#include <QFrame>
#include <QGeoPositionInfoSource>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <utility>
#include <QToolButton>
#include <QVBoxLayout>

namespace tavlin {

namespace {

constexpr int kRowHeight = 30;
constexpr int kLongPressMs = 600;
const QColor kSelectedFrame = QColor::fromRgba(0xFF03A9F4);
const QColor kUnpaidPrefix = QColor::fromRgba(0xFFF44336);
const QColor kCardPrefix = QColor::fromRgba(0xFF9C27B0);

// The row's values and its loaded call's.
bool sameValues(const DrCallItem &a, const DrCallItem &b)
{
    const bool sameCall = a.drCall == b.drCall || (a.drCall && b.drCall && *a.drCall == *b.drCall);
    DrCallItem withCallOfB = a;
    withCallOfB.drCall = b.drCall;
    return sameCall && withCallOfB == b;
}

QColor rowColor(const QModelIndex &index)
{
    const QVariant argb = index.data(DrCallListModel::RowColorRole);
    return argb.isValid() ? QColor::fromRgba(argb.toUInt()) : darkCircleColor;
}

// Paints a row's cells: the state colour over a translucent white card, the "상태" cell's
// prefix in its own colour, and the frame of the selected row.
class DrCallRowDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *p, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        p->save();
        // The selected row is taller: its detail is drawn under the cells.
        const QRect r = QRect(option.rect.topLeft(), QSize(option.rect.width(), kRowHeight)).adjusted(0, 1, 0, -1);
        p->fillRect(r, QColor(255, 255, 255, 200));
        p->fillRect(r, rowColor(index));
        const QString text = index.data().toString();
        const QFontMetrics fm(option.font);
        p->setFont(option.font);
        const auto prefix =
            DrCallListModel::StatePrefix(index.data(DrCallListModel::StatePrefixRole).toInt());
        if (index.column() == DrCallListModel::State &&
            prefix != DrCallListModel::StatePrefix::none) {
            const QString head = text.left(2);
            const QString tail = text.mid(2);
            const int width = fm.horizontalAdvance(text);
            int x = r.left() + std::max(0, (r.width() - width) / 2);
            p->setPen(prefix == DrCallListModel::StatePrefix::unpaid ? kUnpaidPrefix : kCardPrefix);
            p->drawText(QRect(x, r.top(), r.right() - x, r.height()),
                        Qt::AlignVCenter | Qt::AlignLeft, head);
            x += fm.horizontalAdvance(head);
            p->setPen(primaryTextColor);
            p->drawText(QRect(x, r.top(), r.right() - x, r.height()),
                        Qt::AlignVCenter | Qt::AlignLeft, tail);
        } else {
            p->setPen(primaryTextColor);
            p->drawText(r.adjusted(1, 0, -1, 0), Qt::AlignCenter,
                        fm.elidedText(text, Qt::ElideRight, r.width() - 2));
        }
        if (index.data(DrCallListModel::SelectedRole).toBool()) {
            QPen pen(kSelectedFrame, 2);
            p->setPen(pen);
            p->drawLine(r.topLeft() + QPoint(0, 1), r.topRight() + QPoint(0, 1));
            p->drawLine(r.bottomLeft(), r.bottomRight());
            if (index.column() == 0)
                p->drawLine(r.topLeft() + QPoint(1, 0), r.bottomLeft() + QPoint(1, 0));
            if (index.column() == DrCallListModel::ColumnCount - 1)
                p->drawLine(r.topRight(), r.bottomRight());
        }
        p->restore();
    }
};

// A toggle's box: a click anywhere in it, outside its check box too, flips the check box.
class ToggleBox final : public QFrame
{
public:
    using QFrame::QFrame;
    void setCheck(QCheckBox *check) { m_check = check; }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (m_check && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_check->toggle();
    }
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }

private:
    QCheckBox *m_check = nullptr;
};

// A separator that flips the hidden switch on a long press: the press starts the host's
// timer, the release stops it.
class LongPressLabel final : public QLabel
{
public:
    LongPressLabel(const QString &text, HostTimers &timers, std::function<void()> onLongPress, QWidget *parent)
        : QLabel(text, parent), m_timers(timers), m_onLongPress(std::move(onLongPress))
    {
    }

protected:
    void mousePressEvent(QMouseEvent *) override { m_timers.start(kLongPressTimer, kLongPressMs, m_onLongPress); }
    void mouseReleaseEvent(QMouseEvent *) override { m_timers.stop(kLongPressTimer); }

private:
    static inline const QString kLongPressTimer = QStringLiteral("longPressTimer");
    HostTimers &m_timers;
    std::function<void()> m_onLongPress;
};

// The top area's left block: 950 wide where the window allows, narrower (its second line
// wrapping) where the new-call and take-in buttons would otherwise be pushed off-screen.
class HeaderBlock final : public QWidget
{
public:
    using QWidget::QWidget;
    static constexpr int kWidth = 950;
    QSize sizeHint() const override { return {kWidth, QWidget::sizeHint().height()}; }
};

// The top area: as high as its content is at the width it is given, scrolling sideways
// only when even the wrapped content is wider than the window.
class HeaderScroll final : public QScrollArea
{
public:
    using QScrollArea::QScrollArea;
    bool hasHeightForWidth() const override { return widget() != nullptr; }
    int heightForWidth(int width) const override
    {
        constexpr int kSlack = 4;
        const int least = widget()->minimumSizeHint().width();
        if (width >= least)
            return widget()->heightForWidth(width) + kSlack;
        return widget()->heightForWidth(least) + horizontalScrollBar()->sizeHint().height() + kSlack;
    }
    QSize sizeHint() const override { return {QScrollArea::sizeHint().width(), heightForWidth(width())}; }
    QSize minimumSizeHint() const override { return {0, heightForWidth(width())}; }
};

} // namespace

MySceneState *DrCallListScene::createState() const
{
    return new DrCallListSceneState;
}

DrCallListSceneState::DrCallListSceneState() : m_controller(host())
{
    connect(&m_controller, &DrCallListController::rowsChanged, this, [this] { onRowsChanged(); });
    connect(&m_controller, &DrCallListController::callCustomersChanged, this,
            [this] { onCallCustomersChanged(); });
    connect(&m_controller, &DrCallListController::refreshStateChanged, this,
            [this] { onRefreshStateChanged(); });
    connect(&m_controller, &DrCallListController::changed, this, [this] { followInputs(); });
    connect(&m_controller, &DrCallListController::selectionChanged, this,
            [this] { onSelectionChanged(); });
    // The driver list of the driver part loads here too, before the position.
    connect(&m_controller, &DrCallListController::driversDue, this,
            [this] { _getCurrentPosition(); });
    // Hand-over: the selected call's branch settings fill its boxes, so the detail is built
    // again with them.
    m_handover = new DrCallListHandover(*this);
    m_handover->bindDetailActions();
    bindDetailAction(DetailAction::copyPhone, [this](const DrCallItemPtr &row) { copyCustomerPhone(*row); });
    bindDetailAction(DetailAction::manageCustomer, [this](const DrCallItemPtr &row) { manageCustomer(*row); });
    connect(&m_controller, &DrCallListController::selectCallChanged, this,
            [this](const std::shared_ptr<const DrCall> &call) {
                m_settingsCall = call;
                m_handover->applyExportConf(*call);
                refreshDetail();
            });
    // Settings changed on the settings screen (or stored by a hand-over) show at once.
    // Queued: a hand-over stores them from inside its button's click.
    connect(
        &DataHome::events(), &DataHomeEvents::handOverSettingsChanged, this,
        [this] {
            if (!m_settingsCall || m_handover->controller().isBusy())
                return;
            m_handover->applyExportConf(*m_settingsCall);
            refreshDetail();
        },
        Qt::QueuedConnection);
    m_actions = new DrCallListActions(*this);
    m_payments = new DrCallListPayments(*this);
}

DrCallTabs &DrCallListSceneState::callTabs()
{
    return m_actions->callTabs();
}

void DrCallListSceneState::refreshDetail()
{
    if (m_detail && m_detail->followHandover()) {
        m_detail->showDriverBox(m_actions->driversLoaded());
        return;
    }
    m_detailItem.reset();
    onSelectionChanged();
}

void DrCallListSceneState::followOpenCalls()
{
    if (m_rowDetail)
        m_rowDetail->hold(m_detailItem && callTabs().isOpen(m_detailItem->iddrcall));
}

DrCallListSceneState::~DrCallListSceneState() = default;

DrCallDetailView *DrCallListSceneState::detailView() const
{
    return m_detail;
}

void DrCallListSceneState::bindDetailAction(DetailAction action, DetailHandler handler)
{
    m_detailHandlers[action] = std::move(handler);
}

void DrCallListSceneState::runDetailAction(DetailAction action, int iddrcall)
{
    // Only the detail built for m_detailItem asks: a refresh keeps it only for equal rows.
    if (!m_detailItem || m_detailItem->iddrcall != iddrcall)
        return;
    const auto it = m_detailHandlers.find(action);
    if (it == m_detailHandlers.end()) {
        qWarning() << "no handler for detail action" << int(action);
        return;
    }
    // The keyboard waits on the row while the action asks, works and brings the row again.
    keyboardToList();
    const DrCallItemPtr row = m_detailItem;
    it->second(row);
}

void DrCallListSceneState::copyCustomerPhone(const DrCallItem &row)
{
    QApplication::clipboard()->setText(QString::fromUtf8(row.telno()));
    host().notice(QStringLiteral("전화번호를 복사하였습니다."));
}

void DrCallListSceneState::manageCustomer(const DrCallItem &row)
{
    if (HeldPayments::heldByEditor()) {
        host().alert(pendingCardPaymentText());
        return;
    }
    SceneArguments arguments;
    arguments.idbranch = row.idbranch;
    arguments.telno = QString::fromUtf8(row.telno());
    goTo(SceneId::manCustomer, arguments);
}

// ---- hooks ----

void DrCallListSceneState::onInitState()
{
    const SignedIn &signedIn = host().signedInState();
    m_callableBranches = signedIn.callableBranches();
    m_controller.onInitState(signedIn.callableBranchIds(), signedIn.staffId());
}

void DrCallListSceneState::onResumed()
{
    m_controller.onResumed();
}

void DrCallListSceneState::onPaused()
{
    m_controller.onPaused();
}

void DrCallListSceneState::onDispose()
{
    m_controller.onDispose();
    m_handover->controller().endOverdue();
}

// ---- view ----

QWidget *DrCallListSceneState::buildBody()
{
    auto *body = new QFrame(this);
    body->setObjectName(QStringLiteral("drCallListBody"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(8, 8, 8, 0);
    column->setSpacing(6);

    auto *top = new HeaderScroll(body);
    top->setObjectName(QStringLiteral("drCallListTop"));
    top->setWidget(buildTopArea(top));
    top->setWidgetResizable(true);
    top->setFrameShape(QFrame::NoFrame);
    top->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    top->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    top->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    top->widget()->setAutoFillBackground(false);
    column->addWidget(top);

    auto *divider = new QFrame(body);
    divider->setFrameShape(QFrame::HLine);
    divider->setObjectName(QStringLiteral("drCallListDivider"));
    column->addWidget(divider);
    // The list at the left, the editor tabs at the right while any is open.
    auto *lower = new QHBoxLayout;
    lower->addWidget(buildListColumn(body), 3);
    lower->addWidget(m_actions->buildTabArea(body, m_newCallButton), 2);
    column->addLayout(lower, 1);

    followInputs();
    onRefreshStateChanged();
    onCallCustomersChanged();
    onRowsChanged();
    // A closed editor tab gives the keyboard back to "접수", never to the menu.
    connect(&callTabs(), &DrCallTabs::tabsChanged, this, [this] {
        followOpenCalls();
        const std::size_t count = callTabs().callTabs().size();
        if (count < std::exchange(m_tabCount, count))
            focusNewCall();
    });
    m_tabCount = callTabs().callTabs().size();
    m_payments->buildOverlays(body);
    return body;
}

void DrCallListSceneState::focusNewCall()
{
    if (m_newCallButton)
        m_newCallButton->setFocus(Qt::OtherFocusReason);
}

void DrCallListSceneState::showEvent(QShowEvent *event)
{
    MySceneState::showEvent(event);
    // Opened on a shown window (from the menu) the page shows before it has "접수": the
    // keyboard goes there once it is built.
    if (!std::exchange(m_shownOnce, true))
        QMetaObject::invokeMethod(this, &DrCallListSceneState::focusNewCall, Qt::QueuedConnection);
}

QWidget *DrCallListSceneState::buildTopArea(QWidget *parent)
{
    auto *top = new QWidget(parent);
    auto *row = new QHBoxLayout(top);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto *left = new HeaderBlock(top);
    left->setMaximumWidth(HeaderBlock::kWidth);
    auto *lines = new QVBoxLayout(left);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(6);

    // First line: period and state buttons.
    auto *first = new QHBoxLayout;
    first->setSpacing(4);
    const auto dateField = [&](const QString &hint) {
        // A click anywhere in the field opens its picker; the field can also be typed into.
        auto *field = new DatePickField(left);
        field->setFixedWidth(110);
        field->setAlignment(Qt::AlignCenter);
        field->setToolTip(hint);
        // The quick periods reach two years back; the picker opens on today.
        field->setDateRange(QDate(2000, 1, 1), QDate(2099, 12, 31));
        return field;
    };
    m_dateBegin = dateField(QStringLiteral("이날부터"));
    m_dateEnd = dateField(QStringLiteral("이날까지"));
    connect(m_dateBegin, &QDateEdit::dateChanged, this,
            [this] { m_controller.setDateBeginText(m_dateBegin->text()); });
    connect(m_dateEnd, &QDateEdit::dateChanged, this,
            [this] { m_controller.setDateEndText(m_dateEnd->text()); });
    first->addWidget(m_dateBegin);
    first->addWidget(new QLabel(QStringLiteral("~"), left));
    first->addWidget(m_dateEnd);
    auto *period = new QToolButton(left);
    period->setObjectName(QStringLiteral("drCallListPeriodButton"));
    period->setText(QStringLiteral("기간"));
    period->setToolTip(QStringLiteral("빠른 날짜/기간 선택"));
    period->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(period);
    QFont menuFont = menu->font();
    menuFont.setPixelSize(14);
    menu->setFont(menuFont);
    for (int i = 0; i < kPeriodItemCount; ++i)
        menu->addAction(PeriodString()[std::size_t(i)], this,
                        [this, i] { m_controller.onPeriodSelected(PeriodItem(i)); });
    period->setMenu(menu);
    first->addWidget(period);
    first->addSpacing(7);
    // The eleven buttons fit the block's fixed width on one line.
    auto *buttons = new QWidget(left);
    auto *flow = new QHBoxLayout(buttons);
    flow->setContentsMargins(0, 0, 0, 0);
    flow->setSpacing(5);
    const QList<StateButtonItem> &items = m_controller.stateButtons();
    for (int i = 0; i < items.size(); ++i) {
        auto *b = new QPushButton(items[i].label, buttons);
        b->setObjectName(QStringLiteral("drCallListStateButton"));
        connect(b, &QPushButton::clicked, this,
                [this, i] { m_controller.onStateButtonSelected(i); });
        flow->addWidget(b);
        m_stateButtons.append(b);
    }
    flow->addStretch(1);
    first->addWidget(buttons, 1);
    lines->addLayout(first);

    // Second line: text filters and toggles, then the hidden switch, refresh and search,
    // which go onto a line of their own when the block is too narrow for both.
    auto *filters = new QWidget(left);
    auto *second = new QHBoxLayout(filters);
    second->setContentsMargins(0, 0, 0, 0);
    second->setSpacing(12);
    const auto filterField = [&](const QString &hint, int width,
                                 void (DrCallListController::*set)(const QString &)) {
        auto *field = new QLineEdit(left);
        field->setPlaceholderText(hint);
        field->setFixedWidth(width);
        field->setAlignment(Qt::AlignCenter);
        connect(field, &QLineEdit::textChanged, this,
                [this, set](const QString &t) { (m_controller.*set)(t); });
        connect(field, &QLineEdit::returnPressed, this,
                [this, set, field] { (m_controller.*set)(field->text()); });
        second->addWidget(field);
    };
    filterField(QStringLiteral("전화번호"), 130, &DrCallListController::setTelnoFilter);
    filterField(QStringLiteral("출발지"), 180, &DrCallListController::setStartFilter);
    filterField(QStringLiteral("오더번호"), 100, &DrCallListController::setOrderNoFilter);
    const auto toggle = [&](const QString &label, int width,
                            bool (DrCallListController::*get)() const,
                            void (DrCallListController::*set)(bool)) {
        auto *box = new ToggleBox(left);
        box->setObjectName(QStringLiteral("drCallListToggleBox"));
        box->setFixedSize(width, 30);
        auto *check = new QCheckBox(label, box);
        box->setCheck(check);
        auto *l = new QHBoxLayout(box);
        l->setContentsMargins(6, 0, 4, 0);
        l->addWidget(check);
        connect(check, &QCheckBox::toggled, this, [this, set](bool on) { (m_controller.*set)(on); });
        m_toggles.append({box, check, get});
        second->addWidget(box);
    };
    toggle(QStringLiteral("본인콜"), 80, &DrCallListController::onlyMine,
           &DrCallListController::setOnlyMine);
    toggle(QStringLiteral("카드/페이"), 100, &DrCallListController::onlyCardPay,
           &DrCallListController::setOnlyCardPay);
    second->addStretch(1);
    auto *tail = new QWidget(left);
    auto *tailLine = new QHBoxLayout(tail);
    tailLine->setContentsMargins(0, 0, 0, 0);
    tailLine->setSpacing(12);
    tailLine->addStretch(1);
    auto *separator = new LongPressLabel(QStringLiteral(" | "), host().timers(), [this] { toggleHiddenSwitch(); }, left);
    separator->setObjectName(QStringLiteral("drCallListSeparator"));
    tailLine->addWidget(separator);
    m_hiddenSwitch = new QCheckBox(left);
    m_hiddenSwitch->setFixedWidth(20);
    m_hiddenSwitch->hide();
    connect(m_hiddenSwitch, &QCheckBox::toggled, this, [this](bool on) {
        m_handover->controller().inputs().forceRegType1 = on;
        if (!on) {
            forceRegType1Shown = false;
            m_hiddenSwitch->hide();
        }
    });
    tailLine->addWidget(m_hiddenSwitch);
    tailLine->addStretch(1);
    m_autoButton = new QPushButton(left);
    m_autoButton->setObjectName(QStringLiteral("drCallListAutoButton"));
    m_autoButton->setFixedSize(115, 28);
    connect(m_autoButton, &QPushButton::clicked, this,
            [this] { m_controller.onAutoSearchToggled(!m_controller.autoSearch()); });
    tailLine->addWidget(m_autoButton);
    m_searchButton = new QPushButton(QStringLiteral("검색"), left);
    m_searchButton->setObjectName(QStringLiteral("drCallListSearchButton"));
    m_searchButton->setFixedSize(90, 28);
    connect(m_searchButton, &QPushButton::clicked, this, [this] { m_controller.onSearchSelect(); });
    tailLine->addWidget(m_searchButton);
    auto *wrap = new FlowLayout(nullptr, 12, 6);
    wrap->setLastOfRowFills(true);
    wrap->addWidget(filters);
    wrap->addWidget(tail);
    lines->addLayout(wrap);
    row->addWidget(left);

    // The new-call button opens an editor tab; the tabs come with the call editor.
    row->addSpacing(12);
    auto *newCall = new QPushButton(QStringLiteral("접수"), top);
    newCall->setObjectName(QStringLiteral("drCallListNewCall"));
    newCall->setFixedSize(72, 64);
    newCall->setEnabled(false);
    // The board's first key: Enter or Space opens a new call.
    newCall->setAutoDefault(true);
    m_newCallButton = newCall;
    row->addWidget(newCall, 0, Qt::AlignTop);
    row->addSpacing(8);
    row->addWidget(m_handover->buildImportButtons(top), 0, Qt::AlignTop);
    row->addStretch(1);
    return top;
}

QWidget *DrCallListSceneState::buildListColumn(QWidget *parent)
{
    auto *list = new QWidget(parent);
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_table = new QTableView(list);
    m_table->setObjectName(QStringLiteral("drCallListTable"));
    m_table->setModel(&m_model);
    m_table->setItemDelegate(new DrCallRowDelegate(m_table));
    // The controller keeps the selection; the view's current row follows it for the keys.
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    setUpListKeys(m_table);
    m_table->setShowGrid(false);
    m_table->setCursor(Qt::PointingHandCursor);
    m_table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(kRowHeight);
    QHeaderView *header = m_table->horizontalHeader();
    header->setFixedHeight(24);
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setHighlightSections(false);
    QFont rowFont = m_table->font();
    rowFont.setPixelSize(12);
    m_table->setFont(rowFont);
    for (int c = 0; c < DrCallListModel::ColumnCount; ++c)
        header->resizeSection(
            c, m_model.headerData(c, Qt::Horizontal, Qt::SizeHintRole).toSize().width());
    // The longest state text with its prefix must not be cut.
    const int stateWidth =
        QFontMetrics(rowFont).horizontalAdvance(QStringLiteral("카/취소접수")) + 6;
    header->resizeSection(DrCallListModel::State,
                          std::max(header->sectionSize(DrCallListModel::State), stateWidth));
    enableDragScrolling(m_table);
    connect(m_table, &QTableView::clicked, this, [this](const QModelIndex &index) {
        m_controller._onDrCallItemSelected(index.data(DrCallListModel::IdRole).toInt());
    });
    column->addWidget(m_table, 1);
    // The selected row's detail: built for that row only, drawn under it in the list.
    m_rowDetail = new RowDetailPlacer(m_table, kRowHeight);

    QWidget *callerChips = nullptr;
    QLabel *callerEmpty = nullptr;
    column->addWidget(makeChipStrip(
        list, QStringLiteral("최근 1분 이내의 [상담원 전화하기]를 이용한 고객이 없습니다."), &callerChips, &callerEmpty));
    m_callerChips = callerChips;
    m_callerEmpty = callerEmpty;
    // What the desk left for the operator may take the list's room down to its header and two
    // rows.
    column->addWidget(m_payments->buildStrip(list, m_table, header->height() + 2 * kRowHeight + 2 * m_table->frameWidth()));

    auto *counts = new QWidget(list);
    counts->setFixedHeight(28);
    auto *countRow = new QHBoxLayout(counts);
    countRow->setContentsMargins(12, 0, 12, 0);
    countRow->setSpacing(10);
    for (int i = 0; i < 11; ++i) {
        auto *label = new QLabel(counts);
        countRow->addWidget(label);
        m_countLabels.append(label);
    }
    countRow->addStretch(1);
    column->addWidget(counts);
    return list;
}

void DrCallListSceneState::onRowsChanged()
{
    if (!m_table)
        return;
    m_model.setRows(m_controller.filteredCallItems());
    // 경과 counts from regdate, the server's clock, so by the server's clock too.
    m_model.setNow(call_editor::writtenClockNow(host()));
    const auto texts =
        stateCountTexts(int(m_controller.filteredCallItems().size()), m_controller.stateCounts());
    for (int i = 0; i < m_countLabels.size() && i < texts.size(); ++i)
        m_countLabels[i]->setText(texts[i]);
    onSelectionChanged();
}

void DrCallListSceneState::onCallCustomersChanged()
{
    if (!m_callerChips)
        return;
    for (const QPointer<QPushButton> &chip : std::exchange(m_callerChipButtons, {}))
        delete chip.data();
    const auto &callers = m_controller.callCustomers();
    m_callerEmpty->setVisible(callers.empty());
    // Each press opens a further "전화" tab with a new call for that caller.
    for (const CallCustomer &c : callers) {
        auto *chip =
            new QPushButton(QStringLiteral("전화접수 ") + formatPhoneNo(QString::fromStdString(c.telno)),
                            m_callerChips);
        chip->setObjectName(QStringLiteral("drCallListCallerChip"));
        chip->setCursor(Qt::PointingHandCursor);
        connect(chip, &QPushButton::clicked, this, [this, caller = c] { callTabs().onCallCustomerSelected(caller); });
        m_callerChips->layout()->addWidget(chip);
        m_callerChipButtons.append(chip);
    }
}

void DrCallListSceneState::onRefreshStateChanged()
{
    if (!m_autoButton)
        return;
    m_autoButton->setText(m_controller.autoRefreshText());
    const bool on = m_controller.autoSearch();
    const bool stale = on && m_controller.isStale();
    setStyleProperty(m_autoButton, "auto", on);
    setStyleProperty(m_autoButton, "stale", stale);
    m_searchButton->setVisible(!on);
}

void DrCallListSceneState::followInputs()
{
    if (!m_dateBegin)
        return;
    const QList<StateButtonItem> &items = m_controller.stateButtons();
    for (int i = 0; i < m_stateButtons.size() && i < items.size(); ++i)
        setStyleProperty(m_stateButtons[i], "selected", items[i].selected);
    {
        const QSignalBlocker a(m_dateBegin);
        const QSignalBlocker b(m_dateEnd);
        m_dateBegin->setDate(m_controller.dateBegin().date());
        m_dateEnd->setDate(m_controller.dateEnd().date());
    }
    for (const Toggle &t : std::as_const(m_toggles)) {
        const bool on = (m_controller.*t.get)();
        const QSignalBlocker block(t.check);
        t.check->setChecked(on);
        if (t.box->property("on").toBool() != on || !t.box->property("on").isValid()) {
            t.box->setProperty("on", on);
            repolish(t.box);
            repolish(t.check);
        }
    }
}

void DrCallListSceneState::onSelectionChanged()
{
    if (!m_rowDetail)
        return;
    m_model.setSelectedId(m_controller.selectedId());
    // The keys go on from the selected row, wherever the click or the refresh left it.
    if (const int row = m_model.rowOf(m_controller.selectedId()); row >= 0 && row != m_table->currentIndex().row())
        m_table->selectionModel()->setCurrentIndex(m_model.index(row, 0), QItemSelectionModel::NoUpdate);
    const DrCallItemPtr item = m_controller.selectedItem();
    const DrCallItemPtr shown = item && item->drCall ? item : nullptr;
    // A refresh or the call fetched again brings new objects; unchanged values keep the
    // widgets, and what the operator is typing in them.
    const bool same = shown && m_detailItem ? sameValues(*shown, *m_detailItem) : shown == m_detailItem;
    if (same) {
        m_detailItem = shown;
        followOpenCalls();
        m_rowDetail->follow(shown ? m_model.rowOf(shown->iddrcall) : -1);
        return;
    }
    m_detailItem = shown;
    keyboardToList();
    delete m_detail;
    followOpenCalls();
    if (!shown) {
        setRowPanel(m_table, nullptr);
        m_rowDetail->show(nullptr, -1);
        return;
    }
    m_detail = new DrCallDetailView(*shown, m_inputs, m_handover->controller().inputs(), m_table->viewport(),
                                    m_actions->driversLoaded());
    connect(m_detail, &DrCallDetailView::actionRequested, this, &DrCallListSceneState::runDetailAction);
    m_actions->attach(m_detail, shown);
    m_handover->attach(m_detail);
    m_rowDetail->show(m_detail, m_model.rowOf(shown->iddrcall));
    setRowPanel(m_table, m_detail);
}

void DrCallListSceneState::keyboardToList()
{
    if (m_detail && m_detail->isAncestorOf(window()->focusWidget()))
        m_table->setFocus(Qt::OtherFocusReason);
}

void DrCallListSceneState::_getCurrentPosition()
{
    // A desktop offers no permission dialog or settings page: without a location source
    // (or when it fails) the board simply has no position.
    auto *source = QGeoPositionInfoSource::createDefaultSource(this);
    if (!source) {
        qDebug().noquote() << QStringLiteral("_getCurrentPosition: no location source");
        return;
    }
    connect(source, &QGeoPositionInfoSource::positionUpdated, this,
            [this, source](const QGeoPositionInfo &info) {
                if (info.isValid())
                    m_currentPosition =
                        LatLng{info.coordinate().latitude(), info.coordinate().longitude()};
                source->deleteLater();
            });
    connect(source, &QGeoPositionInfoSource::errorOccurred, source, &QObject::deleteLater);
    source->requestUpdate();
}

void DrCallListSceneState::toggleHiddenSwitch()
{
    // Shown or hidden, a long press ticks the switch: hiding it keeps close-only on.
    forceRegType1Shown = !forceRegType1Shown;
    m_handover->controller().inputs().forceRegType1 = true;
    const QSignalBlocker block(m_hiddenSwitch);
    m_hiddenSwitch->setChecked(true);
    m_hiddenSwitch->setVisible(forceRegType1Shown);
}

} // namespace tavlin
