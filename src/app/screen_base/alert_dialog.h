#pragma once

#include <QDialog>

#include <functional>

class QPushButton;

namespace tavlin {

// A button of the app's dialogs; `accent` for the one that goes on ("네", "선택").
QPushButton *dialogButton(const QString &text, bool accent, QWidget *parent);

// The app's alert ("확인") and question ("아니오" / "네"): window-modal, opened without a
// nested event loop, closed only by a button or by code (never by Escape or a click
// beside it). onClosed is told exactly once: true for "확인" / "네", false otherwise.
class AlertDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AlertDialog)

public:
    enum class Kind { alert, question };

    // funcNo runs once on every path but "네" (before the dialog is gone when "아니오" was
    // pressed); funcYes only on "네".
    AlertDialog(Kind kind, const QString &message, QWidget *parent,
                std::function<void()> funcNo = {}, std::function<void()> funcYes = {},
                std::function<void(bool)> onClosed = {});
    ~AlertDialog() override;

    // Closes the dialog by code: the result is false (and funcNo runs for a question).
    void dismiss();

    // The alert with this text still open over the window, or none: a second alert with
    // the same text joins it instead of stacking a copy.
    static AlertDialog *openAlert(QWidget *window, const QString &message);
    // One more listener told when the dialog closes, after the first.
    void alsoOnClosed(std::function<void(bool)> onClosed);

    QPushButton *confirmButton() const { return m_confirm; } // "확인" or "네"
    QPushButton *declineButton() const { return m_decline; } // "아니오"; none for an alert

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    enum class Choice { nothing, no, yes };
    void choose(Choice choice);
    void finish();

    QPushButton *m_confirm = nullptr;
    QPushButton *m_decline = nullptr;
    std::function<void()> m_funcNo;
    std::function<void()> m_funcYes;
    std::function<void(bool)> m_onClosed;
    Kind m_kind;
    QString m_message;
    Choice m_choice = Choice::nothing;
    bool m_finished = false;
};

} // namespace tavlin
