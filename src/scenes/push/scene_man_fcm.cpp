/*
 * Lets staff pick a branch, type a title and a content, and send them as one push message.
 * onInitState hands the signed-in branches to the controller and buildBody then asks the
 * controller's picker for its items, so the controller has to be started before the body is built.
 * Confirming the panel passes the typed texts to the controller, which can call the keyboard back
 * to a field through focusRequested. With no branch to pick, the form is not built and both field
 * pointers stay null.
 */
#include "scenes/push/scene_man_fcm.h"

#include "app/kit/branch_picker_widget.h"
#include "app/kit/form_panel.h"
#include "app/kit/fields/limited_text_edit.h"
#include "core/screen_base/signed_in.h"
#include "records/people/staff.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavlin {

namespace {

constexpr int kTitleMaxLength = 500;
constexpr int kContentMaxLength = 1000;

} // namespace

MySceneState *ManFcmScene::createState() const
{
    return new ManFcmSceneState;
}

void ManFcmSceneState::onInitState()
{
    // Connected before start, so that a request made while starting is not lost. The fields may
    // not exist at that point, or at all when only the notice is shown; the guarded pointer is
    // then null and the request is dropped.
    connect(&m_controller, &ManFcmController::focusRequested, this, [this](ManFcmController::Field field) {
        QWidget *target = field == ManFcmController::Field::title ? static_cast<QWidget *>(m_title)
                                                                   : static_cast<QWidget *>(m_content);
        if (target)
            target->setFocus(Qt::OtherFocusReason);
    });
    m_controller.start(host().signedInState().branches());
}

QWidget *ManFcmSceneState::buildBody()
{
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("manFcmBody"));
    body->setAttribute(Qt::WA_StyledBackground);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(16, 12, 16, 16);

    auto *picker = new BranchPickerWidget(m_controller.picker(), body);
    picker->field()->setPlaceholderText(QStringLiteral("지사 선택"));
    picker->search()->setPlaceholderText(QStringLiteral("지사 검색"));
    column->addWidget(picker);

    // Without a branch the body ends here with the picker and a notice. Code after this return may
    // rely on m_title and m_content being set; code outside this method may not.
    if (m_controller.picker().items().empty()) {
        auto *none = new QLabel(noCallBranchText(), body);
        none->setObjectName(QStringLiteral("manFcmNone"));
        column->addWidget(none);
        column->addStretch(1);
        return body;
    }

    auto *panel = new FormPanel(body);
    panel->setObjectName(QStringLiteral("manFcmPanel"));
    auto *grid = new QGridLayout(panel);
    grid->setContentsMargins(16, 12, 16, 12);
    auto *titleLabel = new QLabel(QStringLiteral("제목"), panel);
    titleLabel->setObjectName(QStringLiteral("manFcmLabel"));
    m_title = new QLineEdit(panel);
    m_title->setObjectName(QStringLiteral("manFcmTitle"));
    m_title->setPlaceholderText(QStringLiteral("제목 입력"));
    m_title->setMaxLength(kTitleMaxLength);
    auto *contentLabel = new QLabel(QStringLiteral("내용"), panel);
    contentLabel->setObjectName(QStringLiteral("manFcmLabel"));
    m_content = new LimitedTextEdit(kContentMaxLength, 3, 5, panel);
    m_content->setObjectName(QStringLiteral("manFcmContent"));
    m_content->setPlaceholderText(QStringLiteral("내용 입력"));
    // Captions take column 0 and fields column 1, each character counter sits in the row below its
    // field, and only column 1 stretches with the window.
    grid->addWidget(titleLabel, 0, 0, Qt::AlignTop);
    grid->addWidget(m_title, 0, 1);
    grid->addWidget(makeCharCounter(m_title, panel), 1, 1);
    grid->addWidget(contentLabel, 2, 0, Qt::AlignTop);
    grid->addWidget(m_content, 2, 1);
    grid->addWidget(makeCharCounter(m_content, panel), 3, 1);
    auto *divider = new QFrame(panel);
    divider->setObjectName(QStringLiteral("manFcmDivider"));
    divider->setFrameShape(QFrame::HLine);
    grid->addWidget(divider, 4, 0, 1, 2);
    auto *send = new QPushButton(QStringLiteral("모든 고객에게 보내기"), panel);
    send->setObjectName(QStringLiteral("manFcmSend"));
    grid->addWidget(send, 5, 1, Qt::AlignRight);
    grid->setColumnStretch(1, 1);

    panel->addField(m_title);
    panel->addField(m_content);
    // There is no cancel button, hence the null second argument.
    panel->setButtons(send, nullptr);
    // The texts are read when the panel confirms, not when the body is built, so the controller
    // gets what is in the fields at that moment.
    panel->onConfirm({this, [this] {
                          m_controller.onSendMessageSelect(m_title->text(), m_content->toPlainText());
                      }});

    column->addWidget(panel);
    column->addStretch(1);
    panel->open();
    return body;
}

} // namespace tavlin
