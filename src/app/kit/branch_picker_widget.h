#pragma once

#include "core/kit/branch_picker.h"

#include <QPointer>
#include <QWidget>

class QLineEdit;
class QListWidget;

namespace tavlin {

// The branch picker as drawn: a read-only field with the selected branch (a press opens or
// closes the menu), the search field right of it (only with more than one branch), and the
// menu of matching branches under the field, the selected one blue. Enter in the search
// picks the first match. The logic is BranchPicker's.
//
//     m_pickerWidget = new BranchPickerWidget(m_controller.picker(), this);
class BranchPickerWidget final : public QWidget, public MenuHandle
{
    Q_OBJECT

public:
    BranchPickerWidget(BranchPicker &picker, QWidget *parent = nullptr);
    ~BranchPickerWidget() override;

    QLineEdit *field() const { return m_field; }
    // Where a screen's focus starts: the search, or the field when there is no search.
    QLineEdit *startField() const { return m_picker.searchShown() ? m_search : m_field; }
    QLineEdit *search() const { return m_search; }
    QListWidget *menu() const;
    // The hints of the field and of the search, for a screen whose picker offers only
    // branches ("지사 선택", "지사 검색").
    void setHints(const QString &field, const QString &search);

    void openMenu() override;
    void closeMenu() override;
    bool isMenuOpen() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void redraw();
    void placeMenu();

    BranchPicker &m_picker;
    QLineEdit *m_field;
    QLineEdit *m_search;
    QPointer<QListWidget> m_menu; // a child of the window, so it floats over the screen
};

} // namespace tavlin
