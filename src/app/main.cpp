#include <QApplication>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("타블린"));
    window.setMinimumSize(1024, 480);
    window.show();
    return app.exec();
}
