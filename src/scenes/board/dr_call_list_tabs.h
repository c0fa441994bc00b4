#pragma once

#include <QPointer>
#include <QWidget>

#include <map>

namespace tavlin {

class DrCallListSceneState;
class DrCallTabs;
class DynamicTabBarWidget;

// The board's editor tab area: one tab per DrCallTabs entry, hidden when there is none.
// Each tab holds a call editor (DrCallView over its DrCallViewController) that sends its
// requests and shows its dialogs through the board, and hands a saved call back to the
// board's tabs. Each tab's header closes it unless a card payment is still to be applied,
// and asks first when its editor sent a registration the desk does not know the outcome of.
class DrCallTabsView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DrCallTabsView)

public:
    DrCallTabsView(DrCallTabs &tabs, DrCallListSceneState &board, QWidget *parent = nullptr);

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
    // Its editor's registrations left unknown make the close ask first, 아니오 staying.
    void onCloseClicked(int tabId);

    DrCallTabs &m_tabs;
    DrCallListSceneState &m_board;
    DynamicTabBarWidget *m_bar;
    std::map<int, TabWidgets> m_widgets;
};

} // namespace tavlin
