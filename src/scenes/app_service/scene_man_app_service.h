#pragma once

#include "app/screen_base/scene_common.h"
#include "core/app_service/man_app_service_controller.h"

#include <QPointer>

#include <array>

class QCheckBox;
class QLabel;

namespace tavlin {

class ChipRow;
class FormPanel;
class PhoneField;
class RadioGroup;

// "/ManAppService": a branch's customer-app settings (phones, home-screen order, payment
// order, design and icon). The logic is ManAppServiceController's; this draws it.
class ManAppServiceScene final : public MyScene
{
public:
    using MyScene::MyScene;
    MySceneState *createState() const override;
};

// Focus starts in the 대리운전 field; Enter walks the five phones and the two chip rows
// and, on the last row, saves (the question comes first).
class ManAppServiceSceneState final : public MySceneState
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ManAppServiceSceneState)

public:
    ManAppServiceSceneState() = default;

    ManAppServiceController &controller() { return m_controller; }

protected:
    void onInitState() override;
    void build() override;
    QWidget *buildBody() override;

private:
    QWidget *buildPhones(QWidget *parent);
    QWidget *buildOrder(QWidget *parent, const QString &title, QPointer<ChipRow> &row,
                        QPointer<QLabel> &note);
    QWidget *buildChoices(QWidget *parent, const QString &title, const QString &image,
                          const QString &firstCaption, QPointer<RadioGroup> &group);
    void showForm();
    void redraw();

    ManAppServiceController m_controller{host()};
    QPointer<FormPanel> m_panel;
    std::array<QPointer<PhoneField>, 5> m_phones; // by AppPhone
    QPointer<QCheckBox> m_showEmpty;
    QPointer<ChipRow> m_callTypes;
    QPointer<ChipRow> m_payTypes;
    QPointer<QLabel> m_callTypesNote;
    QPointer<QLabel> m_payTypesNote;
    QPointer<RadioGroup> m_skins;
    QPointer<RadioGroup> m_icons;
};

} // namespace tavlin
