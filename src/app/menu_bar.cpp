#include "app/menu_bar.h"

#include "app/colors.h"
#include "app/flow_layout.h"

#include <QPushButton>

namespace tavlin {

MenuBarWidget::MenuBarWidget(const QList<MenuItem> &items, SceneId current, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("menuBar"));
    auto *flow = new FlowLayout(this, 10, 6);
    flow->setContentsMargins(5, 3, 5, 3);
    for (const MenuItem &item : items) {
        const bool isCurrent = item.sceneId == current;
        auto *button = new QPushButton(item.label, this);
        button->setFixedHeight(28);
        button->setCursor(Qt::PointingHandCursor);
        button->setProperty("current", isCurrent);
        const QColor face = isCurrent ? secondaryBorderdColor : lightBorderColor;
        const QColor text = isCurrent ? lightTextColor : primaryTextColor;
        button->setStyleSheet(
            QStringLiteral("QPushButton { background: %1; color: %2; font-size: 13px;"
                           " border: 1px solid %3; border-radius: 10px; padding: 0 14px; }"
                           "QPushButton:hover { border-color: %4; }")
                .arg(face.name(), text.name(), borderColor.name(), secondaryBorderdColor.name()));
        connect(button, &QPushButton::clicked, this, [this, item] { emit menuSelected(item); });
        flow->addWidget(button);
    }
}

} // namespace tavlin
