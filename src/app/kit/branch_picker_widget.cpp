/*
 * Draws a BranchPicker and turns clicks and keys into calls on it. Typed text goes to branchFilter
 * and a picked row to select; when the picker reports changed, redraw rebuilds the field, the
 * search and the menu from its state. Before acting on input the widget registers itself as the
 * picker's menu, and it withdraws when destroyed. The menu hangs on the window instead of this
 * widget, so it is placed and deleted by hand.
 */
#include "app/kit/branch_picker_widget.h"

#include "app/colors.h"

#include <algorithm>

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>

namespace tavlin {

namespace {

// The menu's arrows have moved its current entry since it was drawn.
const char *const kArrowed = "arrowed";

// Takes its own copy of the matches before it closes the menu and selects, so a redraw set off on
// the way cannot shift the row. A row outside the list, such as -1 for no current entry, just
// closes the menu.
void pickRow(BranchPicker &picker, BranchPickerWidget &widget, int row)
{
    const BranchList filtered = picker.filtered();
    widget.closeMenu();
    if (row >= 0 && size_t(row) < filtered.size())
        picker.select(filtered[size_t(row)]);
}

} // namespace

BranchPickerWidget::BranchPickerWidget(BranchPicker &picker, QWidget *parent)
    : QWidget(parent), m_picker(picker), m_field(new QLineEdit(this)),
      m_search(new QLineEdit(this)), m_menu(new QListWidget(this))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    m_field->setObjectName(QStringLiteral("branchPickerField"));
    m_field->setReadOnly(true);
    m_field->setPlaceholderText(QStringLiteral("그룹/연합/센터/본사/지사 선택"));
    m_field->setMinimumWidth(240);
    m_field->installEventFilter(this);
    m_search->setObjectName(QStringLiteral("branchPickerSearch"));
    m_search->setPlaceholderText(QStringLiteral("그룹/연합/센터/본사/지사 검색"));
    m_search->setMinimumWidth(240); // room for the whole hint
    m_search->installEventFilter(this);
    row->addWidget(m_field);
    row->addWidget(m_search);
    row->addStretch(1);
    m_menu->setObjectName(QStringLiteral("branchMenu"));
    // The keyboard stays in the field while the menu is clicked; otherwise the field's FocusOut
    // would close the menu before the click reached an entry.
    m_menu->setFocusPolicy(Qt::NoFocus);
    m_menu->hide();

    // Several copies may draw one picker (a screen's import source in each section): the
    // copy whose search is used opens and closes its own menu.
    connect(m_search, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_picker.setMenu(this);
        m_picker.branchFilter(text, false);
    });
    connect(m_search, &QLineEdit::returnPressed, this, [this] {
        m_picker.setMenu(this);
        // clear() does not emit textEdited, so emptying the search does not filter again.
        if (m_picker.branchFilter(m_search->text(), true))
            m_search->clear();
    });
    connect(m_menu, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { pickRow(m_picker, *this, m_menu->row(item)); });
    connect(&m_picker, &BranchPicker::changed, this, &BranchPickerWidget::redraw);
    m_picker.setMenu(this);
    redraw();
}

BranchPickerWidget::~BranchPickerWidget()
{
    // Another copy may have registered since; its menu must stay.
    if (m_picker.menu() == this)
        m_picker.setMenu(nullptr);
    // placeMenu has made the menu a child of the window, so it would outlive this widget. The
    // pointer is null when the window has already deleted it.
    delete m_menu.data();
}

void BranchPickerWidget::setHints(const QString &field, const QString &search)
{
    m_field->setPlaceholderText(field);
    m_search->setPlaceholderText(search);
}

QListWidget *BranchPickerWidget::menu() const
{
    return m_menu;
}

void BranchPickerWidget::redraw()
{
    m_field->setText(m_picker.fieldText());
    m_search->setVisible(m_picker.searchShown());
    m_menu->clear();
    // The rebuilt list has no current entry, so an earlier arrow move no longer counts and Enter
    // in the search goes back to the first match.
    m_menu->setProperty(kArrowed, false);
    for (const BranchInfoPtr &branch : m_picker.filtered()) {
        auto *item = new QListWidgetItem(BranchPicker::faceName(*branch), m_menu);
        const bool current = branch == m_picker.selected();
        item->setBackground(current ? selectedCallBorderColor : primaryBackgroundColor);
        item->setForeground(current ? lightTextColor : primaryTextColor);
    }
    placeMenu();
}

