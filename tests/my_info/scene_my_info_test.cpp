// The own-information screen as drawn, on a real navigator, over the demo office.
#include "app/app_navigator.h"
#include "screen_base/demo_office_fixture.h"
#include "memory_secret_store.h"
#include "scenes/my_info/scene_my_info.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

namespace tavlin {
namespace {

// Route name and arguments are ignored, so whatever the navigator asks for becomes the
// own-information scene.
std::unique_ptr<MyScene> makeMyInfoScene(const QString &, const SceneArguments &)
{
    return std::make_unique<MyInfoScene>(SceneId::myInfo);
}

// Each test body starts signed in, with the scene pushed and its fields on screen, so it can type
// straight away.
class MyInfoSceneTest : public DemoOfficeFixture
{
protected:
    void SetUp() override
    {
        DemoOfficeFixture::SetUp();
        // The map is static and keeps what an earlier test stored, so it is emptied before a new
        // store is put over it.
        s_keychain.clear();
        DataHome::setSecretStore(std::make_unique<testing::MemorySecretStore>(&s_keychain));
        // Signing in comes before the push, because the scene shows the signed-in record.
        signIn();
        m_nav2.resize(1024, 480);
        m_nav2.show();
        // The cast is unchecked; it holds because makeMyInfoScene builds nothing but MyInfoScene.
        m_info = static_cast<MyInfoSceneState *>(m_nav2.pushNamed(QStringLiteral("/MyInfo")));
        // A failed ASSERT in SetUp keeps the test body from running, so no test works on a screen
        // that never appeared.
        ASSERT_TRUE(testing::waitFor([&] { return field(MyInfoField::pwdConfirm)->isVisible(); }));
    }

    QLineEdit *field(MyInfoField f) const { return m_info->field(f); }
    // sendEvent delivers before it returns and does not need the widget to have the focus, so a
    // focus move can be checked on the next line.
    static void enter(QWidget *w)
    {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Return, {});
        QApplication::sendEvent(w, &key);
    }

    // Outlives the test: the store stays DataHome's until the next one is set.
    static inline std::map<QString, QString> s_keychain;
    // Declared before the navigator, which takes it in its constructor and is destroyed first.
    RouteObserver m_observer;
    AppNavigator m_nav2{&makeMyInfoScene, m_observer};
    MyInfoSceneState *m_info = nullptr;
};

TEST_F(MyInfoSceneTest, ShowsTheSignedInRecordWithTheFocusInTheName)
{
    EXPECT_EQ(m_info->loginIdField()->text(), QStringLiteral("demo"));
    EXPECT_TRUE(m_info->loginIdField()->isReadOnly());
    EXPECT_EQ(m_info->loginIdField()->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(field(MyInfoField::name)->text(), QStringLiteral("데모관리자"));
    EXPECT_EQ(field(MyInfoField::telno)->text(), QStringLiteral("010-9000-0001"));
    EXPECT_EQ(field(MyInfoField::pwd)->echoMode(), QLineEdit::Password);
    EXPECT_EQ(field(MyInfoField::pwdConfirm)->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(field(MyInfoField::pwd)->text().isEmpty());
    EXPECT_EQ(m_info->focusWidget(), field(MyInfoField::name));
}

TEST_F(MyInfoSceneTest, EnterInThePhoneSendsTheInformationAndTheOfficeAndTheSignedInRecordTakeIt)
{
    // The blanks around the name are part of the test: the record must take it trimmed while the
    // field keeps what was typed.
    field(MyInfoField::name)->setText(QStringLiteral(" 김실장 "));
    enter(field(MyInfoField::name));
    ASSERT_EQ(m_info->focusWidget(), field(MyInfoField::telno));
    field(MyInfoField::telno)->setText(QStringLiteral("01055556666"));
    enter(field(MyInfoField::telno));
    ASSERT_TRUE(testing::waitFor([] { return DataHome::signedInStaff->name == "김실장"; }));
    EXPECT_EQ(DataHome::signedInStaff->telno, "01055556666");
    EXPECT_EQ(field(MyInfoField::name)->text(), QStringLiteral(" 김실장 ")); // the fields stay

    // The office holds the change: the next sign-in brings it.
    signIn();
    EXPECT_EQ(DataHome::signedInStaff->name, "김실장");
    EXPECT_EQ(DataHome::signedInStaff->telno, "01055556666");
}

TEST_F(MyInfoSceneTest, EnterInTheConfirmationSendsThePasswordTheNextSignInTakesIt)
{
    // Only the first entry has blanks around it, so the two agree only once trimmed, and the
    // sign-in below uses the trimmed form.
    field(MyInfoField::pwd)->setText(QStringLiteral(" new-pass1 "));
    enter(field(MyInfoField::pwd));
    ASSERT_EQ(m_info->focusWidget(), field(MyInfoField::pwdConfirm));
    field(MyInfoField::pwdConfirm)->setText(QStringLiteral("new-pass1"));
    enter(field(MyInfoField::pwdConfirm));
    // The emptied password field is the sign that the change was accepted; the name and phone
    // fields keep their text instead.
    ASSERT_TRUE(testing::waitFor([&] { return field(MyInfoField::pwd)->text().isEmpty(); }));
    EXPECT_TRUE(field(MyInfoField::pwdConfirm)->text().isEmpty());

    // Each default is the value that fails its check, 0 here and -1 below, so a reply without a
    // result cannot pass for a refusal or a sign-in.
    const auto old = ask([&](auto cb) { m_screen->loginStaff("demo", "tavlin-demo", cb); });
    EXPECT_LT(old.value("result", 0), 0) << old.dump();
    const auto now = ask([&](auto cb) { m_screen->loginStaff("demo", "new-pass1", cb); });
    EXPECT_GE(now.value("result", -1), 0) << now.dump();
}

} // namespace
} // namespace tavlin
