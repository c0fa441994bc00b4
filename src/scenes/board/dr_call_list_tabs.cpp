/*
 * Keeps one editor widget per open call tab and shows them in a tab bar. When the tab model
 * reports a change, the view walks the model's entries, reuses the title and editor it already
 * holds for an id, builds both for a new id and hands the bar the full list. Each editor wires its
 * controller to the board for address lookups and to the tab model for saved calls. A click on a
 * tab's close button goes to the model first, which closes, refuses or asks for a question.
 */
#include "scenes/board/dr_call_list_tabs.h"

#include "app/colors.h"
#include "app/dynamic_tabbar.h"
#include "core/desk/unknown_registrations.h"
#include "core/editor/call_view_controller.h"
#include "core/screen_base/menu_rules.h"
#include "core/home/data_home.h"
#include "core/board/dr_call_tabs.h"
#include "core/screen_base/screen_host.h"
#include "scenes/board/scene_dr_call_list.h"
#include "scenes/editor/widget_call_view.h"

#include <QClipboard>
#include <QGuiApplication>

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace tavlin {

namespace {

// One tab's editor: its requests through the board, its part of the board's timers (they end
// with the tab), the controller and the panel. The panel goes first, the requests' road last.
class CallEditorTab final : public QWidget
{
public:
    // The build order matters: the address search needs the controller's key, the panel holds a
    // reference to the controller, and start() runs last so that whatever it emits finds its
    // handlers connected.
    CallEditorTab(DrCallListSceneState &board, DrCallTabs &tabs, const CallTab &tab, QWidget *parent = nullptr)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("callEditorTab"));
        // The callbacks below can run later than this constructor, so they hold the board weakly
        // and do nothing once it is gone.
        QPointer<DrCallListSceneState> host(&board);
        m_host = new ChildHost(board.host(), this);
        std::optional<QByteArray> importData;
        if (tab.importData)
            importData = QByteArray::fromStdString(tab.importData->dump());
        call_editor::DrCallViewController::Services services;
        services.host = m_host;
        services.title = tab.title;
        services.addressAt = [this, host](AddressType type, double lat, double lng, std::function<void(Address)> done) {
            if (host)
                host->host().commands().getAddressByPosition(false, type, lat, lng, {this, std::move(done)});
        };
        m_controller = std::make_unique<call_editor::DrCallViewController>(
            std::move(services), board.callableBranches(), tab.call ? *tab.call : DrCall(), std::move(importData),
            tab.id);

        AddressSearchServices search = AddressSearchServices::overTransport(
            DataHome::transport(), DataHome::config(), m_controller->kakaoRestApiKey());
        search.timers = &m_host->timers();
        // Asked at each call rather than copied now, because the board's position arrives
        // asynchronously and may still be unset when the tab opens.
        search.currentPosition = [host] { return host ? host->currentPosition() : std::nullopt; };
        search.addressAt = [this, host](const LatLng &at, std::function<void(const Address &)> done) {
            if (host)
                host->host().commands().getAddressByPosition(true, AddressType::general, at.lat, at.lng,
                                           {this, [done = std::move(done)](Address a) { done(a); }});
        };
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        m_view = new DrCallView(*m_controller, std::move(search), m_host, this);
        layout->addWidget(m_view);

        auto *c = m_controller.get();
        connect(m_view, &DrCallView::alertRequested, this,
                [this](const QString &m) { m_host->alert(m); });
        connect(c, &call_editor::DrCallViewController::copyRequested, this,
                [](const QString &text) { QGuiApplication::clipboard()->setText(text); });
        // The board closes the tab and reloads; the editor is released once its flow returns.
        QPointer<DrCallTabs> callTabs(&tabs);
        // The sent call is copied into an object of its own, so the tab model can go on using it
        // after the editor that emitted the reference is released. autoSearch() is read at the
        // moment of saving, not when the tab was opened.
        connect(c, &call_editor::DrCallViewController::callRegistered, this,
                [callTabs, host](int tabId, const DrCall &sent) {
                    if (callTabs && host)
                        callTabs->onCallRegister(tabId, std::make_shared<const DrCall>(sent),
                                              host->controller().autoSearch());
                });
        connect(c, &call_editor::DrCallViewController::callModified, this,
                [callTabs, host](int tabId, const DrCall &sent) {
                    if (callTabs && host)
                        callTabs->onCallModify(tabId, std::make_shared<const DrCall>(sent),
                                            host->controller().autoSearch());
                });
        m_controller->start();
    }

    ~CallEditorTab() override
    {
        // Left to QWidget's own child cleanup, the panel would outlive m_controller, a member
        // destroyed earlier, while still referring to it. m_host stays a plain child and so goes
        // after both.
        delete m_view;
        m_controller.reset();
    }

    call_editor::DrCallViewController &controller() { return *m_controller; }

protected:
    // A new tab takes the keyboard at the caller's number once it is the shown tab (the first
    // tab at once, a further one when the bar brings it to the front), so the number can be
    // typed at once. Shown again later, it leaves the keyboard where the operator put it.
    void showEvent(QShowEvent *event) override
    {
        QWidget::showEvent(event);
        // exchange returns the old value: false on the first show, which goes on to set the focus,
        // and true on each later one, which returns here.
        if (std::exchange(m_shownOnce, true))
            return;
        // A read-only first number cannot be typed into, so the second field takes the keyboard
        // instead.
        QLineEdit *phone = m_view->phoneField()->isReadOnly() ? m_view->phone2Field() : m_view->phoneField();
        phone->setFocus(Qt::OtherFocusReason);
    }

private:
    ChildHost *m_host;
    std::unique_ptr<call_editor::DrCallViewController> m_controller;
    DrCallView *m_view;
    bool m_shownOnce = false;
};

} // namespace

