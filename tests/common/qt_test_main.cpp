#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>

// Every app test runs with a real QApplication; offscreen unless told otherwise, so the
// tests run the same on a desktop, under Xvfb and in CI.
int main(int argc, char **argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
