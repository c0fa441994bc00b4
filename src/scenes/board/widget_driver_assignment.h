#pragma once

#include <QFrame>

class QLineEdit;
class QListView;
class QModelIndex;
class QPushButton;

namespace tavlin {

class DriverAssignment;

// The driver line of the selected row: the search "이름/전화번호 검색", the pick field
// "기사 선택" that opens and closes the menu of allowed drivers, and "배차". The menu
// lists DriverAssignment's filter proxy, so thousands of drivers cost one view.
class DriverAssignmentView final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DriverAssignmentView)

public:
    DriverAssignmentView(DriverAssignment &assignment, int callBranch, int iddrcall, QWidget *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void follow();
    // The menu's entry at index becomes the picked driver; the menu closes.
    void pickEntry(const QModelIndex &index);

    DriverAssignment &m_assignment;
    QLineEdit *m_search;
    QLineEdit *m_pick;
    QListView *m_menu;
    QPushButton *m_baecha;
};

} // namespace tavlin
