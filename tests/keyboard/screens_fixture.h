#pragma once

#include "app/app_navigator.h"
#include "app/app_style.h"
#include "screen_base/demo_office_fixture.h"
#include "app/keyboard_habits.h"
#include "app/my_app.h"
#include "core/screen_base/route_observer.h"
#include "qt_test_helpers.h"

#include <QApplication>
#include <QMouseEvent>

namespace tavlin {

// A press with the mouse; released on the widget it is a click, else it is taken back.
inline void clickWithMouse(QWidget *w, bool click = true)
{
    const QPointF at = QRectF(w->rect()).center();
    const QPointF end = click ? at : QPointF(-20, -20);
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
    QMouseEvent release(QEvent::MouseButtonRelease, end, w->mapToGlobal(end), Qt::LeftButton, {}, {});
    QApplication::sendEvent(w, &press);
    QApplication::sendEvent(w, &release);
}

// The app's own screens on a shown, active navigator, signed in to the demo office.
class ScreensFixture : public DemoOfficeFixture
{
protected:
    void SetUp() override
    {
        DemoOfficeFixture::SetUp();
        // The home screen's version check asks the stand-in, so no alert covers the screens.
        AppConfig config = DataHome::config();
        config.updateHost = QString::fromStdString(m_server.host());
        DataHome::setConfig(config);
        signIn();
        // As the sign-in does: the branch tree the call screens' menu checks need.
        DataHome::setSignedInStaff(Staff(*DataHome::signedInStaff.value()));
        DataHome::isSignedIn = true;
        // The app's own look and keys: the marks and rings are the style's.
        m_sheet = qApp->styleSheet();
        applyAppStyle(*qApp);
        installKeyboardHabits(*qApp);
        m_appNav.resize(1280, 760);
        m_appNav.show();
        QApplication::setActiveWindow(&m_appNav);
        ASSERT_TRUE(testing::waitFor([&] { return m_appNav.isActiveWindow(); }));
    }
    void TearDown() override
    {
        qApp->setStyleSheet(m_sheet);
        DemoOfficeFixture::TearDown();
    }
    QString m_sheet;
    RouteObserver m_appObserver;
    AppNavigator m_appNav{&makeScene, m_appObserver};
};

} // namespace tavlin
