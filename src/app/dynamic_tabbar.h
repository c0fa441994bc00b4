#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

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

// Length and current index of a tab bar; moves are reported with changed().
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

signals:
    void changed(int index);

private:
    int m_length;
    int m_index;
};

// The call board's editor tabs: a strip of titles between a back and a forward arrow, the
// selected tab's content below. Whenever the number of tabs changes it makes a new
// controller, hands it to the owner, and 50 ms later moves to the last tab, so a tab just
// added comes to the front.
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
};

} // namespace tavlin
