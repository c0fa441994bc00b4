#pragma once

#include <QDialog>

namespace tavlin {

// The wait dialog ("잠시 기다려주세요..."): one per window, shown while anyone holds it.
// Every holder releases only what it acquired, so overlapping requests never close each
// other's wait, nor an alert or question that happens to be on top.
class WaitOverlay final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WaitOverlay)

public:
    // The overlay of window, made on first use.
    static WaitOverlay *of(QWidget *window);

    void acquire();
    void release();
    int holders() const { return m_holders; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    explicit WaitOverlay(QWidget *window);

    int m_holders = 0;
};

} // namespace tavlin
