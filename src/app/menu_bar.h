#pragma once

#include "core/screen_base/menu_rules.h"

#include <QWidget>

namespace tavlin {

// The row of menu buttons above a screen's body; wraps onto further rows when narrow.
class MenuBarWidget final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MenuBarWidget)

public:
    MenuBarWidget(const QList<MenuItem> &items, SceneId current, QWidget *parent = nullptr);

signals:
    void menuSelected(const tavlin::MenuItem &item);
};

} // namespace tavlin
