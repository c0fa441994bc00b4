// The hand-over settings screen as drawn: one card per order-taking branch, the pickers'
// hints, the DID fields and what leaving the screen stores.
#include "test_branch.h"
#include "app/app_navigator.h"
#include "app/kit/branch_picker_widget.h"
#include "app/my_app.h"
#include "app/kit/fields/phone_field.h"
#include "core/home/data_home.h"
#include "core/screen_base/route_observer.h"
#include "records/people/staff.h"
#include "qt_test_helpers.h"
#include "scenes/handover/scene_man_call_port_conf.h"

#include <QLabel>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace tavlin {
namespace {

BranchInfoPtr branch(int id, int grade, const char *name)
{
    return testing::branch(id, name, "0234560011", grade);
}

class ManCallPortConfScreen : public ::testing::Test
{
protected:
    // The staff is set after the reset because a reset clears signedInStaff, and the screen needs
    // the staff's branches when it opens.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_file = m_dir.filePath(QStringLiteral("prefs.ini"));
        DataHome::setPreferenceFile(m_file);
        DataHome::reset();
        Staff staff;
        staff.idstaff = 7;
        staff.branch = {branch(1, 3, "본사"), branch(2, 2, "강남지역"), branch(11, 1, "강남점"),
                        branch(12, 1, "서초점")};
        DataHome::signedInStaff = std::make_shared<Staff>(staff);
        m_window.resize(1024, 480);
        m_window.show();
    }
    void TearDown() override
    {
        // The navigator and its screen go first, while DataHome still holds the state they were
        // built on; the reset then meets no living screen.
        m_nav.reset();
        DataHome::reset();
    }

    // Builds a new navigator around the route, so a second call gives a freshly built screen that
    // has to read its values from DataHome again.
    ManCallPortConfSceneState *open()
    {
        m_nav = std::make_unique<AppNavigator>(&makeScene, m_observer, &m_window);
        m_nav->resize(m_window.size());
        m_nav->show();
        // The cast is unchecked: it holds only while makeScene builds a ManCallPortConfSceneState
        // for this route name.
        auto *screen = static_cast<ManCallPortConfSceneState *>(m_nav->pushNamed(QStringLiteral("/ManCallPortConf")));
        testing::settle(50);
        return screen;
    }
    QStringList storedKeys() const { return QSettings(m_file, QSettings::IniFormat).allKeys(); }

    QTemporaryDir m_dir;
    QString m_file;
    QWidget m_window;
    RouteObserver m_observer;
    std::unique_ptr<AppNavigator> m_nav;
};

TEST_F(ManCallPortConfScreen, TwoBranchesGiveTwoCardsAndNothingIsStoredUntilAnEdit)
{
    ManCallPortConfSceneState *screen = open();
    ASSERT_TRUE(screen);
    EXPECT_EQ(DataHome::selectSceneId, SceneId::manCallPortConf);
    QStringList names;
    for (QLabel *l : screen->findChildren<QLabel *>(QStringLiteral("manCallPortConfCardName")))
        names << l->text();
    // Branches 1 and 2 have grades 3 and 2 and get no card. The names are compared unsorted, so
    // the cards must also follow the staff's list.
    EXPECT_EQ(names, (QStringList{"강남점", "서초점"}));

    // The stored take-in branches of a fresh start are no order-taking branch: no choice, the hint.
    const auto pickers = screen->findChildren<BranchPickerWidget *>();
    // One take-in picker for each program, however many cards there are.
    ASSERT_EQ(pickers.size(), 3);
    for (BranchPickerWidget *p : pickers) {
        EXPECT_EQ(p->field()->text(), QString());
        EXPECT_EQ(p->field()->placeholderText(), QStringLiteral("지사 선택"));
        EXPECT_EQ(p->search()->placeholderText(), QStringLiteral("지사 검색"));
        EXPECT_FALSE(p->search()->isHidden());
    }

    // Leaving a DID field stores its digits.
    const auto dids = screen->findChildren<PhoneField *>();
    // Two cards with a DID field for each of the three programs make six.
    ASSERT_EQ(dids.size(), 6);
    EXPECT_TRUE(storedKeys().isEmpty());
    dids[0]->setText(QStringLiteral("07012345678"));
    // setText does not emit editingFinished, so the signal is sent by hand, as Qt does when the
    // user leaves the field.
    emit dids[0]->editingFinished();
    // The first field found is the logi one on the first card, hence branch 11.
    EXPECT_EQ(DataHome::exportConf.find(11)->logi.did, "07012345678");
    EXPECT_TRUE(storedKeys().contains(QStringLiteral("ExportConf_cv")));
    // A DID belongs to the export settings, so the edit must not write the import settings beside
    // them.
    EXPECT_FALSE(storedKeys().contains(QStringLiteral("ImportConf_cv")));

    // Leaving stores nothing more; the next opening shows the DID dashed.
    m_nav.reset();
    EXPECT_FALSE(storedKeys().contains(QStringLiteral("ImportConf_cv")));
    screen = open();
    // The dashes are for display: the stored 07012345678 is split 3-4-4, while DataHome keeps bare
    // digits.
    EXPECT_EQ(screen->findChildren<PhoneField *>()[0]->text(), QStringLiteral("070-1234-5678"));
}

} // namespace
} // namespace tavlin
