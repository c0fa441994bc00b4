/*
 * Shows and edits the settings of a branch's customer app: phone numbers, two display orders,
 * design and icon. The controller's form is the one copy of the values; widgets pass user input to
 * the controller and are filled again from the form. Its loaded signal runs showForm, which
 * refreshes everything including the phone fields, while changed runs redraw, which leaves those
 * fields alone. The controller starts before the widgets are built, so both functions have to cope
 * with their absence.
 */
#include "scenes/app_service/scene_man_app_service.h"

#include "app/kit/branch_picker_widget.h"
#include "app/kit/chip_row.h"
#include "app/colors.h"
#include "app/kit/form_panel.h"
#include "app/kit/fields/phone_field.h"
#include "app/kit/radio_group.h"
#include "core/screen_base/signed_in.h"
#include "records/call/dr_call.h"
#include "records/payment/payment.h"
#include "records/people/staff.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

// The preview images live in a static library; their resource has to be pulled in by hand.
static void initSceneImages()
{
    // Q_INIT_RESOURCE declares an external function and does not work inside a namespace, which is
    // why this helper stands outside tavlin.
    Q_INIT_RESOURCE(scene_images);
}

namespace tavlin {

namespace {

constexpr int kPreviewHeight = 100;
const QString kOrderHint = QStringLiteral("하단의 2줄 부분을 클릭하여 좌우로 이동하면 순서를 변경할 수 있습니다");
const QString kOrderKeysHint = QStringLiteral("키보드: ←/→ 로 고르고 Ctrl+←/→ 로 이동");

QLabel *sectionTitle(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("manAppServiceSection"));
    return label;
}

// A preview 100 high; the first icon carries its caption on a translucent band.
QPixmap preview(const QString &path, const QString &caption)
{
    // The width follows the aspect ratio: a 200 by 400 picture becomes 50 by 100. A picture that
    // fails to load stays null and is returned below before a painter is opened on it.
    QPixmap image = QPixmap(path).scaledToHeight(kPreviewHeight, Qt::SmoothTransformation);
    if (caption.isEmpty() || image.isNull())
        return image;
    QPainter p(&image);
    // The band is centred two thirds of the way down: at height 100, 100 * 2 / 3 is 66, so it
    // starts at 54 and is 24 high. The multiplication has to come first, since 2 / 3 alone is 0 in
    // integers.
    const QRect band(0, image.height() * 2 / 3 - 12, image.width(), 24);
    p.fillRect(band, noticeFaceColor);
    p.setPen(lightTextColor);
    p.drawText(band, Qt::AlignCenter, caption);
    return image;
}

// The table size is a template parameter so that label tables of different lengths can be used.
// Labels keep the order of the entries, so a chip's position is also its code's position in the
// order.
template <std::size_t N>
QStringList chipLabels(const ChipOrder &order, const std::array<std::string_view, N> &table)
{
    QStringList labels;
    for (const int code : order.entries())
        labels << chipLabel(table, code);
    return labels;
}

void showOrder(ChipRow *row, QLabel *note, const ChipOrder &order, QStringList labels)
{
    // Either the chips or the note is visible, never both. A read-only order hides the chips, so
    // it cannot be rearranged, and the note is shown instead.
    row->setVisible(!order.isReadOnly());
    row->setChips(labels);
    note->setVisible(order.isReadOnly());
    note->setText(order.isReadOnly() ? chipOrderReadOnlyNote(order) : QString());
}

} // namespace

MySceneState *ManAppServiceScene::createState() const
{
    return new ManAppServiceSceneState;
}

void ManAppServiceSceneState::onInitState()
{
    initSceneImages();
    // The signals are connected before start(), so one sent while it runs is not missed.
    connect(&m_controller, &ManAppServiceController::changed, this, &ManAppServiceSceneState::redraw);
    connect(&m_controller, &ManAppServiceController::loaded, this, &ManAppServiceSceneState::showForm);
    connect(&m_controller, &ManAppServiceController::focusRequested, this, [this](AppPhone phone) {
        // The phone's enum value is its index in m_phones. The slot is empty while no field has
        // been built for that phone.
        if (PhoneField *field = m_phones[std::size_t(phone)])
            field->setFocus(Qt::OtherFocusReason);
    });
    m_controller.start(host().signedInState().branches());
}

void ManAppServiceSceneState::build()
{
    // The base class has to build first, because m_panel is set in buildBody and is used right
    // after.
    MySceneState::build();
    // The panel opened its first field while the body was not yet in the window.
    m_panel->open();
}

