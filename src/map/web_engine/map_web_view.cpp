/*
 * Builds the web view that shows the map and limits where its page can go. The exported function
 * sets up view, page and channel, and loads the HTML last, so the bridge is registered before the
 * page's scripts run. One flag, shared by loadPage and acceptNavigationRequest, lets a single load
 * of our own through the main frame.
 */
#include "map/web_engine/map_web_view.h"

#include <QDebug>
#include <QString>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <type_traits>

namespace tavlin {
namespace {

// The map page may load what the map needs inside its frames, but never navigates away
// from the page we gave it nor opens windows.
class MapWebPage final : public QWebEnginePage
{
public:
    using QWebEnginePage::QWebEnginePage;

    void loadPage(const QString &html)
    {
        // Raised before setHtml, whose content arrives in acceptNavigationRequest as a main-frame
        // load of a data: URL and would otherwise be refused.
        m_ownLoadPending = true;
        setHtml(html);
    }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override
    {
        if (!isMainFrame)
            return true;
        // The first match uses the flag up, so a later data: link in the main frame is refused
        // too.
        if (m_ownLoadPending && url.scheme() == QLatin1String("data")) {
            m_ownLoadPending = false;
            return true;
        }
        qWarning() << "map: navigation refused" << type << url.toString(QUrl::RemoveQuery);
        return false;
    }

    QWebEnginePage *createWindow(WebWindowType) override
    {
        qWarning() << "map: pop-up refused";
        return nullptr;
    }

    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &message, int line,
                                  const QString &) override
    {
        qDebug().noquote() << "map page:" << line << message;
    }

private:
    bool m_ownLoadPending = false;
};

} // namespace
} // namespace tavlin

// C linkage keeps the exported name equal to kCreateMapWebViewSymbol, by which the module's entry
// is looked up.
extern "C" Q_DECL_EXPORT QWidget *tavlinCreateMapWebView(QWidget *parent, QObject *bridge, const QString &html)
{
    using namespace tavlin;
    auto *view = new QWebEngineView(parent);
    auto *page = new MapWebPage(view);
    page->setBackgroundColor(Qt::transparent);
    page->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    page->settings()->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, false);
    view->setPage(page);
    if (bridge) {
        auto *channel = new QWebChannel(page);
        channel->registerObject(QStringLiteral("tavlinMap"), bridge);
        page->setWebChannel(channel);
    }
    if (!html.isEmpty())
        page->loadPage(html);
    return view;
}

// The signature the app resolves must stay the one it expects.
static_assert(std::is_same_v<decltype(&tavlinCreateMapWebView), tavlin::CreateMapWebView>);
