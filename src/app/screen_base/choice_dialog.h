#pragma once

#include "core/screen_base/screen_host.h"

#include <QDialog>

#include <functional>

class QPushButton;
class QTableView;

namespace tavlin {

// The app's choice among a few rows (ScreenHost::askChoice): window-modal like the alert,
// opened without a nested event loop. It opens with no row chosen, so a habitual Enter picks
// nothing: the keys start in the list, where an arrow or Space chooses the row the focus
// stands on (the first) and the arrows then move; a click chooses a row. Only then do Enter
// and "선택" (off until then) pick it, as a double click does. "해당 없음" says none is meant,
// and Escape or "나중에 확인" leaves it for later, as closing it any other way does.
// `answered` is told exactly once.
class ChoiceDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ChoiceDialog)

public:
    enum class Answer { later, none, picked };

    ChoiceDialog(const RowChoice &choice, QWidget *parent,
                 std::function<void(Answer, int row)> answered);
    ~ChoiceDialog() override;

    QTableView *list() const { return m_list; }
    QPushButton *pickButton() const { return m_pick; }
    QPushButton *noneButton() const { return m_none; }
    QPushButton *laterButton() const { return m_later; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // As wide as the rows once the styles have given the list and its header their fonts
    // (showing sizes a window to at most two thirds of the screen), over the middle of the
    // window.
    void fitToRows();
    // The row the operator chose; -1 while none is.
    int chosenRow() const;
    // Tells the answer (the row picked, -1 for none) and closes; a pick without a row does
    // neither.
    void answer(Answer answer, int row);
    // Tells the answer once; false when told already or nothing can be picked.
    bool finish(Answer answer, int row);

    QTableView *m_list = nullptr;
    QPushButton *m_pick = nullptr;
    QPushButton *m_none = nullptr;
    QPushButton *m_later = nullptr;
    std::function<void(Answer, int)> m_answered;
    bool m_finished = false;
};

} // namespace tavlin
