#include "app/app_style.h"

#include "app/colors.h"

#include <QApplication>
#include <QPalette>

namespace tavlin {

namespace {

QString rgba(const QColor &c)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

} // namespace

QString appStyleSheet()
{
    QString css = QStringLiteral(R"(
#menuBar QPushButton { background: $lightBorder; color: $primaryText; font-size: 13px;
    border: 1px solid $border; border-radius: 10px; padding: 0 14px; }
#menuBar QPushButton:hover { border-color: $secondaryBorder; }
#menuBar QPushButton[current="true"] { background: $secondaryBorder; color: $lightText; }

tavlin--AlertDialog { background: $primaryBackground; border: 1px solid $border; border-radius: 8px; }
#alertTitle { font-size: 14px; font-weight: bold; color: $primaryText; }
#alertMessage { font-size: 14px; color: $primaryText; }
#dialogButton { font-size: 14px; color: $primaryText; border: none; padding: 6px 14px;
    background: transparent; }
#dialogButton[accent="true"] { color: $accentButtonText; }
#dialogButton:focus { background: $focusFace; border-radius: 6px; }

tavlin--WaitOverlay { background: $primaryBackground; border-radius: 8px; }
#waitText { font-size: 12px; font-weight: normal; color: $primaryText; }

#noticeBar { background: $noticeFace; color: $lightText; font-size: 14px; }

#homeBody { background: $grayBackground; }
#homeTitle { font-size: 28px; font-weight: bold; color: $primaryText; }
#lowerPanel { background: $lightBackground; border-top: 1px solid $border; }
)");
    const std::pair<const char *, QColor> colors[] = {
        {"$lightBorder", lightBorderColor},
        {"$primaryText", primaryTextColor},
        {"$border", borderColor},
        {"$secondaryBorder", secondaryBorderdColor},
        {"$lightText", lightTextColor},
        {"$primaryBackground", primaryBackgroundColor},
        {"$accentButtonText", accentButtonTextColor},
        {"$focusFace", focusFaceColor},
        {"$noticeFace", noticeFaceColor},
        {"$grayBackground", grayBackgroundColor},
        {"$lightBackground", lightBackgroundColor},
    };
    for (const auto &[name, color] : colors)
        css.replace(QLatin1String(name), rgba(color));
    return css;
}

void applyAppStyle(QApplication &app)
{
    QPalette palette = app.palette();
    palette.setColor(QPalette::Highlight, seedColor);
    palette.setColor(QPalette::Link, seedColor);
    app.setPalette(palette);
    app.setStyleSheet(appStyleSheet());
}

} // namespace tavlin
