/*
 * Starts the app; web engine preparation precedes QApplication, and theming precedes the window.
 */
#include "app/my_app.h"
#include "map/google_map_windows.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    tavlin::prepareMapWebEngine();
    QApplication app(argc, argv);
    tavlin::applyAppTheme(app);
    tavlin::MyApp window;
    window.show();
    return app.exec();
}
