/*
 * Puts real widgets under the application style sheet, paints them into images with grab() and
 * compares single pixels with the named colour constants, so a rule beaten by a more specific one
 * shows as a wrong colour. Both tests change the sheet of the shared qApp, so they save the old
 * one first and put it back once their widgets are out of scope.
 */
#include "app/app_style.h"
#include "app/colors.h"
#include "app/menu_bar.h"
#include "app/my_app.h"

#include <QApplication>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace tavlin {
namespace {

// The look lives in one place: the application's style sheet, made from colors.h.
TEST(AppStyle, OneStyleSheetFromTheNamedColours)
{
    const QString css = appStyleSheet();
    EXPECT_FALSE(css.contains(QLatin1Char('$'))) << "every colour name is filled in";
    // Wants three to eight hex digits and then a word boundary, so a selector such as
    // #drCallListBody would pass, but one spelt only with a to f, such as #face, would fail.
    EXPECT_FALSE(css.contains(QRegularExpression(QStringLiteral("#[0-9a-fA-F]{3,8}\\b"))))
        << "no colour outside colors.h";

    const QString before = qApp->styleSheet();
    applyAppStyle(*qApp);
    {
        MenuBarWidget bar({{SceneId::home, QStringLiteral("홈")}, {SceneId::callList, QStringLiteral("접수")}},
                          SceneId::home, nullptr);
        bar.resize(300, 40);
        const QImage image = bar.grab().toImage();
        QPushButton *current = bar.findChildren<QPushButton *>().at(0);
        // geometry() is in the parent's coordinates, so the point fits the image only while the
        // button is a direct child of the bar.
        const QPoint inside = current->geometry().center() + QPoint(0, 9);
        EXPECT_EQ(QColor(image.pixel(inside)), secondaryBorderdColor);

        MyApp window;
        for (QWidget *w : window.findChildren<QWidget *>())
            EXPECT_TRUE(w->styleSheet().isEmpty()) << w->metaObject()->className() << " "
                                                   << w->objectName().toStdString();
    }
    qApp->setStyleSheet(before);
}


// The more specific board rules leave the card paste box green and give the take-in
// buttons their programs' faces.
TEST(AppStyle, BoardKeepsThePasteBoxGreenAndTheTakeInFaces)
{
    const QString before = qApp->styleSheet();
    applyAppStyle(*qApp);
    {
        QFrame body;
        body.setObjectName(QStringLiteral("drCallListBody"));
        auto *column = new QVBoxLayout(&body);
        auto *paste = new QLineEdit(&body);
        paste->setProperty("cardBox", true);
        paste->setProperty("pasteBox", true);
        column->addWidget(paste);
        const std::pair<const char *, QColor> faces[] = {
            {"done", doneButtonFaceColor}, {"cmaner", cmanerButtonFaceColor}, {"icon", accentButtonTextColor}};
        QList<QPushButton *> takeIns;
        for (const auto &[face, colour] : faces) {
            auto *b = new QPushButton(QStringLiteral(" "), &body);
            b->setObjectName(QStringLiteral("drCallListImportButton"));
            // Set before show(): property selectors are matched when the widget is polished, and a
            // later change would not restyle it.
            b->setProperty("actionFace", QLatin1String(face));
            b->setFixedSize(140, 28);
            column->addWidget(b);
            takeIns << b;
        }
        body.resize(300, 200);
        body.show();
        const QImage image = body.grab().toImage();
        const auto at = [&](QWidget *w) { return QColor(image.pixel(w->geometry().topLeft() + QPoint(8, w->height() / 2))); };
        EXPECT_EQ(at(paste), pasteBoxColor);
        for (int i = 0; i < takeIns.size(); ++i)
            EXPECT_EQ(at(takeIns[i]), faces[i].second) << faces[i].first;
    }
    qApp->setStyleSheet(before);
}

} // namespace
} // namespace tavlin
