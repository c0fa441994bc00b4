/*
 * Tab bar with a scrolling strip of titles, an arrow at each end and a stack that shows the
 * selected tab's content. A press on a title, an arrow or a sideways swipe goes to the bar's one
 * TabController, which stores the new index and signals it; the bar then redraws from that index.
 * Presses and arrows use the signal that is passed on to the owner, swipes the one that isn't. A
 * new tab list rebuilds the titles first and then repositions the controller without a signal, so
 * a redraw has to follow.
 */
#include "app/dynamic_tabbar.h"

#include "app/colors.h"

#include "app/kit/list_view.h"
#include "core/screen_base/named_timers.h"
#include "core/screen_base/slot_guard.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace tavlin {

namespace {

constexpr int kIndicatorThickness = 3;
constexpr int kStripHeight = 36;

// Holds one title in the strip; a press selects the tab, the selected one is underlined.
class TabHeader final : public QWidget
{
public:
    TabHeader(QWidget *title, std::function<void()> onPressed, QWidget *parent)
        : QWidget(parent), m_onPressed(std::move(onPressed))
    {
        setObjectName(QStringLiteral("tabHeader"));
        setCursor(Qt::PointingHandCursor);
        auto *row = new QHBoxLayout(this);
        // The bottom margin keeps the title clear of the underline painted there.
        row->setContentsMargins(10, 0, 10, kIndicatorThickness);
        row->addWidget(title, 0, Qt::AlignBottom);
    }

    // Font and palette are set on the header and reach the title by Qt's inheritance, as far as
    // the title sets none of its own. Three text roles are set because different kinds of widget
    // draw their text with different ones.
    void setLook(bool selected, const QFont &font, const QColor &indicator, const QColor &text)
    {
        m_selected = selected;
        m_indicator = indicator;
        setFont(font);
        QPalette p = palette();
        p.setColor(QPalette::WindowText, text);
        p.setColor(QPalette::ButtonText, text);
        p.setColor(QPalette::Text, text);
        setPalette(p);
        update();
    }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        // The handler can end in the owner's callback, which may replace the tabs and with them
        // this header. placeTabs() removes headers with deleteLater(), so this object is still
        // alive for the base call below.
        if (event->button() == Qt::LeftButton)
            runGuarded("tab press", m_onPressed);
        QWidget::mousePressEvent(event);
    }
    void paintEvent(QPaintEvent *) override
    {
        if (!m_selected)
            return;
        QPainter p(this);
        p.fillRect(0, height() - kIndicatorThickness, width(), kIndicatorThickness, m_indicator);
    }

private:
    std::function<void()> m_onPressed;
    QColor m_indicator;
    bool m_selected = false;
};

QToolButton *arrowButton(QStyle::StandardPixmap icon, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setIcon(parent->style()->standardIcon(icon));
    button->setIconSize(QSize(22, 22));
    button->setAutoRaise(true);
    button->setFixedSize(kStripHeight, kStripHeight);
    return button;
}

} // namespace

TabController::TabController(int length, int index, QObject *parent)
    : QObject(parent), m_length(length), m_index(index)
{
}

// Ignores the present index and one out of range, so callers may pass a neighbour's index
// unchecked. The index is stored before the signal goes out, so slots already read the new one.
void TabController::animateTo(int index)
{
    if (index == m_index || index < 0 || index >= m_length)
        return;
    m_index = index;
    emit changed(index);
}

void TabController::jumpTo(int index)
{
    if (index == m_index || index < 0 || index >= m_length)
        return;
    m_index = index;
    emit jumped(index);
}

// Neither checks the range nor signals: getTabController() clamps the index first, and its callers
// redraw afterwards.
void TabController::reset(int length, int index)
{
    m_length = length;
    m_index = index;
}

