// tavlin_tour --out DIR
// Signs in to the stand-in as the demo staff, opens every stop of the tour offscreen and
// saves a picture of each, with DIR/index.html. Exits non-zero when a screen did not open
// as its registry row says or rendered blank. The stand-in's environment (TAVLIN_*) and
// TAVLIN_DEMO_LOGIN_ID / TAVLIN_DEMO_PASSWORD must be set (scripts/tour does it).
#include "tour_stops.h"

#include "app/app_navigator.h"
#include "app/my_app.h"
#include "app/screen_base/scene_common.h"
#include "app/screen_registry.h"
#include "core/desk/unknown_registrations.h"
#include "bridge_client/ferrol_link.h"
#include "core/home/data_home.h"
#include "core/home/user_folders.h"
#include "map/google_map_windows.h"
#include "memory_secret_store.h"
#include "own_user_folders.h"
#include "qt_test_helpers.h"
#include "screens.h"
#include "scenes/home/scene_home.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTextStream>

#include <cstdio>
#include <map>

namespace tavlin {
namespace {

using testing::waitFor;

void runEvents(int ms)
{
    testing::settle(ms);
}

// Signs in on the home screen as a dispatcher does: once the sign-in box is open, types the
// demo sign-in and presses "로그인".
bool signIn(HomeSceneState *home, QString *why)
{
    auto *box = home ? home->findChild<QWidget *>(QStringLiteral("homeSignInBox")) : nullptr;
    if (!box || !waitFor([&] { return box->isVisible(); }, 30000)) {
        *why = QStringLiteral("the sign-in box did not open");
        return false;
    }
    home->findChild<QLineEdit *>(QStringLiteral("loginIdField"))
        ->setText(qEnvironmentVariable("TAVLIN_DEMO_LOGIN_ID", QStringLiteral("demo")));
    home->findChild<QLineEdit *>(QStringLiteral("homePasswordField"))
        ->setText(qEnvironmentVariable("TAVLIN_DEMO_PASSWORD", QStringLiteral("tavlin-demo")));
    home->findChild<QPushButton *>(QStringLiteral("homeLoginButton"))->click();
    if (!waitFor([&] { return DataHome::isSignedIn.value(); }, 30000))
        *why = QStringLiteral("not signed in");
    return DataHome::isSignedIn;
}

// Blank: one colour covers nearly all of the picture.
bool looksBlank(const QImage &image)
{
    const QImage small = image.scaled(image.width() / 4, image.height() / 4).convertToFormat(QImage::Format_RGB32);
    QHash<QRgb, int> counts;
    int most = 0;
    for (int y = 0; y < small.height(); ++y)
        for (int x = 0; x < small.width(); ++x)
            most = std::max(most, ++counts[small.pixel(x, y)]);
    return counts.size() < 3 || most > small.width() * small.height() * 998 / 1000;
}

// Scroll bars whose slider does not stand out darker than the rest of its groove: the
// filled part of the bar must be where the view is.
QStringList scrollBarsDrawnUpsideDown(QWidget *root)
{
    QStringList wrong;
    for (QScrollBar *bar : root->findChildren<QScrollBar *>()) {
        if (!bar->isVisible() || bar->maximum() <= bar->minimum() || bar->width() < 4 || bar->height() < 4)
            continue;
        QStyleOptionSlider option;
        option.initFrom(bar);
        option.subControls = QStyle::SC_All;
        option.orientation = bar->orientation();
        if (bar->orientation() == Qt::Horizontal)
            option.state |= QStyle::State_Horizontal;
        option.minimum = bar->minimum();
        option.maximum = bar->maximum();
        option.sliderPosition = bar->sliderPosition();
        option.sliderValue = bar->value();
        option.singleStep = bar->singleStep();
        option.pageStep = bar->pageStep();
        option.upsideDown = bar->invertedAppearance();
        const QRect groove = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarGroove, bar);
        const QRect slider = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar);
        const QImage image = bar->grab().toImage().convertToFormat(QImage::Format_RGB32);
        long long inSum = 0, inCount = 0, outSum = 0, outCount = 0;
        for (int y = groove.top(); y <= groove.bottom() && y < image.height(); ++y)
            for (int x = groove.left(); x <= groove.right() && x < image.width(); ++x) {
                const int gray = qGray(image.pixel(x, y));
                if (slider.contains(x, y)) {
                    inSum += gray;
                    ++inCount;
                } else {
                    outSum += gray;
                    ++outCount;
                }
            }
        if (inCount == 0 || outCount < groove.width() * 4)
            continue; // the slider fills the groove: nothing to tell apart
        const long long inMean = inSum / inCount, outMean = outSum / outCount;
        if (inMean + 16 > outMean)
            wrong << QStringLiteral("%1 in %2 (slider %3, groove %4)")
                         .arg(bar->orientation() == Qt::Vertical ? QStringLiteral("vertical bar")
                                                                 : QStringLiteral("horizontal bar"),
                              QString::fromLatin1(bar->parentWidget() && bar->parentWidget()->parentWidget()
                                                      ? bar->parentWidget()->parentWidget()->metaObject()->className()
                                                      : "?"))
                         .arg(inMean)
                         .arg(outMean);
    }
    return wrong;
}

