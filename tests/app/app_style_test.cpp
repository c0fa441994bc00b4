/*
 * Checks that the application's look comes from one sheet: its text is scanned for unfilled
 * placeholders and literal colours, then it is applied, a real menu bar is painted and sampled,
 * and a whole window is searched for widgets with a sheet of their own.
 */
#include "app/app_style.h"
#include "app/colors.h"
#include "app/menu_bar.h"
#include "app/my_app.h"

#include <QApplication>
#include <QPushButton>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace tavlin {
namespace {

// The look lives in one place: the application's style sheet, made from colors.h.
TEST(AppStyle, OneStyleSheetFromTheNamedColours)
{
    const QString css = appStyleSheet();
    EXPECT_FALSE(css.contains(QLatin1Char('$'))) << "every colour name is filled in";
    EXPECT_FALSE(css.contains(QRegularExpression(QStringLiteral("#[0-9a-fA-F]{3,8}\\b"))))
        << "no colour outside colors.h";

    // qApp outlives this test, so its sheet is put back at the end, after the inner block has
    // destroyed the bar and the window.
    const QString before = qApp->styleSheet();
    applyAppStyle(*qApp);
    {
        MenuBarWidget bar({{SceneId::home, QStringLiteral("홈")}, {SceneId::callList, QStringLiteral("접수")}},
                          SceneId::home, nullptr);
        bar.resize(300, 40);
        const QImage image = bar.grab().toImage();
        QPushButton *current = bar.findChildren<QPushButton *>().at(0);
        // Nine pixels below the centre, off the middle row where a centred label is drawn.
        const QPoint inside = current->geometry().center() + QPoint(0, 9);
        EXPECT_EQ(QColor(image.pixel(inside)), secondaryBorderdColor);

        MyApp window;
        for (QWidget *w : window.findChildren<QWidget *>())
            EXPECT_TRUE(w->styleSheet().isEmpty()) << w->metaObject()->className() << " "
                                                   << w->objectName().toStdString();
    }
    qApp->setStyleSheet(before);
}

} // namespace
} // namespace tavlin
