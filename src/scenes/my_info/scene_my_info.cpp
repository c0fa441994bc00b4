/*
 * Builds two forms, one for name and phone and one for the password, and links them to
 * MyInfoController. Confirming a form passes its current field contents to the controller, which
 * answers with signals that move the focus or empty both password fields. MyInfoPanel is a
 * short-lived builder: the FormPanel it sets up belongs to the parent widget and stays when the
 * builder goes out of scope.
 */
#include "scenes/my_info/scene_my_info.h"

#include "app/kit/fields/phone_field.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tavlin {

namespace {

constexpr int kPanelWidth = 320;

// A panel of labelled rows, a divider and its one button.
class MyInfoPanel final
{
public:
    // The grid joins the column first, so the divider and button that finish appends end up below
    // the rows.
    explicit MyInfoPanel(QWidget *parent) : m_panel(new FormPanel(parent)), m_grid(new QGridLayout)
    {
        m_panel->setObjectName(QStringLiteral("myInfoPanel"));
        m_panel->setFixedWidth(kPanelWidth);
        auto *column = new QVBoxLayout(m_panel);
        column->addLayout(m_grid);
        m_grid->setColumnStretch(1, 1);
    }

    // A row; an editable line joins the panel's Enter road.
    void addRow(const QString &label, QLineEdit *line)
    {
        // An empty QGridLayout already counts one row, so the first line goes to row 1 and the
        // second to row 2; row 0 stays empty.
        const int row = m_grid->rowCount();
        auto *caption = new QLabel(label, m_panel);
        caption->setObjectName(QStringLiteral("myInfoLabel"));
        line->setParent(m_panel);
        line->setObjectName(QStringLiteral("myInfoField"));
        line->setAlignment(Qt::AlignCenter);
        m_grid->addWidget(caption, row, 0);
        m_grid->addWidget(line, row, 1);
        // The test is made here and now, so a line has to be set read-only before it is passed to
        // addRow.
        if (!line->isReadOnly())
            m_panel->addField(line);
    }

    QPushButton *finish(const QString &buttonText)
    {
        // The cast holds because the constructor installed a QVBoxLayout. Call this once per
        // panel: each call appends another divider and button.
        auto *column = static_cast<QVBoxLayout *>(m_panel->layout());
        auto *divider = new QFrame(m_panel);
        divider->setObjectName(QStringLiteral("myInfoDivider"));
        divider->setFrameShape(QFrame::HLine);
        column->addWidget(divider);
        auto *button = new QPushButton(buttonText, m_panel);
        button->setObjectName(QStringLiteral("myInfoButton"));
        button->setProperty("accent", true);
        column->addWidget(button);
        m_panel->setButtons(button, nullptr);
        return button;
    }

    FormPanel *panel() const { return m_panel; }

private:
    FormPanel *m_panel;
    QGridLayout *m_grid;
};

} // namespace

MySceneState *MyInfoScene::createState() const
{
    return new MyInfoSceneState;
}

// The signals are connected before any field exists. A focus request checks for null, but clearing
// the passwords relies on the body having been built.
MyInfoSceneState::MyInfoSceneState()
{
    connect(&m_controller, &MyInfoController::focusRequested, this, [this](MyInfoField which) {
        if (QLineEdit *line = field(which))
            line->setFocus(Qt::OtherFocusReason);
    });
    connect(&m_controller, &MyInfoController::passwordsCleared, this, [this] {
        m_pwd->clear();
        m_pwdConfirm->clear();
    });
}

QLineEdit *MyInfoSceneState::field(MyInfoField which) const
{
    switch (which) {
    case MyInfoField::name: return m_name;
    case MyInfoField::telno: return m_phone;
    case MyInfoField::pwd: return m_pwd;
    case MyInfoField::pwdConfirm: return m_pwdConfirm;
    }
    // Reached only by a value outside the enumerators above; callers test for null anyway, as a
    // field is also null before the body is built.
    return nullptr;
}

void MyInfoSceneState::build()
{
    MySceneState::build();
    // m_name is used untested, so the base build has to have created the body first.
    m_name->setFocus(Qt::OtherFocusReason);
}

QWidget *MyInfoSceneState::buildBody()
{
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("myInfoScroll"));
    scroll->setWidgetResizable(true);
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("myInfoBody"));
    auto *column = new QVBoxLayout(body);
    column->addWidget(buildInfoPanel(body), 0, Qt::AlignHCenter);
    column->addWidget(buildPasswordPanel(body), 0, Qt::AlignHCenter);
    column->addStretch(1);
    // The body was made without a parent; the scroll area takes ownership of it here.
    scroll->setWidget(body);
    return scroll;
}

FormPanel *MyInfoSceneState::buildInfoPanel(QWidget *parent)
{
    // A copy of the values at build time. The fields aren't refreshed from it later, so the user's
    // edits stay.
    const MyInfoShown me = m_controller.shown();
    MyInfoPanel info(parent);
    m_loginId = new QLineEdit(me.loginId);
    m_loginId->setReadOnly(true);
    m_loginId->setFocusPolicy(Qt::NoFocus);
    m_loginId->setProperty("readOnlyFace", true);
    info.addRow(QStringLiteral("로그인ID"), m_loginId);
    m_name = new QLineEdit(me.name);
    m_name->setPlaceholderText(QStringLiteral("이름 입력"));
    info.addRow(QStringLiteral("이름"), m_name);
    m_phone = new PhoneField;
    m_phone->setPlaceholderText(QStringLiteral("휴대폰 전화번호"));
    m_phone->setDigits(me.telno);
    info.addRow(QStringLiteral("전화번호"), m_phone);
    m_infoButton = info.finish(QStringLiteral("내정보 변경"));
    // The fields are read when the form is confirmed, not now. The phone is passed as digits,
    // matching the setDigits above.
    info.panel()->onConfirm({this, [this] { m_controller.onMyInfoChangeSelect(m_name->text(), m_phone->digits()); }});
    return info.panel();
}

FormPanel *MyInfoSceneState::buildPasswordPanel(QWidget *parent)
{
    MyInfoPanel password(parent);
    m_pwd = newPasswordLine(QStringLiteral("비밀번호 입력"));
    password.addRow(QStringLiteral("비밀번호"), m_pwd);
    m_pwdConfirm = newPasswordLine(QStringLiteral("비밀번호 재입력"));
    password.addRow(QStringLiteral("비밀번호 확인"), m_pwdConfirm);
    m_passwordButton = password.finish(QStringLiteral("비밀번호 변경"));
    // Both entries go to the controller as typed; they aren't compared here.
    password.panel()->onConfirm(
        {this, [this] { m_controller.onPasswordChangeSelect(m_pwd->text(), m_pwdConfirm->text()); }});
    return password.panel();
}

} // namespace tavlin
