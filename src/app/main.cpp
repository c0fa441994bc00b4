#include "app/my_app.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    tavlin::applyAppTheme(app);
    tavlin::MyApp window;
    window.show();
    return app.exec();
}
