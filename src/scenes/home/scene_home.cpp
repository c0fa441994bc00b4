/*
 * Draws the home screen and forwards its input to a HomeController that lives from onInitState to
 * onDispose. The controller answers with signals that redraw the widgets, fill the fields, move
 * the focus or set the window title. It is created before the body but started by a zero-delay
 * timer, so that its first signals find the fields in place. Handlers that use the controller test
 * it first, since widgets can outlive it.
 */
#include "scenes/home/scene_home.h"

#include "app/app_style.h"
#include "core/home/data_home.h"
#include "core/screen_base/signed_in.h"
#include "core/home/self_update.h"

#include <QCheckBox>
#include <utility>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace tavlin {

namespace {

// A function-local static gives the setter and onInitState the same object and is created on first
// use. While it is empty, the standard services are used unchanged.
std::function<void(HomeServices &)> &servicesForTesting()
{
    static std::function<void(HomeServices &)> adjust;
    return adjust;
}

} // namespace

MySceneState *HomeScene::createState() const
{
    return new HomeSceneState;
}

// The function stays set for home screens started later, until another call replaces it; passing
// an empty one turns it off. A screen already past onInitState isn't affected.
void HomeSceneState::setServicesForTesting(std::function<void(HomeServices &)> adjust)
{
    servicesForTesting() = std::move(adjust);
}

void HomeSceneState::onInitState()
{
    HomeServices services = HomeServices::standard(DataHome::transport(), DataHome::config());
    // The adjustment has to come before the move below: it edits services in place, and afterwards
    // they belong to the controller.
    if (servicesForTesting())
        servicesForTesting()(services);
    m_controller = new HomeController(std::move(services), host(), this);
    connect(m_controller, &HomeController::changed, this, &HomeSceneState::redraw);
    connect(m_controller, &HomeController::prefilled, this, &HomeSceneState::fillFields);
    connect(m_controller, &HomeController::focusRequested, this, [this](HomeController::Field f) {
        QLineEdit *field = f == HomeController::Field::LoginId ? m_idField : m_pwdField;
        // Null as long as the body isn't built; the request is then dropped.
        if (field)
            field->setFocus();
    });
    connect(m_controller, &HomeController::signedIn, this, [this](const QString &title) {
        window()->setWindowTitle(title);
        refreshMenu();
    });
    // The sender isn't this screen's controller, so the signal can still come after onDispose;
    // redraw then finds m_controller null and returns.
    connect(&DataHome::events(), &DataHomeEvents::signedInStaffChanged, this, &HomeSceneState::redraw);
    // The fields exist once the body is built, right after this hook.
    host().timers().start(QStringLiteral("homeFields"), 0, [controller = QPointer(m_controller)] {
        // The QPointer turns null if the screen is disposed before the timer fires, and then
        // nothing is started.
        if (controller)
            controller->start();
    });
}

void HomeSceneState::onDispose()
{
    // Nothing of an ended home screen may still ask, alert or start an installer.
    delete m_controller;
    // A plain pointer isn't cleared by the delete. The button handlers, fillFields and redraw all
    // test it, and would otherwise call into the deleted controller.
    m_controller = nullptr;
}

bool HomeSceneState::ownHookLineFirst(Hook hook) const
{
    // The home screen prints its own line first on hiding as well.
    return hook == Hook::hidden || MySceneState::ownHookLineFirst(hook);
}

