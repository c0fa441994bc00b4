#pragma once

#include "app/screen_base/alert_dialog.h"
#include "qt_test_helpers.h"

#include <QWidget>

namespace tavlin::testing {

// The question dialog shown under root, waited for; nullptr when none shows.
inline AlertDialog *waitForQuestion(QWidget &root)
{
    AlertDialog *question = nullptr;
    waitFor([&] {
        for (AlertDialog *d : root.findChildren<AlertDialog *>())
            if (d->isVisible() && d->objectName() == QLatin1String("questionDialog"))
                question = d;
        return question != nullptr;
    });
    return question;
}

} // namespace tavlin::testing
