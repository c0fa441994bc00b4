/*
 * Assembles the HTML page of a map as one text. load chooses between the remote map script and the
 * offline one, and both ways end in build, which puts the scripts and the option attributes into
 * the template. The assets are read from the resources once and then shared. A template without
 * the expected places gives an error instead of a page.
 */
#include "map/map_page_builder.h"

#include <QFile>
#include <QRegularExpression>
#include <QUrl>

#include <utility>

// The assets live in a static library; their resource has to be pulled in by hand.
static void initMapAssets()
{
    // Qt's macro has to be used outside any namespace, so this function stands before tavlin is
    // opened.
    Q_INIT_RESOURCE(map_assets);
}

namespace tavlin {

namespace {

QString escapeAttribute(const QString &value)
{
    QString out;
    out.reserve(value.size());
    // One pass over the input means that the "&" of an escape just written is not escaped again.
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        case '\'': out += QLatin1String("&#39;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        default: out += c;
        }
    }
    return out;
}

// A script's text inside a script element must not end the element early.
QString inlineScript(QString text)
{
    static const QRegularExpression closing(QStringLiteral("</(script)"), QRegularExpression::CaseInsensitiveOption);
    // The captured word keeps its case: "</Script" becomes "<\/Script". Inside a JavaScript string
    // both read the same, but the HTML parser no longer sees an end tag.
    text.replace(closing, QStringLiteral("<\\/\\1"));
    return QStringLiteral("<script>") + text + QStringLiteral("</script>\n");
}

QString readAsset(const QString &path)
{
    QFile file(path);
    // A missing file only warns and yields empty text; for the template, build() then fails
    // because its tags are not found.
    if (!file.open(QIODevice::ReadOnly))
        qWarning("map: asset %s missing", qPrintable(path));
    return QString::fromUtf8(file.readAll());
}

} // namespace

const MapPageAssets &MapPageAssets::shipped()
{
    static const MapPageAssets assets = [] {
        // The resource must be registered before the first read, or the map files would not be
        // found.
        initMapAssets();
        return MapPageAssets{
            readAsset(QStringLiteral(":/map/web_middleware/main.html")),
            readAsset(QStringLiteral(":/map/web_middleware/js/main.js")),
            readAsset(QStringLiteral(":/qtwebchannel/qwebchannel.js")),
            readAsset(QStringLiteral(":/map/web_middleware/js/offline_map.js")),
        };
    }();
    return assets;
}

QString MapPageBuilder::loaderUrl(const std::optional<QString> &apiKey)
{
    // Encoding keeps a key within its own parameter: "a&b" becomes "key=a%26b".
    QString query = apiKey ? QStringLiteral("key=") + QString::fromLatin1(QUrl::toPercentEncoding(*apiKey))
                           : QStringLiteral("sensor=false");
    return QStringLiteral("https://maps.googleapis.com/maps/api/js?") + query + QStringLiteral("&callback=initMap");
}

Expected<QString> MapPageBuilder::loadFresh(const std::optional<QString> &apiKey, const MapPageOptions &options) const
{
    // The "&" before "callback" is written as "&amp;" in the attribute, and the browser turns it
    // back when reading it.
    return build(QStringLiteral("<script src=\"") + escapeAttribute(loaderUrl(apiKey))
                     + QStringLiteral("\" async></script>\n"),
                 options);
}

Expected<QString> MapPageBuilder::loadOffline(const MapPageOptions &options) const
{
    return build(inlineScript(m_assets.offlineScript), options);
}

Expected<QString> MapPageBuilder::load(const std::optional<QString> &apiKey, bool offline,
                                       const MapPageOptions &options) const
{
    if (offline)
        return loadOffline(options);
    // An empty key counts as none; passed on, it would give "key=" with nothing after it.
    return loadFresh(apiKey && !apiKey->isEmpty() ? apiKey : std::nullopt, options);
}

Expected<QString> MapPageBuilder::build(const QString &bodyScriptElement, const MapPageOptions &options) const
{
    QString page = m_assets.pageTemplate;

    // The template is ours: one head, one body and one element with the id "map-data".
    static const QRegularExpression mapData(QStringLiteral("<[a-zA-Z]+[^>]*\\bid=\"map-data\"[^>]*?(/?)>"));
    // Group 1 is the slash of a self-closing tag, or empty text. Either way it starts where the
    // tag's attributes end, which is where new ones can go.
    const auto tag = mapData.match(page);
    const qsizetype headEnd = page.indexOf(QLatin1String("</head>"), 0, Qt::CaseInsensitive);
    const qsizetype bodyEnd = page.lastIndexOf(QLatin1String("</body>"), -1, Qt::CaseInsensitive);
    // The order is checked too: head end, then the tag, then body end. The insertions below rely
    // on it.
    if (!tag.hasMatch() || headEnd < 0 || bodyEnd < 0 || headEnd > tag.capturedStart() || bodyEnd < tag.capturedEnd())
        return Expected<QString>::failure("map page template lacks its head, body or #map-data element");

    const std::pair<const char *, QString> attributes[] = {
        {"zoom", QString::number(options.zoom)},
        {"center", options.center.toString()},
        {"disabledoublecliczoom", QStringLiteral("false")},
        {"minzoom", QString::number(options.minZoom)},
        {"maxzoom", QString::number(options.maxZoom)},
    };
    // The two-argument arg() fills both places in one pass, so a "%2" inside a value stays as it
    // is. The center is JSON text, whose quotes must be escaped to fit in the attribute.
    QString attributeText;
    for (const auto &[name, value] : attributes)
        attributeText += QStringLiteral(" data-%1=\"%2\"").arg(QLatin1String(name), escapeAttribute(value));

    // Insert from the back so the earlier positions stay valid.
    page.insert(bodyEnd, bodyScriptElement);
    page.insert(tag.capturedStart(1), attributeText);
    // Inline scripts run in document order, so the channel script has run before the page script
    // starts.
    page.insert(headEnd, inlineScript(m_assets.channelScript) + inlineScript(m_assets.pageScript));
    return page;
}

} // namespace tavlin
