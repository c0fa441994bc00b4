#pragma once

class QObject;
class QString;
class QWidget;

namespace tavlin {

// The web engine is big: loading its libraries at start costs a third of a second and tens
// of megabytes that most sessions never need. It lives in a module of its own, loaded by
// full path when the first map is shown. This is the module's one entry: a web view showing
// `html` (nothing when empty), whose page talks to `bridge` as "tavlinMap" over the web
// channel (no channel without a bridge).
using CreateMapWebView = QWidget *(*)(QWidget *parent, QObject *bridge, const QString &html);
inline constexpr char kCreateMapWebViewSymbol[] = "tavlinCreateMapWebView";

} // namespace tavlin
