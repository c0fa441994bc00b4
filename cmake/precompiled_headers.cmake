# Precompiled headers: the third-party headers nearly every source reaches (the standard
# library, Qt, the JSON libraries, GoogleTest) are parsed once per layer instead of once
# per source, which is most of a debug build's time. Each layer gets only what it may use:
# core code still cannot reach a widget, nor the bridge program's tests Qt.
#
# TAVLIN_PCH_CORE     Qt Core and Network, the JSON libraries, the standard library
# TAVLIN_PCH_WIDGETS  that and Qt Widgets
# TAVLIN_PCH_TESTS    that and GoogleTest
# TAVLIN_PCH_GTEST    the standard library and GoogleTest (the bridge program's tests)
# One target per layer builds its list; the layer's other targets take that one with
#   target_precompile_headers(<other> REUSE_FROM <target>)
# (same compiler flags needed; GCC ignores a precompiled header that does not fit and
# parses the headers instead, so a mismatch costs time, never correctness).

set(TAVLIN_PCH_STD
  <algorithm> <array> <charconv> <cstdint> <deque> <functional> <map> <memory> <optional>
  <set> <string> <string_view> <utility> <variant> <vector>)

set(TAVLIN_PCH_CORE ${TAVLIN_PCH_STD}
  <QByteArray> <QCoreApplication> <QDateTime> <QDebug> <QHash> <QList> <QObject>
  <QPointer> <QProcessEnvironment> <QString> <QStringList> <QUrl> <QVariant>
  <QNetworkReply> <QSslConfiguration>
  <nlohmann/json.hpp> <simdjson.h>)

set(TAVLIN_PCH_WIDGETS ${TAVLIN_PCH_CORE}
  <QAbstractTableModel> <QApplication> <QColor> <QDialog> <QFrame> <QGridLayout>
  <QHBoxLayout> <QKeyEvent> <QLabel> <QLineEdit> <QPainter> <QPlainTextEdit> <QPushButton>
  <QScrollArea> <QSortFilterProxyModel> <QStackedWidget> <QStyledItemDelegate>
  <QTableView> <QVBoxLayout> <QWidget>)

set(TAVLIN_PCH_TESTS ${TAVLIN_PCH_WIDGETS}
  <QTemporaryDir> <gtest/gtest.h>)

set(TAVLIN_PCH_GTEST ${TAVLIN_PCH_STD} <gtest/gtest.h>)
