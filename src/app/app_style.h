#pragma once

#include <QVariant>

#include <QString>
#include <QStringList>

class QApplication;
class QWidget;

namespace tavlin {

// The app's one style sheet, built from colors.h. Widgets carry object names and
// properties ("current", "accent") and never a style sheet of their own:
//     button->setObjectName("dialogButton"); button->setProperty("accent", true);
QString appStyleSheet();

// A screen's look is its own fragment, src/app/styles/<prefix>.qss, whose object names all
// start with <prefix> ("manStaff.qss": #manStaffList, #manStaffCard). The fragments are
// added to the sheet in file-name order, colours written as $name as in app_style.cpp.
QStringList styleFragmentNames();
// The fragments as written, colours not yet filled in.
QString styleFragments();

// Palette and style sheet for the whole application (start-up).
void applyAppStyle(QApplication &app);

// Lets the style sheet take a widget's changed look properties at once.
void repolish(QWidget *widget);
// Sets a look property and repolishes, when it changes.
void setStyleProperty(QWidget *widget, const char *name, const QVariant &value);

} // namespace tavlin
