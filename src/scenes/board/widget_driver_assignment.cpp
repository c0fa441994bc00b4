/*
 * Lets the user search for a driver, pick one from a drop-down list and assign that driver to one
 * call. The picked text, search text and open state are kept in the shared DriverAssignment, not
 * in the widgets. Clicks and keys change that object, and its changed signal runs follow(), which
 * copies the state back into the widgets. The keyboard path reads the menu's visibility straight
 * after setMenuOpen(), so it relies on follow() having run by then.
 */
#include "scenes/board/widget_driver_assignment.h"

#include "core/board/driver_assignment.h"

#include <QEvent>
#include <QKeyEvent>
#include <QGridLayout>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStyledItemDelegate>

#include <algorithm>

namespace tavlin {

namespace {

// The picked driver's entry is blue with white text; the others white with black text.
class DriverEntryDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        // Must come first: the base sets the background brush from the model and would wipe the
        // colours chosen below.
        QStyledItemDelegate::initStyleOption(option, index);
        const bool picked = index.data(DriverListModel::SelectedRole).toBool();
        option->backgroundBrush = picked ? QColor::fromRgba(0xFF2196F3) : QColor(Qt::white);
        option->palette.setColor(QPalette::Text, picked ? QColor(Qt::white) : QColor(Qt::black));
        // The size hint is computed from this option too, so the row height that follow() reads
        // already allows for the larger font.
        option->font.setPointSize(14);
    }
};

} // namespace

// The assignment is held by reference and must outlive this view. The branch and call id are
// captured by value in the handlers, so another call needs a new view.
DriverAssignmentView::DriverAssignmentView(DriverAssignment &assignment, int callBranch, int iddrcall,
                                           QWidget *parent)
    : QFrame(parent), m_assignment(assignment)
{
    setObjectName(QStringLiteral("driverAssignment"));
    auto *grid = new QGridLayout(this);
    grid->setHorizontalSpacing(6);

    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("driverSearch"));
    m_search->setPlaceholderText(QStringLiteral("이름/전화번호 검색"));
    m_search->setFixedWidth(150);
    // textEdited fires for typing but not for setText(), so follow() can write the field without
    // starting another filter run.
    connect(m_search, &QLineEdit::textEdited, this,
            [this, callBranch](const QString &t) { m_assignment.driverFilter(callBranch, t, false); });
    connect(m_search, &QLineEdit::returnPressed, this,
            [this, callBranch] { m_assignment.driverFilter(callBranch, m_search->text(), true); });
    grid->addWidget(m_search, 0, 0);

    m_pick = new QLineEdit(this);
    m_pick->setObjectName(QStringLiteral("driverPick"));
    m_pick->setPlaceholderText(QStringLiteral("기사 선택"));
    m_pick->setReadOnly(true);
    m_pick->setMinimumWidth(260);
    m_pick->setCursor(Qt::PointingHandCursor);
    m_pick->installEventFilter(this);
    grid->addWidget(m_pick, 0, 1);

    m_baecha = new QPushButton(QStringLiteral("배차"), this);
    m_baecha->setObjectName(QStringLiteral("drCallListBaechaButton"));
    m_baecha->setMinimumSize(72, 30);
    connect(m_baecha, &QPushButton::clicked, this, [this, iddrcall] { m_assignment.onCallBechaSelected(iddrcall); });
    grid->addWidget(m_baecha, 0, 2);

    m_menu = new QListView(this);
    m_menu->setObjectName(QStringLiteral("driverMenu"));
    m_menu->setModel(&m_assignment.filteredDrivers());
    m_menu->setItemDelegate(new DriverEntryDelegate(m_menu));
    m_menu->setUniformItemSizes(true);
    m_menu->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(m_menu, &QListView::clicked, this, &DriverAssignmentView::pickEntry);
    m_menu->installEventFilter(this);
    grid->addWidget(m_menu, 1, 1);

    connect(&m_assignment, &DriverAssignment::changed, this, &DriverAssignmentView::follow);
    // Shows the current state at once instead of waiting for the first change.
    follow();
}

void DriverAssignmentView::pickEntry(const QModelIndex &index)
{
    // Enter in the menu with no current entry arrives here as an invalid index.
    if (!index.isValid())
        return;
    auto &proxy = m_assignment.filteredDrivers();
    // The index counts filtered rows. If the filter leaves source rows 4 and 9, the second entry
    // is proxy row 1 and maps to 9.
    m_assignment.onDriverSelected(m_assignment.drivers().driverAt(proxy.mapToSource(index).row()));
    m_assignment.setMenuOpen(false);
}

bool DriverAssignmentView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_pick && event->type() == QEvent::MouseButtonPress) {
        m_assignment.setMenuOpen(!m_assignment.isMenuOpen());
        return true;
    }
    if (event->type() != QEvent::KeyPress)
        return QFrame::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    // The keypad's Enter carries KeypadModifier; left in, it would fail the comparisons with
    // NoModifier.
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    const bool enter = (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && mods == Qt::NoModifier;
    // The pick field opens and closes like a combo box.
    if (watched == m_pick) {
        const bool alt = mods == Qt::AltModifier && (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up);
        const bool plain = mods == Qt::NoModifier && (key->key() == Qt::Key_Space || key->key() == Qt::Key_F4);
        if (!enter && !alt && !plain)
            return false;
        m_assignment.setMenuOpen(!m_assignment.isMenuOpen());
        // False after closing, and also after opening with no matching drivers, so the keyboard
        // then stays in the field.
        if (m_menu->isVisible()) {
            // The first entry is the fallback when no listed driver is the picked one.
            QModelIndex at = m_menu->model()->index(0, 0);
            for (int row = 0; row < m_menu->model()->rowCount(); ++row)
                if (m_menu->model()->index(row, 0).data(DriverListModel::SelectedRole).toBool())
                    at = m_menu->model()->index(row, 0);
            m_menu->setCurrentIndex(at);
            m_menu->setFocus(Qt::OtherFocusReason);
        }
        return true;
    }
    // In the menu the arrows move, Enter picks and Esc closes; the keyboard goes back to the field.
    if (watched == m_menu && (enter || key->key() == Qt::Key_Escape)) {
        // Moved before the menu hides, since Qt would otherwise pass the focus of a hidden widget
        // to another one of its choosing.
        m_pick->setFocus(Qt::OtherFocusReason);
        if (enter)
            pickEntry(m_menu->currentIndex());
        // Needed for Esc and for Enter without a valid entry; a successful pick has already closed
        // the menu.
        m_assignment.setMenuOpen(false);
        return true;
    }
    return false;
}

void DriverAssignmentView::follow()
{
    m_pick->setText(m_assignment.selectText());
    // setText() leaves the cursor at the end, which would scroll a long text past its beginning.
    m_pick->setCursorPosition(0);
    // Rewriting equal text would throw the cursor to the end while the user edits mid-word.
    if (m_search->text() != m_assignment.searchText())
        m_search->setText(m_assignment.searchText());
    // The menu is as tall as its first six entries.
    const int rows = std::min(6, m_menu->model()->rowCount());
    // With 10 entries, a row hint of 24 and a frame of 1, the height is 6 * 24 + 2 = 146. An empty
    // model has no row to measure, so the old height stays and the menu is hidden.
    if (rows > 0)
        m_menu->setFixedHeight(rows * m_menu->sizeHintForRow(0) + 2 * m_menu->frameWidth());
    m_menu->setVisible(m_assignment.isMenuOpen() && rows > 0);
}

} // namespace tavlin