QWidget *ManAppServiceSceneState::buildBody()
{
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("manAppServiceBody"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);

    // The panel has no parent yet; scroll->setWidget below makes the scroll area its owner.
    m_panel = new FormPanel;
    m_panel->setObjectName(QStringLiteral("manAppServicePanel"));
    auto *column = new QVBoxLayout(m_panel);
    column->setContentsMargins(16, 12, 16, 16);
    column->setSpacing(8);

    auto *top = new QHBoxLayout;
    top->addWidget(new BranchPickerWidget(m_controller.picker(), m_panel), 1);
    auto *save = new QPushButton(QStringLiteral("저장"), m_panel);
    save->setObjectName(QStringLiteral("manAppServiceSave"));
    top->addWidget(save);
    column->addLayout(top);

    column->addWidget(buildPhones(m_panel));
    // The row and note members are passed by reference and filled in by buildOrder, so this has to
    // run before they are registered and connected below.
    column->addWidget(buildOrder(m_panel, QStringLiteral("고객앱 홈화면 표시 순서"), m_callTypes,
                                 m_callTypesNote));
    column->addWidget(buildOrder(m_panel, QStringLiteral("고객앱 결제방법 표시 순서"), m_payTypes,
                                 m_payTypesNote));
    column->addWidget(buildChoices(m_panel, QStringLiteral("고객앱 디자인"),
                                   QStringLiteral(":/images/app_skin_%1.png"), QString(), m_skins));
    column->addWidget(buildChoices(m_panel, QStringLiteral("고객앱 아이콘"),
                                   QStringLiteral(":/images/app_icon_%1.png"),
                                   QStringLiteral("기본/개별"), m_icons));
    column->addStretch(1);

    // Registration follows the screen from top to bottom: the phones first, then the two chip
    // rows.
    for (const AppPhone phone : kAppPhonesOnScreen)
        m_panel->addField(m_phones[std::size_t(phone)]);
    m_panel->addField(m_callTypes);
    m_panel->addField(m_payTypes);
    m_panel->setButtons(save, nullptr);
    m_panel->onConfirm({this, [this] { m_controller.onSaveSelected(); }});

    connect(m_callTypes, &ChipRow::moveRequested, &m_controller, &ManAppServiceController::_updateCallType);
    connect(m_payTypes, &ChipRow::moveRequested, &m_controller, &ManAppServiceController::_updatePayType);
    // toggled also fires when code sets the box, so redraw has to block it. idClicked below fires
    // on user clicks only, so showing a stored choice is not reported back as a new one.
    connect(m_showEmpty, &QCheckBox::toggled, &m_controller, &ManAppServiceController::setShowEmptyTelItem);
    connect(m_skins, &QButtonGroup::idClicked, &m_controller, &ManAppServiceController::setAppSkinType);
    connect(m_icons, &QButtonGroup::idClicked, &m_controller, &ManAppServiceController::setAppIconType);

    scroll->setWidget(m_panel);
    // The loaded signal may have come before the widgets existed, so the current form is shown
    // once here without waiting for another.
    showForm();
    m_panel->open();
    return scroll;
}

QWidget *ManAppServiceSceneState::buildPhones(QWidget *parent)
{
    auto *section = new QWidget(parent);
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 8, 0, 0);
    column->addWidget(sectionTitle(QStringLiteral("전화번호"), section));
    m_showEmpty = new QCheckBox(QStringLiteral("전화번호를 설정하지 않은 것도 고객앱 홈화면에 표시"), section);
    m_showEmpty->setObjectName(QStringLiteral("manAppServiceShowEmpty"));
    column->addWidget(m_showEmpty);

    auto *box = new QFrame(section);
    box->setObjectName(QStringLiteral("manAppServicePhones"));
    auto *grid = new QGridLayout(box);
    grid->setHorizontalSpacing(8);
    for (std::size_t i = 0; i < kAppPhonesOnScreen.size(); ++i) {
        const AppPhone phone = kAppPhonesOnScreen[i];
        // 대리운전, 탁송, 퀵서비스 and 꽃배달 on the first line, 카케어 on the second.
        const int row = i < 4 ? 0 : 1;
        // Each phone takes two columns, label then field: index 2 gets columns 4 and 5 of the
        // first line, index 4 gets columns 0 and 1 of the second. Any later index would land on
        // the same cells as index 4.
        const int col = i < 4 ? int(i) * 2 : 0;
        auto *label = new QLabel(appPhoneLabel(phone), box);
        label->setObjectName(QStringLiteral("manAppServiceLabel"));
        auto *field = new PhoneField(box);
        field->setObjectName(QStringLiteral("manAppServicePhone"));
        field->setPlaceholderText(QStringLiteral("전화번호"));
        field->setAlignment(Qt::AlignCenter);
        field->setMinimumWidth(130);
        // textChanged also fires on setText, so a number filled in by showForm passes through
        // setPhone just like a typed one. phone is captured by value because the loop variable is
        // gone by the time the signal arrives.
        connect(field, &QLineEdit::textChanged, &m_controller,
                [this, phone](const QString &text) { m_controller.setPhone(phone, text); });
        m_phones[std::size_t(phone)] = field;
        grid->addWidget(label, row, col, Qt::AlignRight);
        grid->addWidget(field, row, col + 1);
    }
    // Only the field columns 1, 3, 5 and 7 share the spare width; the label columns stay as wide
    // as their text needs.
    for (int col = 1; col < 8; col += 2)
        grid->setColumnStretch(col, 1);
    column->addWidget(box);
    return section;
}

