// A plain QMainWindow holding as many widgets as the first argument says, counting the
// window and its central widget.
#include "start_child.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QVBoxLayout>

#include <cstdlib>

int main(int argc, char **argv)
{
    if (argc < 2)
        return 1;
    QApplication app(argc, argv);
    QMainWindow window;
    auto *central = new QWidget(&window);
    auto *layout = new QVBoxLayout(central);
    for (int i = std::atoi(argv[1]) - 2; i > 0; --i)
        layout->addWidget(new QLabel(QStringLiteral("label %1").arg(i)));
    window.setCentralWidget(central);
    return tavlin::bench::showAndReport(window);
}
