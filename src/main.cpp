#include "app/my_app.h"
#include "bridge_client/ferrol_link.h"
#include "core/home/data_home.h"
#include "core/home/user_folders.h"
#include "map/google_map_windows.h"
#include "screens.h"

#include <QApplication>
#include <QDebug>
#include <QSslSocket>

int main(int argc, char *argv[])
{
    tavlin::UserFolders::nameApplication();
    tavlin::prepareMapWebEngine();
    QApplication app(argc, argv);
    tavlin::UserFolders::takeOverEarlierFolders();
    tavlin::DataHome::config(); // read (and named on the console) before anything needs it
    // The backend decides how a server's close_notify shows, and so which replies are taken.
    const QString tlsBackend = QSslSocket::activeBackend();
    qInfo().noquote() << "TLS backend:" << (tlsBackend.isEmpty() ? QStringLiteral("none") : tlsBackend);
    tavlin::applyAppTheme(app);
    tavlin::installScreens();
    tavlin::MyApp window;
    window.show();
    const int code = app.exec();
    // A hand-over still typing into another program finishes before the process goes.
    tavlin::Ferrol::waitForWorkers(std::chrono::seconds(30));
    return code;
}
