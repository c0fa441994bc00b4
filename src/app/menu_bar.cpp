/*
 * Builds one button per menu item into a wrapping row and reports a click as a signal carrying
 * that item; navigation is left to the listener.
 */
#include "app/menu_bar.h"

#include "app/kit/flow_layout.h"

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
        // A click leaves the keyboard where the work is; Tab still reaches the pills.
        button->setFocusPolicy(Qt::TabFocus);
        button->setProperty("current", isCurrent);
        // The item is captured by value, since the caller's list may be gone by the time of a
        // click.
        connect(button, &QPushButton::clicked, this, [this, item] { emit menuSelected(item); });
        flow->addWidget(button);
    }
}

} // namespace tavlin