// Shown texts with a stop typed twice ("입니다.."); "..." stays an ellipsis.
QStringList textsWithADoubleStop(QWidget *root)
{
    static const QRegularExpression doubleStop(QStringLiteral("(?<!\\.)\\.\\.(?!\\.)"));
    QStringList found;
    for (const QLabel *label : root->findChildren<QLabel *>())
        if (label->isVisible() && label->text().contains(doubleStop))
            found << label->text().simplified();
    return found;
}

struct Shot
{
    QString name;
    QString route;
    QString problem; // empty when fine
};

void writeIndex(const QString &dir, const QList<Shot> &shots)
{
    QFile file(dir + QStringLiteral("/index.html"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    QTextStream out(&file);
    out << "<!doctype html><meta charset=\"utf-8\"><title>Tavlin screen tour</title>\n"
           "<style>body{font-family:sans-serif}figure{display:inline-block;margin:8px}"
           "img{width:640px;border:1px solid #ccc}.bad{color:#c00}</style>\n<h1>Tavlin screen tour</h1>\n";
    for (const Shot &shot : shots) {
        out << "<figure><figcaption>" << shot.name.toHtmlEscaped() << " (" << shot.route.toHtmlEscaped() << ")";
        if (!shot.problem.isEmpty())
            out << " <span class=\"bad\">" << shot.problem.toHtmlEscaped() << "</span>";
        out << "</figcaption><img src=\"" << shot.name.toHtmlEscaped() << ".png\"></figure>\n";
    }
    out << "<h2>Not built yet</h2><ul>\n";
    for (const ScreenRow &row : screenRegistry())
        if (!screenFactoryFor(row))
            out << "<li>" << row.screenClass << " (" << row.routeName << ")</li>\n";
    out << "</ul>\n";
}

int runTour(const QString &outDir, QSize windowSize)
{
    QDir().mkpath(outDir);
    // Its own folders, preference file and keychain, so the tour never touches the user's
    // settings.
    testing::useOwnUserFolders(outDir + QStringLiteral("/home"));
    DataHome::setPreferenceFile(outDir + QStringLiteral("/prefs.ini"));
    std::map<QString, QString> keychain;
    DataHome::setSecretStore(std::make_unique<testing::MemorySecretStore>(&keychain));
    MyApp window;
    window.resize(windowSize);
    window.show();
    runEvents(300);

    QList<Shot> shots;
    int failures = 0;
    const auto picture = [&](Shot shot) {
        QImage image = window.grab().toImage();
        // A dialog open over the window is a window of its own: drawn where it stands.
        const auto dialogs = window.findChildren<QDialog *>(Qt::FindDirectChildrenOnly);
        {
            QPainter painter(&image);
            for (QDialog *dialog : dialogs)
                if (dialog->isVisible())
                    painter.drawPixmap(dialog->frameGeometry().topLeft() -
                                           window.geometry().topLeft(),
                                       dialog->grab());
        }
        if (!image.save(outDir + QLatin1Char('/') + shot.name + QStringLiteral(".png")))
            shot.problem = QStringLiteral("picture not saved");
        else if (looksBlank(image))
            shot.problem = QStringLiteral("blank");
        else if (const QStringList bars = scrollBarsDrawnUpsideDown(&window); !bars.isEmpty())
            shot.problem = QStringLiteral("scroll bar drawn upside down: ") + bars.join(QStringLiteral("; "));
        else if (const QStringList texts = textsWithADoubleStop(&window); !texts.isEmpty())
            shot.problem = QStringLiteral("a double stop in: ") + texts.join(QStringLiteral("; "));
        if (!shot.problem.isEmpty()) {
            ++failures;
            std::fprintf(stderr, "tour: %s: %s\n", qPrintable(shot.name), qPrintable(shot.problem));
        } else {
            std::printf("tour: %s ok\n", qPrintable(shot.name));
        }
        shots << shot;
    };

    // The home screen before sign-in: notice, version line and the sign-in box.
    auto *home = qobject_cast<HomeSceneState *>(window.navigator()->top());
    auto *box = home ? home->findChild<QWidget *>(QStringLiteral("homeSignInBox")) : nullptr;
    if (box && waitFor([&] { return box->isVisible(); }, 30000)) {
        runEvents(300);
        Shot shot{QStringLiteral("Home-signed-out"), QStringLiteral("/"), {}};
        // The buttons of the lower panel, disabled ones too, show their whole label.
        for (QPushButton *b : home->findChildren<QPushButton *>())
            if (b->isVisible() && b->width() < b->fontMetrics().horizontalAdvance(b->text()) + 16)
                shot.problem = QStringLiteral("\"%1\" is cut: %2 wide for a label of %3")
                                   .arg(b->text())
                                   .arg(b->width())
                                   .arg(b->fontMetrics().horizontalAdvance(b->text()));
        if (shot.problem.isEmpty()) {
            picture(shot);
        } else {
            ++failures;
            std::fprintf(stderr, "tour: %s: %s\n", qPrintable(shot.name), qPrintable(shot.problem));
            shots << shot;
        }
    }
    QString why;
    if (!signIn(home, &why)) {
        std::fprintf(stderr, "tour: sign-in failed: %s\n", qPrintable(why));
        return 1;
    }

    // TAVLIN_TOUR_ONLY=CustomerCall takes the stops whose names start with it.
    const QString only = qEnvironmentVariable("TAVLIN_TOUR_ONLY");
    for (const TourStop &stop : tourStops()) {
        if (!stop.name.startsWith(only))
            continue;
        Shot shot{stop.name, stop.route, {}};
        // What one stop left unknown or held is no other stop's.
        tavlin::UnknownRegistrations::clear();
        tavlin::DataHome::pendingCardPayments = std::map<quint64, tavlin::DataHome::PendingCardPayment>();
        window.resize(stop.windowSize.isValid() ? stop.windowSize : windowSize);
        runEvents(50);
        MySceneState *screen = window.navigator()->replaceAllNamed(stop.route, stop.arguments);
        const ScreenRow &row = resolveRoute(stop.route, stop.arguments);
        if (!screen || row.routeName != stop.route || screen->sceneClassName() != row.screenClass) {
            shot.problem = QStringLiteral("did not open");
            ++failures;
            std::fprintf(stderr, "tour: %s: %s\n", qPrintable(stop.name), qPrintable(shot.problem));
            shots << shot;
            continue;
        }
        if (stop.prepare) {
            shot.problem = stop.prepare(screen);
            if (!shot.problem.isEmpty()) {
                // A state the stop could not reach is a failure, not a picture of something else.
                ++failures;
                std::fprintf(stderr, "tour: %s: %s\n", qPrintable(stop.name), qPrintable(shot.problem));
                shots << shot;
                continue;
            }
            runEvents(100); // layouts and paints of what the stop waited for
        } else {
            runEvents(stop.settleMs);
        }
        picture(shot);
        // A dialog one stop left open does not show in the next one's picture.
        for (QDialog *dialog : window.findChildren<QDialog *>(Qt::FindDirectChildrenOnly))
            if (dialog->isVisible())
                delete dialog;
    }
    writeIndex(outDir, shots);
    // The automatic hand-over's stop leaves a worker in the bridge library.
    if (!Ferrol::waitForWorkers(std::chrono::seconds(60))) {
        std::fprintf(stderr, "tour: a bridge worker is still running\n");
        ++failures;
    }
    std::printf("tour: %lld pictures in %s/index.html\n", static_cast<long long>(shots.size()),
                qPrintable(outDir));
    return failures == 0 ? 0 : 1;
}

} // namespace
} // namespace tavlin

int main(int argc, char **argv)
{
    tavlin::UserFolders::nameApplication();
    tavlin::prepareMapWebEngine();
    QApplication app(argc, argv);
    tavlin::applyAppTheme(app);
    tavlin::installScreens();
    QString outDir = QStringLiteral("build/tour");
    // The pictures are taken at the usual window size unless asked for another (the
    // smallest the app allows is 1024x480).
    QSize windowSize(1280, 760);
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QStringList wh = i + 1 < args.size() ? args[i + 1].split(u'x') : QStringList();
        if (args[i] == QLatin1String("--out") && i + 1 < args.size()) {
            outDir = args[++i];
        } else if (args[i] == QLatin1String("--size") && wh.size() == 2 && wh[0].toInt() > 0
                   && wh[1].toInt() > 0) {
            windowSize = QSize(wh[0].toInt(), wh[1].toInt());
            ++i;
        } else {
            std::fprintf(stderr, "usage: tavlin_tour [--out DIR] [--size WIDTHxHEIGHT]\n");
            return 2;
        }
    }
    return tavlin::runTour(outDir, windowSize);
}
