#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QHBoxLayout;
class QScrollArea;
class QStackedWidget;
class QToolButton;

namespace tavlin {

// One tab, made by the owner. The tab bar takes the title and content widgets over while
// the tab is listed and deletes them when a new list leaves the tab out.
struct TabData
{
    int id = 0;                 // the owner's running number of the tab
    QWidget *title = nullptr;   // the label in the strip
    QWidget *content = nullptr; // shown below the strip while the tab is selected
};

// Length and current index of a tab bar: one for the bar's whole life, so an owner may
// keep the pointer. Animated moves (a tap, an arrow, the move to the last tab) are
// reported with changed(), jumps (a swipe, a new tab count) with jumped().
class TabController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TabController)

public:
    TabController(int length, int index, QObject *parent);

    int length() const { return m_length; }
    int index() const { return m_index; }
    // Moves to index (a move to the current index, or outside the tabs, does nothing).
    void animateTo(int index);
    // The same without animation.
    void jumpTo(int index);
    // A new tab count, positioned on index; not a move.
    void reset(int length, int index);

signals:
    void changed(int index);
    void jumped(int index);

private:
    int m_length;
    int m_index;
};

// The call board's editor tabs: a strip of titles between a back and a forward arrow, the
// selected tab's content below. Whenever the number of tabs changes it re-positions its
// controller (always the same object), hands it to the owner, and 50 ms later moves to the
// last tab, so a tab just added comes to the front. The strip scrolls by dragging; a
// sideways swipe on the contents goes to the next or previous tab.
class DynamicTabBarWidget final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DynamicTabBarWidget)

public:
    DynamicTabBarWidget(QList<TabData> tabItems, QColor indicatorColor, QFont labelStyle,
                        std::function<void(int)> onTabIndexChanged,
                        std::function<void(TabController *)> onControllerReplaced,
                        QFont unselectedLabelStyle, QWidget *parent = nullptr);

    // The owner's rebuild with a new tab list.
    void setTabItems(QList<TabData> tabItems);

    TabController *controller() const { return m_controller; }
    int selectedTab() const { return m_selectedTab; }
    int count() const { return int(m_tabs.size()); }
    QWidget *currentContent() const;

    // The tab to keep after the tab count changed to count.
    static int getActiveTab(int selectedTab, int count);
    // Where to move after the tab count changed to count: the last tab.
    static int getOnAddMoveToTab(int count) { return count - 1; }

    QToolButton *backArrow() const { return m_back; }
    QToolButton *forwardArrow() const { return m_forward; }
    // The clickable header around a tab's title.
    QWidget *headerAt(int index) const;
    QWidget *contentsArea() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void moveToPreviousTab();
    void moveToNextTab();
    TabController *getTabController(int index);
    void placeTabs(const QList<TabData> &tabItems);
    void redraw();

    QList<TabData> m_tabs;
    QList<QWidget *> m_headers;
    QColor m_indicatorColor;
    QFont m_labelStyle;
    QFont m_unselectedLabelStyle;
    std::function<void(int)> m_onTabIndexChanged;
    std::function<void(TabController *)> m_onControllerReplaced;
    QPointer<TabController> m_controller;
    int m_selectedTab = 0;

    QToolButton *m_back = nullptr;
    QToolButton *m_forward = nullptr;
    QScrollArea *m_strip = nullptr;
    QWidget *m_stripRow = nullptr;
    QHBoxLayout *m_stripLayout = nullptr;
    QStackedWidget *m_contents = nullptr;
    std::optional<QPoint> m_swipeStart;
};

} // namespace tavlin
