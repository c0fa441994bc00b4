#include <QMainWindow>
#include <gtest/gtest.h>

// Placeholder that proves the test harness runs widgets offscreen.
TEST(TestHarness, OffscreenWidgetsWork)
{
    QMainWindow w;
    w.setWindowTitle(QStringLiteral("타블린"));
    w.show();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.windowTitle(), QStringLiteral("타블린"));
}
