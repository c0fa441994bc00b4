#pragma once

#include <QStringList>
#include <QWidget>

#include <optional>

namespace tavlin {

// A row of equal chips whose order the user changes: by dragging a chip's two-line handle
// along the row, or from the keyboard (←/→ pick a chip, Ctrl+←/→ move it one place). The
// row only asks for a move; its owner reorders and hands the new labels back.
class ChipRow final : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kChipWidth = 100;
    static constexpr int kChipHeight = 42;
    static constexpr int kGap = 8;

    explicit ChipRow(QWidget *parent = nullptr);

    // The chips in row order. The keyboard's chip stays where the last move put it.
    void setChips(const QStringList &labels);
    const QStringList &chips() const { return m_labels; }
    int currentChip() const { return m_current; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    // Take the chip at oldIndex into the gap dropPosition, gaps counted in the row as it
    // is (0 before the first chip, count after the last).
    void moveRequested(int oldIndex, int dropPosition);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    QRect chipRect(int index) const;
    QRect handleRect(int index) const;
    int dropPositionAt(int chipCentreX) const;
    void requestMove(int oldIndex, int dropPosition, int currentAfter);

    struct Drag
    {
        int index = 0;
        int grabOffset = 0; // pointer x minus the chip's left edge
        int left = 0;       // the dragged chip's left edge now
    };

    QStringList m_labels;
    int m_current = 0;
    std::optional<Drag> m_drag;
};

} // namespace tavlin