QWidget *ManAppServiceSceneState::buildOrder(QWidget *parent, const QString &title,
                                             QPointer<ChipRow> &row, QPointer<QLabel> &note)
{
    auto *section = new QWidget(parent);
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 8, 0, 0);
    column->addWidget(sectionTitle(title, section));
    auto *hint = new QLabel(kOrderHint + QStringLiteral(" (") + kOrderKeysHint + QLatin1Char(')'), section);
    hint->setObjectName(QStringLiteral("manAppServiceHint"));
    hint->setWordWrap(true);
    column->addWidget(hint);
    // row and note refer to the caller's members, so these assignments are what give the rest of
    // the class its widgets.
    row = new ChipRow(section);
    row->setObjectName(QStringLiteral("manAppServiceChips"));
    column->addWidget(row, 0, Qt::AlignLeft);
    note = new QLabel(section);
    note->setObjectName(QStringLiteral("manAppServiceNote"));
    note->setWordWrap(true);
    // Hidden until showOrder meets a read-only order.
    note->hide();
    column->addWidget(note);
    return section;
}

QWidget *ManAppServiceSceneState::buildChoices(QWidget *parent, const QString &title,
                                               const QString &image, const QString &firstCaption,
                                               QPointer<RadioGroup> &group)
{
    auto *section = new QWidget(parent);
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 8, 0, 0);
    column->addWidget(sectionTitle(title, section));
    auto *row = new QHBoxLayout;
    row->setSpacing(24);
    group = new RadioGroup(section);
    // The value is both the number in the image name and the button's id in the group: 1 loads the
    // picture ending in "_1.png" and reports 1 when clicked. Only value 0 can carry a caption, and
    // the design choices pass an empty one.
    for (int value = 0; value < 3; ++value) {
        auto *choice = new QRadioButton(section);
        choice->setObjectName(QStringLiteral("manAppServiceChoice"));
        const QPixmap picture = preview(image.arg(value), value == 0 ? firstCaption : QString());
        choice->setIcon(picture);
        // The icon size is set to the picture's own size, as the style's small default would
        // shrink the preview.
        choice->setIconSize(picture.size());
        group->add(choice, value);
        row->addWidget(choice);
    }
    row->addStretch(1);
    column->addLayout(row);
    return section;
}

void ManAppServiceSceneState::showForm()
{
    const AppServiceForm &form = m_controller.form();
    for (const AppPhone phone : kAppPhonesByKey) {
        PhoneField *field = m_phones[std::size_t(phone)];
        // setText moves the cursor to the end, so a field that already shows the right text is
        // left alone. The null test covers phones without a field and calls made before the fields
        // are built.
        if (field && field->text() != form.phone(phone))
            field->setText(form.phone(phone));
    }
    redraw();
}

void ManAppServiceSceneState::redraw()
{
    // The controller can signal before buildBody has run; with no panel there is nothing to
    // update, and buildBody calls showForm itself.
    if (!m_panel)
        return;
    const AppServiceForm &form = m_controller.form();
    {
        // Without the blocker, setChecked would send the form's own value back to the controller
        // as if the user had changed it. The braces lift the block straight afterwards.
        const QSignalBlocker quiet(m_showEmpty);
        m_showEmpty->setChecked(form.showEmptyTelItem);
    }
    // Labels are worked out anew from the form on each call, so a moved chip appears in its new
    // place only after the controller has changed the order.
    showOrder(m_callTypes, m_callTypesNote, form.callTypes, chipLabels(form.callTypes, DrCall::callTypeString));
    showOrder(m_payTypes, m_payTypesNote, form.payTypes, chipLabels(form.payTypes, Payment::payTypeString));
    m_skins->showChecked(form.appSkinType);
    m_icons->showChecked(form.appIconType);
}

} // namespace tavlin
