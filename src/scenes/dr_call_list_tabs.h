#pragma once

#include <QPointer>
#include <QWidget>

#include <map>

namespace tavlin {

class DrCallTabs;
class DynamicTabBarWidget;

// The board's editor tab area: one tab per DrCallTabs entry, hidden when there is none.
// Each tab's header closes it unless a card payment is still to be applied.
//
// The call editor itself is not here yet: each tab shows a plain stand-in naming its call
// until the editor panel takes its place.
class DrCallTabsView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DrCallTabsView)

public:
    DrCallTabsView(DrCallTabs &tabs, QWidget *parent = nullptr);

signals:
    // A close the pending card payment refused.
    void closeRefused();

private:
    struct TabWidgets
    {
        QPointer<QWidget> title;
        QPointer<QWidget> content;
    };
    void follow();
    QWidget *makeTitle(int tabId, const QString &text);

    DrCallTabs &m_tabs;
    DynamicTabBarWidget *m_bar;
    std::map<int, TabWidgets> m_widgets;
};

} // namespace tavlin