DynamicTabBarWidget::DynamicTabBarWidget(QList<TabData> tabItems, QColor indicatorColor,
                                         QFont labelStyle,
                                         std::function<void(int)> onTabIndexChanged,
                                         std::function<void(TabController *)> onControllerReplaced,
                                         QFont unselectedLabelStyle, QWidget *parent)
    : QWidget(parent), m_indicatorColor(std::move(indicatorColor)),
      m_labelStyle(std::move(labelStyle)), m_unselectedLabelStyle(std::move(unselectedLabelStyle)),
      m_onTabIndexChanged(std::move(onTabIndexChanged)),
      m_onControllerReplaced(std::move(onControllerReplaced))
{
    m_back = arrowButton(QStyle::SP_ArrowBack, this);
    m_forward = arrowButton(QStyle::SP_ArrowForward, this);
    connect(m_back, &QToolButton::clicked, this, [this] { moveToPreviousTab(); });
    connect(m_forward, &QToolButton::clicked, this, [this] { moveToNextTab(); });

    m_strip = new QScrollArea(this);
    m_strip->setFrameShape(QFrame::NoFrame);
    m_strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_strip->setWidgetResizable(true);
    m_strip->setFixedHeight(kStripHeight);
    m_stripRow = new QWidget(m_strip);
    m_stripLayout = new QHBoxLayout(m_stripRow);
    m_stripLayout->setContentsMargins(0, 0, 0, 0);
    m_stripLayout->setSpacing(0);
    // The stretch stays behind the headers, which are inserted at their tab index, and keeps a few
    // tabs packed at the start of the strip.
    m_stripLayout->addStretch();
    m_strip->setWidget(m_stripRow);

    auto *top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(0);
    top->addWidget(m_back);
    top->addWidget(m_strip, 1);
    top->addWidget(m_forward);

    enableDragScrolling(m_strip);

    m_contents = new QStackedWidget(this);
    m_contents->installEventFilter(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addLayout(top);
    column->addWidget(m_contents, 1);

    placeTabs(tabItems);
    // Start on the last tab and hand that controller to the owner.
    TabController *controller = getTabController(count() - 1);
    redraw();
    // This runs inside the constructor, before the owner has a pointer to the bar, so the callback
    // has to work with the controller it is given.
    if (m_onControllerReplaced)
        runGuarded("onControllerReplaced", [&] { m_onControllerReplaced(controller); });
}

// Picks the tab to keep for a new count. With 3 tabs, a selection of 1 stays 1, 3 becomes 2, and 4
// gives 3, which is past the last tab; setTabItems() therefore caps the result at count - 1.
int DynamicTabBarWidget::getActiveTab(int selectedTab, int count)
{
    if (selectedTab == 0 && count == 0)
        return 0;
    if (selectedTab == count)
        return count - 1;
    if (selectedTab < count)
        return selectedTab;
    return count;
}

QWidget *DynamicTabBarWidget::currentContent() const
{
    return m_contents->currentWidget();
}

QWidget *DynamicTabBarWidget::headerAt(int index) const
{
    return m_headers.value(index);
}

void DynamicTabBarWidget::setTabItems(QList<TabData> tabItems)
{
    placeTabs(tabItems);
    if (tabItems.isEmpty()) {
        redraw();
        return; // the controller stays as it was
    }
    const int newCount = count();
    // With an equal count the controller keeps its index and shows the tab that now stands there.
    // Going from 5 tabs with the last one selected (4) to 3 tabs, getActiveTab() gives 3 and the
    // cap makes it 2.
    if (!m_controller || newCount != m_controller->length()) {
        const int keep = std::min(getActiveTab(m_selectedTab, newCount), newCount - 1);
        getTabController(keep);
        const int target = getOnAddMoveToTab(newCount);
        // Bound to this widget: a bar that is gone by then moves nothing.
        runAfter(this, 50, [this, target] {
            if (!m_controller || m_controller->length() == 0)
                return;
            // The list may have changed again during the 50 ms, so the target is capped by the
            // present length. animateTo() reports the move to the owner if the index changes.
            m_controller->animateTo(std::min(target, m_controller->length() - 1));
        });
    }
    redraw();
    if (m_onControllerReplaced)
        runGuarded("onControllerReplaced", [&] { m_onControllerReplaced(m_controller); });
}

// Positions the bar's one controller on index for the current tab count (made on first use).
TabController *DynamicTabBarWidget::getTabController(int index)
{
    const int length = count();
    // Cap first, then floor: with a length of 0 the cap gives -1 and the floor turns it into 0.
    // The other way round, -1 would remain.
    if (index >= length)
        index = length - 1;
    index = std::max(index, 0);
    m_selectedTab = index;
    // The controller is repositioned, not replaced, so the connections below and a pointer held by
    // the owner stay valid.
    if (m_controller) {
        m_controller->reset(length, index);
        return m_controller;
    }
    m_controller = new TabController(length, index, this);
    connect(m_controller, &TabController::changed, this, [this](int newIndex) {
        m_selectedTab = newIndex;
        // Redrawn before the callback, so that currentContent() already gives the new tab's
        // content there.
        redraw();
        if (m_onTabIndexChanged)
            runGuarded("onTabIndexChanged", [&] { m_onTabIndexChanged(newIndex); });
    });
    connect(m_controller, &TabController::jumped, this, [this](int newIndex) {
        m_selectedTab = newIndex;
        redraw();
    });
    return m_controller;
}

QWidget *DynamicTabBarWidget::contentsArea() const
{
    return m_contents;
}

// A sideways drag on the contents (where no child took the mouse) swipes to the next or
// previous tab; it is not reported as a tap would be.
bool DynamicTabBarWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_contents)
        return QWidget::eventFilter(watched, event);
    constexpr int kSwipeDistance = 60;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            m_swipeStart = mouse->position().toPoint();
            return true;
        }
        break;
    }
    case QEvent::MouseButtonRelease: {
        if (!m_swipeStart)
            break;
        const QPoint moved = static_cast<QMouseEvent *>(event)->position().toPoint() - *m_swipeStart;
        m_swipeStart.reset();
        // A move of (-80, 30) goes to the next tab, as 80 is at least 60 and more than twice 30;
        // (-80, 45) is too steep. Past either end jumpTo() ignores the index, so swiping doesn't
        // wrap round.
        if (m_controller && std::abs(moved.x()) >= kSwipeDistance &&
            std::abs(moved.x()) > 2 * std::abs(moved.y()))
            m_controller->jumpTo(m_controller->index() + (moved.x() < 0 ? 1 : -1));
        return true;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void DynamicTabBarWidget::placeTabs(const QList<TabData> &tabItems)
{
    // Tabs left out of the new list go, with their title and content.
    for (const TabData &old : std::as_const(m_tabs)) {
        // Tabs are matched by content widget, so a kept tab may come with a new title; its old
        // title then goes with the old header that holds it.
        const bool kept = std::any_of(tabItems.cbegin(), tabItems.cend(),
                                      [&](const TabData &t) { return t.content == old.content; });
        if (!kept) {
            if (old.content) {
                m_contents->removeWidget(old.content);
                old.content->deleteLater();
            }
            if (old.title)
                old.title->deleteLater();
        }
    }
    // Hidden at once because deletion waits for the event loop. The wait is needed: a title used
    // again is still a child of its old header here, and deleting that header now would delete the
    // title before the new header takes it over.
    for (QWidget *header : std::as_const(m_headers)) {
        header->hide();
        header->deleteLater();
    }
    m_headers.clear();

    m_tabs = tabItems;
    for (int i = 0; i < m_tabs.size(); ++i) {
        const TabData &tab = m_tabs.at(i);
        auto *header = new TabHeader(
            tab.title,
            [this, i] {
                if (m_controller)
                    m_controller->animateTo(i);
            },
            m_stripRow);
        m_stripLayout->insertWidget(i, header);
        m_headers << header;
        // Kept content is already in the stack and isn't added twice. Stack order can therefore
        // differ from tab order, which is why redraw() selects by widget.
        if (tab.content && m_contents->indexOf(tab.content) < 0)
            m_contents->addWidget(tab.content);
    }
}

void DynamicTabBarWidget::redraw()
{
    const int index = m_controller ? m_controller->index() : 0;
    for (int i = 0; i < m_headers.size(); ++i) {
        auto *header = static_cast<TabHeader *>(m_headers.at(i));
        const bool selected = i == index;
        header->setLook(selected, selected ? m_labelStyle : m_unselectedLabelStyle,
                        m_indicatorColor,
                        selected ? indigoAccentColor : palette().color(QPalette::WindowText));
    }
    // After an empty list the controller's old index matches no tab, so there is nothing to show
    // or scroll to.
    if (index >= 0 && index < m_tabs.size() && m_tabs.at(index).content) {
        m_contents->setCurrentWidget(m_tabs.at(index).content);
        m_strip->ensureWidgetVisible(m_headers.at(index), 0, 0);
    }
}

// Goes through animateTo(), so the owner is told as for a press on a title.
void DynamicTabBarWidget::moveToPreviousTab()
{
    if (m_controller && m_controller->index() > 0)
        m_controller->animateTo(m_controller->index() - 1);
}

void DynamicTabBarWidget::moveToNextTab()
{
    if (m_controller && m_controller->index() + 1 < m_controller->length())
        m_controller->animateTo(m_controller->index() + 1);
}

} // namespace tavlin