QWidget *HomeSceneState::buildBody()
{
    auto *body = new QFrame(this);
    body->setObjectName(QStringLiteral("homeBody"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(20, 20, 20, 12);
    column->setSpacing(16);
    auto *title = new QLabel(QStringLiteral("타블린"), body);
    title->setObjectName(QStringLiteral("homeTitle"));
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    column->addWidget(buildSignInBox(body), 0, Qt::AlignHCenter);
    column->addWidget(buildLowerPanel(body), 1);
    // The version line and the two update buttons are built without text, and the sign-in box
    // without a decision on its visibility; this first redraw supplies them.
    redraw();
    return body;
}

QWidget *HomeSceneState::buildSignInBox(QWidget *parent)
{
    auto *box = new QFrame(parent);
    // redraw takes this pointer as the sign that the body exists and then uses the lower panel's
    // widgets untested. No redraw may therefore run between buildSignInBox and the end of
    // buildLowerPanel.
    m_signInBox = box;
    box->setObjectName(QStringLiteral("homeSignInBox"));
    box->setMinimumWidth(440);

    auto *title = new QLabel(QStringLiteral("로그인"), box);
    title->setObjectName(QStringLiteral("homeSignInTitle"));

    m_idField = new QLineEdit(box);
    m_idField->setObjectName(QStringLiteral("loginIdField"));
    m_idField->setPlaceholderText(QStringLiteral("로그인 ID 입력"));
    m_saveIdBox = new QCheckBox(QStringLiteral("ID 저장"), box);
    m_saveIdBox->setObjectName(QStringLiteral("saveLoginIdBox"));

    m_pwdField = new QLineEdit(box);
    m_pwdField->setObjectName(QStringLiteral("homePasswordField"));
    m_pwdField->setPlaceholderText(QStringLiteral("비밀번호 입력"));
    m_pwdField->setEchoMode(QLineEdit::Password);
    m_pwdField->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    m_savePwdBox = new QCheckBox(QStringLiteral("비밀번호 저장"), box);
    m_savePwdBox->setObjectName(QStringLiteral("savePasswordBox"));

    m_loginButton = new QPushButton(QStringLiteral("로그인"), box);
    m_loginButton->setObjectName(QStringLiteral("homeLoginButton"));
    m_loginButton->setMinimumHeight(36);

    for (QLineEdit *field : {m_idField.data(), m_pwdField.data()})
        field->setMinimumSize(260, 32);

    // Fields in one column so they line up whatever the width of their box's label.
    auto *grid = new QGridLayout(box);
    grid->setContentsMargins(24, 18, 24, 20);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(10);
    grid->addWidget(title, 0, 0, 1, 2);
    grid->addWidget(m_idField, 1, 0);
    grid->addWidget(m_saveIdBox, 1, 1);
    grid->addWidget(m_pwdField, 2, 0);
    grid->addWidget(m_savePwdBox, 2, 1);
    grid->addWidget(m_loginButton, 3, 0, 1, 2);
    grid->setColumnStretch(0, 1);

    // toggled also fires when fillFields changes the box by code. The controller then gets back
    // the value it has just supplied, for example true for true.
    connect(m_saveIdBox, &QCheckBox::toggled, this, [this](bool on) {
        if (m_controller)
            m_controller->setSaveLoginId(on);
    });
    connect(m_savePwdBox, &QCheckBox::toggled, this, [this](bool on) {
        if (m_controller)
            m_controller->setSavePassword(on);
    });
    // Enter moves on when the id has more than blanks; with three spaces, trimmed gives an empty
    // text and the focus stays.
    connect(m_idField, &QLineEdit::returnPressed, this, [this] {
        if (!m_idField->text().trimmed().isEmpty())
            m_pwdField->setFocus();
    });
    // Blank input keeps the focus here, anything else signs in. The trimming serves this test
    // alone: onLoginSelect passes both texts on as typed, and a click on the button goes there
    // without either check.
    connect(m_pwdField, &QLineEdit::returnPressed, this, [this] {
        if (m_pwdField->text().trimmed().isEmpty())
            m_pwdField->setFocus();
        else
            onLoginSelect();
    });
    connect(m_loginButton, &QPushButton::clicked, this, &HomeSceneState::onLoginSelect);
    // Tab walks the road first (id, password, 로그인), then the two boxes.
    QWidget::setTabOrder(m_idField, m_pwdField);
    QWidget::setTabOrder(m_pwdField, m_loginButton);
    QWidget::setTabOrder(m_loginButton, m_saveIdBox);
    QWidget::setTabOrder(m_saveIdBox, m_savePwdBox);
    return box;
}

QWidget *HomeSceneState::buildLowerPanel(QWidget *parent)
{
    auto *panel = new QFrame(parent);
    panel->setObjectName(QStringLiteral("homeLowerPanel"));

    m_suggestionButton = new QPushButton(QStringLiteral("오류/불편/제안 등록하기"), panel);
    m_suggestionButton->setObjectName(QStringLiteral("suggestionButton"));
    auto *thanks = new QLabel(QStringLiteral(" 최선을 다해 처리하겠습니다. 감사합니다."), panel);
    thanks->setObjectName(QStringLiteral("homeSuggestionThanks"));
    auto *suggestionRow = new QHBoxLayout;
    suggestionRow->addWidget(m_suggestionButton);
    suggestionRow->addWidget(thanks, 1);

    auto *divider = new QFrame(panel);
    divider->setFrameShape(QFrame::HLine);
    divider->setObjectName(QStringLiteral("homeDivider"));

    m_versionLine = new QLabel(panel);
    m_versionLine->setObjectName(QStringLiteral("homeVersionLine"));
    m_downloadButton = new QPushButton(panel);
    m_downloadButton->setObjectName(QStringLiteral("downloadButton"));
    m_installButton = new QPushButton(panel);
    m_installButton->setObjectName(QStringLiteral("installButton"));
    auto *versionRow = new QHBoxLayout;
    versionRow->setSpacing(12);
    versionRow->addWidget(m_versionLine);
    versionRow->addWidget(m_downloadButton);
    versionRow->addWidget(m_installButton);
    versionRow->addStretch(1);

    m_notice = new QPlainTextEdit(panel);
    m_notice->setObjectName(QStringLiteral("noticeText"));
    m_notice->setReadOnly(true);
    m_notice->setFrameShape(QFrame::NoFrame);

    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(10);
    column->addLayout(suggestionRow);
    column->addWidget(divider);
    column->addLayout(versionRow);
    column->addWidget(m_notice, 1);

    connect(m_suggestionButton, &QPushButton::clicked, this,
            [this] { replaceAll(SceneId::suggestion); });
    connect(m_downloadButton, &QPushButton::clicked, this, [this] {
        // The result is ignored here, because redraw learns of a finished download from
        // setupFilePath.
        if (m_controller)
            m_controller->downloadSetupFile([](bool) {});
    });
    connect(m_installButton, &QPushButton::clicked, this, [this] {
        if (m_controller)
            m_controller->launchSetupFile();
    });
    return panel;
}

// With passwordOnly false both fields are overwritten. With true the id is left alone and the
// password is filled in only if its field is still empty, so text the user has begun to type isn't
// lost. The two boxes are set in either case.
void HomeSceneState::fillFields(bool passwordOnly)
{
    if (!m_idField || !m_controller)
        return;
    if (!passwordOnly) {
        m_idField->setText(m_controller->loginId());
        m_pwdField->setText(m_controller->password());
    } else if (m_pwdField->text().isEmpty()) {
        m_pwdField->setText(m_controller->password());
    }
    m_saveIdBox->setChecked(m_controller->saveLoginId());
    m_savePwdBox->setChecked(m_controller->savePassword());
}

void HomeSceneState::onLoginSelect()
{
    if (m_controller)
        m_controller->onLoginSelect(m_idField->text(), m_pwdField->text());
}

// The focus moves on a change of visibility, not on each call. Hidden to shown puts it in the id
// field; shown to shown leaves it alone, so typing isn't disturbed; shown to hidden moves it to
// the suggestion button, provided it was inside the box.
void HomeSceneState::redraw()
{
    if (!m_signInBox || !m_controller)
        return;
    const bool shown = m_controller->signInBoxShown();
    // Read before setVisible, because hiding the box makes Qt take the focus away from its fields
    // and the answer would be lost.
    const bool keyboardInBox = m_signInBox->isAncestorOf(window()->focusWidget());
    // Done ahead of the focus code below, since a disabled button can't take the focus.
    m_suggestionButton->setEnabled(host().signedInState().isSignedIn);
    m_signInBox->setVisible(shown);
    // The box appears with the id field ready for typing, and goes leaving the keyboard on
    // the screen's first button (not wherever Qt's focus chain and the wait dialog leave it).
    if (shown && !std::exchange(m_signInBoxWasShown, true))
        m_idField->setFocus(Qt::OtherFocusReason);
    else if (!shown && std::exchange(m_signInBoxWasShown, false) && keyboardInBox)
        m_suggestionButton->setFocus(Qt::OtherFocusReason);
    m_signInBoxWasShown = shown;
    // The versions are compared for being different, not for which is higher: local 12 with server
    // 11 marks the line outdated just as 11 with 12 does.
    const int verLocal = m_controller->verLocal();
    const int verServer = m_controller->verServer();
    m_versionLine->setText(versionLineText(verLocal, verServer));
    // Red while another build should be installed.
    setStyleProperty(m_versionLine, "outdated", verLocal != verServer);
    // The path decides between the two buttons. While it is empty, download is enabled and install
    // hidden; once it is set, download is disabled and install appears.
    const bool downloaded = !m_controller->setupFilePath().isEmpty();
    m_downloadButton->setText(QStringLiteral("버전 %1 다운로드").arg(verServer));
    m_downloadButton->setEnabled(!downloaded);
    m_installButton->setText(QStringLiteral("버전 %1 설치").arg(verServer));
    m_installButton->setVisible(downloaded);
    // setPlainText resets the scroll position and the selection, so an unchanged notice is left
    // alone while the user reads it.
    if (m_notice->toPlainText() != m_controller->noticeText())
        m_notice->setPlainText(m_controller->noticeText());
}

} // namespace tavlin
