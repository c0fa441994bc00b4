#pragma once

#include "app/kit/form_panel.h"
#include "app/screen_base/scene_common.h"
#include "core/my_info/my_info_controller.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace tavlin {

class PhoneField;

// "/MyInfo": the signed-in member's own name, phone and password.
class MyInfoScene final : public MyScene
{
public:
    using MyScene::MyScene;
    MySceneState *createState() const override;
};

// Two forms one under the other: information (login id shown only, name, phone) and
// password (password, confirmation). The focus starts in the name; Enter moves on and, in
// the phone or the confirmation, sends its form.
class MyInfoSceneState final : public MySceneState
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MyInfoSceneState)

public:
    MyInfoSceneState();

    MyInfoController &controller() { return m_controller; }
    QLineEdit *field(MyInfoField field) const;
    QLineEdit *loginIdField() const { return m_loginId; }
    QPushButton *infoButton() const { return m_infoButton; }
    QPushButton *passwordButton() const { return m_passwordButton; }

protected:
    void build() override;
    QWidget *buildBody() override;

private:
    FormPanel *buildInfoPanel(QWidget *parent);
    FormPanel *buildPasswordPanel(QWidget *parent);

    MyInfoController m_controller{*this};
    QPointer<QLineEdit> m_loginId;
    QPointer<QLineEdit> m_name;
    QPointer<PhoneField> m_phone;
    QPointer<QLineEdit> m_pwd;
    QPointer<QLineEdit> m_pwdConfirm;
    QPointer<QPushButton> m_infoButton;
    QPointer<QPushButton> m_passwordButton;
};

} // namespace tavlin
