#pragma once

#include <QString>

class QApplication;
class QWidget;

namespace tavlin {

// The app's one style sheet, built from colors.h. Widgets carry object names and
// properties ("current", "accent") and never a style sheet of their own:
//     button->setObjectName("dialogButton"); button->setProperty("accent", true);
QString appStyleSheet();

// Palette and style sheet for the whole application (start-up).
void applyAppStyle(QApplication &app);

// Sets a look property and lets the style sheet take the new value at once.
void setStyleProperty(QWidget *widget, const char *name, bool on);

} // namespace tavlin