// Runs on each redraw and each opening, since the widget may have been put into another window or
// moved. setParent hides the menu, so openMenu places it first and shows it afterwards.
void BranchPickerWidget::placeMenu()
{
    QWidget *window = this->window();
    if (m_menu->parentWidget() != window)
        m_menu->setParent(window);
    const QPoint below = m_field->mapTo(window, QPoint(0, m_field->height()));
    // At most eight rows show at once and an empty list keeps the height of one: 3 matches give 3
    // * 28 + 4 = 88 pixels, 20 matches give 228.
    const int rows = std::min(m_menu->count(), 8);
    m_menu->setGeometry(below.x(), below.y(), std::max(m_field->width(), 280),
                        std::max(1, rows) * 28 + 4);
}

void BranchPickerWidget::openMenu()
{
    placeMenu();
    // Opened from the keys, the arrows start at the selected branch.
    const BranchList filtered = m_picker.filtered();
    const auto at = std::find(filtered.begin(), filtered.end(), m_picker.selected());
    // When the filter has left the selected branch out, the arrows start at the first row.
    m_menu->setCurrentRow(at == filtered.end() ? 0 : int(at - filtered.begin()));
    m_menu->setProperty(kArrowed, false);
    m_menu->show();
    m_menu->raise();
}

void BranchPickerWidget::closeMenu()
{
    m_menu->hide();
}

bool BranchPickerWidget::isMenuOpen() const
{
    return m_menu->isVisible();
}

// Returning true keeps the event from the line edit; returning false lets it handle the key as
// usual, which is how typing still reaches the search.
bool BranchPickerWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_field && event->type() == QEvent::MouseButtonPress) {
        m_picker.setMenu(this);
        isMenuOpen() ? closeMenu() : openMenu();
        return true;
    }
    if (watched == m_field && event->type() == QEvent::FocusOut)
        closeMenu();
    if ((watched != m_field && watched != m_search) || event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    // The field opens and moves like a combo box; in the search the arrows move the menu and
    // Enter takes the entry they reached (without arrows, the first match, as before).
    const bool onField = watched == m_field;
    const auto *key = static_cast<QKeyEvent *>(event);
    const bool alt = key->modifiers() & Qt::AltModifier;
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    const bool toggleKey = key->key() == Qt::Key_F4 || (alt && (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up));
    m_picker.setMenu(this);
    if (!isMenuOpen()) {
        const bool opens = toggleKey || key->key() == Qt::Key_Down
                           || (onField && (enter || key->key() == Qt::Key_Space));
        // With no matches the keys open nothing and go on to the line edit.
        if (!opens || m_menu->count() == 0)
            return false;
        openMenu();
        return true;
    }
    if (toggleKey || key->key() == Qt::Key_Escape) {
        closeMenu();
        return true;
    }
    if (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up) {
        const int step = key->key() == Qt::Key_Down ? 1 : -1;
        // The move stops at both ends. With no current row (-1), Down lands on row 0.
        m_menu->setCurrentRow(std::clamp(m_menu->currentRow() + step, 0, m_menu->count() - 1));
        m_menu->setProperty(kArrowed, true);
        return true;
    }
    // In the search without a prior arrow move, Enter falls through to the line edit, whose
    // returnPressed handler picks instead. Returning true here keeps that handler from running as
    // well.
    if (enter && (onField || m_menu->property(kArrowed).toBool())) {
        pickRow(m_picker, *this, m_menu->currentRow());
        if (!onField)
            m_search->clear();
        return true;
    }
    // Space picks on the read-only field only; in the search it is typed as text.
    if (onField && key->key() == Qt::Key_Space) {
        pickRow(m_picker, *this, m_menu->currentRow());
        return true;
    }
    return false;
}

} // namespace tavlin
