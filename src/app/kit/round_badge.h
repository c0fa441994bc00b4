#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

namespace tavlin {

// A round badge: a word in bold on a filled circle (a state's label on its colour).
class RoundBadge final : public QWidget
{
public:
    explicit RoundBadge(int size, QWidget *parent = nullptr);

    void showState(const QColor &color, const QString &text);
    QString text() const { return m_text; }
    QColor color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
    QString m_text;
};

} // namespace tavlin
