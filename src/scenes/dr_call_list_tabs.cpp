/*
 * Keeps a tab bar in step with the DrCallTabs list. Each tabsChanged signal runs follow, which
 * goes through callTabs(), hands the bar a full new item list and hides the view when that list is
 * empty. Header and content widgets are cached by tab id, so a tab that stays listed keeps its
 * widgets, and its texts are read only when those are made. A close button just asks DrCallTabs to
 * close; the tab leaves the bar when the list next reports a change.
 */
#include "scenes/dr_call_list_tabs.h"

#include "app/colors.h"
#include "app/dynamic_tabbar.h"
#include "core/dr_call_tabs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace tavlin {

namespace {

// A missing place, a place that is no object and a search value that is no string all give an
// empty text, so the caller's line then shows its label alone.
QString placeText(const json::JsonOut &data, const char *key)
{
    const auto place = data.find(key);
    if (place == data.end() || !place->is_object())
        return {};
    const auto search = place->find("search");
    return search != place->end() && search->is_string()
               ? QString::fromStdString(search->get<std::string>())
               : QString();
}

// What the tab shows until the call editor takes its place; a taken-in order shows what
// the other program held.
QString standInText(const CallTab &tab)
{
    QStringList lines{tab.title};
    if (tab.importData) {
        const json::JsonOut &data = *tab.importData;
        // The fee may come as a string or as another JSON type: "12000" is taken without its
        // quotes, while the number 12000 goes through dump() and reads the same.
        const auto fee = data.find("feeSum");
        lines << QStringLiteral("출발지: ") + placeText(data, "start")
              << QStringLiteral("도착지: ") + placeText(data, "dest")
              << QStringLiteral("요금합계: ") +
                     (fee == data.end()
                          ? QString()
                          : QString::fromStdString(fee->is_string() ? fee->get<std::string>()
                                                                    : fee->dump()));
    }
    lines << QStringLiteral("호출 편집기가 이 자리에 열립니다.");
    return lines.join(QLatin1Char('\n'));
}

} // namespace

DrCallTabsView::DrCallTabsView(DrCallTabs &tabs, QWidget *parent) : QWidget(parent), m_tabs(tabs)
{
    setObjectName(QStringLiteral("callTabs"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    QFont label;
    label.setPointSize(11);
    label.setBold(true);
    QFont unselected = label;
    unselected.setBold(false);
    m_bar = new DynamicTabBarWidget({}, accentBorderColor, label, {}, {}, unselected, this);
    column->addWidget(m_bar);
    connect(&m_tabs, &DrCallTabs::tabsChanged, this, &DrCallTabsView::follow);
    // The signal reports only later changes, so tabs already listed are drawn here. This needs
    // m_bar, which follow uses.
    follow();
}

QWidget *DrCallTabsView::makeTitle(int tabId, const QString &text)
{
    auto *title = new QFrame;
    title->setObjectName(QStringLiteral("callTabTitle"));
    auto *row = new QHBoxLayout(title);
    row->setContentsMargins(10, 4, 6, 2);
    row->setSpacing(7);
    row->addWidget(new QLabel(text, title), 0, Qt::AlignBottom);
    auto *close = new QToolButton(title);
    close->setObjectName(QStringLiteral("callTabClose"));
    close->setText(QStringLiteral("✕"));
    close->setFixedSize(20, 20);
    close->setAutoRaise(true);
    // The button holds the tab's id, not its position, so it still closes the right call after
    // other tabs have come or gone.
    connect(close, &QToolButton::clicked, this, [this, tabId] {
        if (!m_tabs.closeRequested(tabId))
            emit closeRefused();
    });
    row->addWidget(close, 0, Qt::AlignBottom);
    return title;
}

void DrCallTabsView::follow()
{
    QList<TabData> items;
    std::map<int, TabWidgets> kept;
    for (const CallTab &tab : m_tabs.callTabs()) {
        TabWidgets w;
        const auto it = m_widgets.find(tab.id);
        // A QPointer turns null when its widget is destroyed, so a cached pair is reused only
        // while both halves live; otherwise both are made anew.
        if (it != m_widgets.end() && it->second.title && it->second.content) {
            w = it->second;
        } else {
            w.title = makeTitle(tab.id, tab.title);
            auto *standIn = new QLabel(standInText(tab));
            standIn->setObjectName(QStringLiteral("callEditorStandIn"));
            standIn->setAlignment(Qt::AlignCenter);
            w.content = standIn;
        }
        items << TabData{tab.id, w.title, w.content};
        kept[tab.id] = w;
    }
    // Only ids still in callTabs() were copied to kept, so this drops the entries of closed tabs.
    m_widgets = std::move(kept);
    m_bar->setTabItems(items);
    setVisible(!items.isEmpty());
}

} // namespace tavlin