DrCallTabsView::DrCallTabsView(DrCallTabs &tabs, DrCallListSceneState &board, QWidget *parent)
    : QWidget(parent), m_tabs(tabs), m_board(board)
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
    // The signal reports only later changes; tabs already in the model are picked up here, once
    // m_bar exists.
    follow();
}

QWidget *DrCallTabsView::makeTitle(int tabId, const QString &text)
{
    auto *title = new QFrame;
    title->setObjectName(QStringLiteral("drCallListTabTitle"));
    auto *row = new QHBoxLayout(title);
    row->setContentsMargins(10, 4, 6, 2);
    row->setSpacing(7);
    row->addWidget(new QLabel(text, title), 0, Qt::AlignBottom);
    auto *close = new QToolButton(title);
    close->setObjectName(QStringLiteral("callTabClose"));
    close->setText(QStringLiteral("✕"));
    close->setFixedSize(20, 20);
    close->setAutoRaise(true);
    // The button captures the tab's id, not its position, so it still means the same tab after
    // others have closed.
    connect(close, &QToolButton::clicked, this, [this, tabId] { onCloseClicked(tabId); });
    row->addWidget(close, 0, Qt::AlignBottom);
    return title;
}

void DrCallTabsView::onCloseClicked(int tabId)
{
    quint64 keeper = 0;
    // The cast relies on follow() storing nothing but a CallEditorTab as content. Without a live
    // editor the keeper stays 0.
    if (const auto it = m_widgets.find(tabId); it != m_widgets.end() && it->second.content)
        keeper = static_cast<CallEditorTab *>(it->second.content.data())->controller().paymentHolder();
    switch (m_tabs.closeRequested(tabId, keeper)) {
    case DrCallTabs::Close::closed:
        return;
    case DrCallTabs::Close::refused:
        emit closeRefused();
        return;
    // The tab stays open while the question is up; only the callback removes it, by id.
    case DrCallTabs::Close::ask:
        m_board.host().askYesNo(
            closeTabWithUnknownRegistrationsText(
                UnknownRegistrations::names(UnknownRegistrations::keptBy(keeper))),
            {this, [this, tabId] { m_tabs.removeCallView(tabId); }});
        return;
    }
}

// Example: with widgets for tabs 3 and 5 and a model now listing 5 and 7, tab 5 keeps its widgets
// and what was typed in them, 7 gets new ones, and 3 is left out of both the map and the bar's
// list.
void DrCallTabsView::follow()
{
    QList<TabData> items;
    std::map<int, TabWidgets> kept;
    for (const CallTab &tab : m_tabs.callTabs()) {
        TabWidgets w;
        const auto it = m_widgets.find(tab.id);
        // Both widgets must still be alive; if either was deleted, the pair is built anew from the
        // model's entry.
        if (it != m_widgets.end() && it->second.title && it->second.content) {
            w = it->second;
        } else {
            w.title = makeTitle(tab.id, tab.title);
            w.content = new CallEditorTab(m_board, m_tabs, tab);
        }
        items << TabData{tab.id, w.title, w.content};
        kept[tab.id] = w;
    }
    // The map holds QPointers, so dropping an entry here deletes no widget.
    m_widgets = std::move(kept);
    m_bar->setTabItems(items);
    setVisible(!items.isEmpty());
}

} // namespace tavlin
