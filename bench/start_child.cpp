/*
 * Shows a window, then prints its widget count and the process's resident memory as one line,
 * which runChild parses.
 */
#include "start_child.h"

#include <QCoreApplication>
#include <QMainWindow>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace tavlin::bench {
namespace {

long residentKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return -1;
}

} // namespace

int showAndReport(QMainWindow &window)
{
    window.show();
    QCoreApplication::processEvents();
    if (!window.isVisible())
        return 2;
    // findChildren leaves out the window itself, hence the 1.
    const auto widgets = window.findChildren<QWidget *>().size() + 1;
    std::printf("widgets=%lld rss_kb=%ld\n", static_cast<long long>(widgets), residentKb());
    // _exit does not flush stdio, so without this a line buffered for the pipe would be lost.
    std::fflush(stdout);
    _exit(0);
}

} // namespace tavlin::bench
