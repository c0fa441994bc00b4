/*
 * Builds the branch settings screen and keeps its widgets in step with a ManBranchConfController,
 * which holds the settings. A field or radio handler passes the new value to the controller, and
 * the widgets are drawn again from it when it signals changed, formsFilled or focusRequested.
 * onInitState has to make the controller before buildBody, which hands the controller's pickers to
 * the widgets and fills and redraws them once the panels exist. The handlers and the filling code
 * share m_filling, so that values written by the program are not taken for input.
 */
#include "scenes/branch_conf/scene_man_branch_conf.h"

#include "app/kit/branch_picker_widget.h"
#include "app/colors.h"
#include "app/kit/fields/number_field.h"
#include "app/kit/radio_group.h"
#include "core/screen_base/signed_in.h"
#include "records/people/staff.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace tavlin {

MySceneState *ManBranchConfScene::createState() const
{
    return new ManBranchConfSceneState;
}

void ManBranchConfSceneState::onInitState()
{
    const SignedIn &signedIn = host().signedInState();
    BranchList branches = signedIn.branches();
    // Read before the list is moved into the controller below, since front() must not be asked of
    // a moved-from list. Without a root branch the first branch's grade counts, and an empty list
    // gives 0.
    const int rootGrade = signedIn.rootBranch ? signedIn.rootBranch->grade
                                              : (branches.empty() ? 0 : branches.front()->grade);
    m_controller = new ManBranchConfController(host(), std::move(branches), rootGrade, this);
    connect(m_controller, &ManBranchConfController::changed, this, &ManBranchConfSceneState::redraw);
    connect(m_controller, &ManBranchConfController::formsFilled, this, &ManBranchConfSceneState::fillForms);
    connect(m_controller, &ManBranchConfController::focusRequested, this, &ManBranchConfSceneState::focusField);
    // Started after the three connects, so that whatever the load signals already reaches redraw,
    // fillForms and focusField.
    host().timers().start(QStringLiteral("loadConfData"), 100, [this] { m_controller->loadConfData(); });
}

void ManBranchConfSceneState::build()
{
    // Has to come first: m_target is set in buildTargetRow, which runs as part of buildBody.
    MySceneState::build();
    // The keyboard starts in the target search (Enter there picks the first match), once the
    // body is in the window: a focus given before is lost when the scroll area takes it.
    m_target->startField()->setFocus(Qt::OtherFocusReason);
}

QWidget *ManBranchConfSceneState::buildBody()
{
    // buildButtonRow appends to this list, so a second build would otherwise keep the rows of the
    // first. The other widget members are simply assigned anew.
    m_buttonRows.clear();
    auto *scroll = new QScrollArea(this);
    m_scroll = scroll;
    scroll->setObjectName(QStringLiteral("manBranchConfScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *body = new QWidget(scroll);
    body->setObjectName(QStringLiteral("manBranchConfBody"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(16, 12, 16, 16);
    column->setSpacing(10);

    auto *banner = new QLabel(QStringLiteral("요금, 마일리지, 초대 및 환영 메시지를 설정합니다."), body);
    banner->setObjectName(QStringLiteral("manBranchConfBanner"));
    banner->setAlignment(Qt::AlignCenter);
    column->addWidget(banner);
    column->addWidget(buildTargetRow(body));

    // The function limits are not one of the ConfKind sections: they have their own toggle and
    // shown state in the controller, and fillForms has no case for them.
    m_function = addSection(
        column, QStringLiteral("기능제한 설정"), [this](QWidget *frame) { return buildFunctionPanel(frame); },
        [this] { m_controller->toggleFunctionConf(); });
    m_mileage.section = addSection(
        column, QStringLiteral("마일리지 설정"), [this](QWidget *frame) { return buildMileagePanel(frame); },
        [this] { m_controller->toggleExpanded(ConfKind::mileage); });
    m_message = addSection(
        column, QStringLiteral("메시지 설정"), [this](QWidget *frame) { return buildMessagePanel(frame); },
        [this] { m_controller->toggleExpanded(ConfKind::message); });
    const auto callTypeLabel = [](int i) {
        // Indexed by call type. kCallTypeLabels, used for the mileage rows, holds the same names
        // in the same order, so a change here belongs there too.
        static const std::array<QString, kCallTypeCount> labels{
            QStringLiteral("대리운전"), QStringLiteral("탁송"), QStringLiteral("퀵서비스"), QStringLiteral("꽃배달")};
        return labels[size_t(i)];
    };
    // Both lambdas take i by value. The panel is built at once, but the toggle runs on a later
    // click, when the loop variable is gone.
    for (int i = 0; i < kCallTypeCount; ++i)
        m_fees[size_t(i)].section = addSection(
            column, QStringLiteral("요금 설정 - ") + callTypeLabel(i),
            [this, i](QWidget *frame) { return buildFeePanel(frame, i); },
            [this, i] { m_controller->toggleExpanded(ConfKind::fee, i); });
    for (int i = 0; i < kCallTypeCount; ++i)
        m_payments[size_t(i)].section = addSection(
            column, QStringLiteral("신용카드/페이 결제 설정 - ") + callTypeLabel(i),
            [this, i](QWidget *frame) { return buildPaymentPanel(frame, i); },
            [this, i] { m_controller->toggleExpanded(ConfKind::payment, i); });
    column->addStretch(1);
    scroll->setWidget(body);

    // Comes after the sections because fillForms returns early while the message fields are
    // missing. It copies what the controller already holds, so a signal sent before the body
    // existed is not lost.
    for (ConfKind kind : {ConfKind::fee, ConfKind::payment, ConfKind::mileage, ConfKind::message})
        fillForms(kind);
    // Gives each section its first arrow, tooltip and panel visibility, none of which addSection
    // sets.
    redraw();
    return scroll;
}

QWidget *ManBranchConfSceneState::buildTargetRow(QWidget *parent)
{
    // Works on the controller's target picker, the branch being edited. The pickers in the button
    // rows work on the source picker, the branch to import from.
    m_target = new BranchPickerWidget(m_controller->targetPicker(), parent);
    m_target->setObjectName(QStringLiteral("manBranchConfTarget"));
    m_target->search()->setMinimumWidth(260);
    return m_target;
}

// Puts a frame with a title row and a panel at the end of column, and returns pointers for
// redrawSection and scrollTo. The frame takes its parent from column, so column must already be
// set on a widget.
ManBranchConfSceneState::Section
ManBranchConfSceneState::addSection(QVBoxLayout *column, const QString &title,
                                    const std::function<QWidget *(QWidget *frame)> &buildPanel,
                                    std::function<void()> toggle)
{
    Section s;
    auto *frame = new QFrame(column->parentWidget());
    frame->setObjectName(QStringLiteral("manBranchConfSection"));
    auto *inner = new QVBoxLayout(frame);
    inner->setContentsMargins(12, 8, 12, 8);
    auto *titleRow = new QHBoxLayout;
    auto *titleLabel = new QLabel(title, frame);
    titleLabel->setObjectName(QStringLiteral("manBranchConfSectionTitle"));
    auto *button = new QToolButton(frame);
    button->setObjectName(QStringLiteral("manBranchConfToggle"));
    button->setAutoRaise(true);
    connect(button, &QToolButton::clicked, this, [toggle = std::move(toggle)] { toggle(); });
    titleRow->addWidget(titleLabel);
    titleRow->addWidget(button);
    titleRow->addStretch(1);
    inner->addLayout(titleRow);
    // Made after the toggle, the panel's fields follow it in the Tab order.
    QWidget *panel = buildPanel(frame);
    inner->addWidget(panel);
    column->addWidget(frame);
    s.frame = frame;
    s.toggle = button;
    s.panel = panel;
    return s;
}

// Hands back both layouts through the out parameters. The column is installed on the panel before
// the grid is added to it, which is what lets addRow get the panel from grid->parentWidget().
QWidget *ManBranchConfSceneState::newPanel(QWidget *parent, QGridLayout **grid, QVBoxLayout **column)
{
    auto *panel = new QWidget(parent);
    *column = new QVBoxLayout(panel);
    (*column)->setContentsMargins(0, 0, 0, 0);
    *grid = new QGridLayout;
    (*column)->addLayout(*grid);
    return panel;
}

void ManBranchConfSceneState::addRow(QGridLayout *grid, const QString &label, QWidget *control,
                                     const QString &help, const char *labelName, const char *helpName)
{
    // The next free row takes the divider and the one after it the setting. With a row count of 3
    // the divider goes to row 3 and the label, control and help to row 4, so the next call sees a
    // count of 5.
    const int row = grid->rowCount();
    if (row > 0) {
        auto *divider = new QFrame(grid->parentWidget());
        divider->setObjectName(QStringLiteral("manBranchConfDivider"));
        divider->setFrameShape(QFrame::HLine);
        grid->addWidget(divider, row, 0, 1, 3);
    }
    auto *name = new QLabel(label, grid->parentWidget());
    name->setObjectName(QString::fromLatin1(labelName));
    auto *helpText = new QLabel(help, grid->parentWidget());
    helpText->setObjectName(QString::fromLatin1(helpName));
    helpText->setWordWrap(true);
    grid->addWidget(name, row + 1, 0);
    grid->addWidget(control, row + 1, 1);
    grid->addWidget(helpText, row + 1, 2);
    // The help text gets the spare width and wraps in it, while labels and controls keep their own
    // size. Setting this again for each row changes nothing.
    grid->setColumnStretch(2, 1);
}

// Lays the radios out in parent itself, so parent has to be a widget without a layout. For that
// reason callers make a new box for each group. The ids given here are the ones chosen receives
// and showChecked expects.
RadioGroup *ManBranchConfSceneState::choiceGroup(QWidget *parent,
                                                 const std::vector<std::pair<QString, int>> &choices,
                                                 std::function<void(int)> chosen)
{
    auto *group = new RadioGroup(parent);
    auto *line = new QHBoxLayout(parent);
    line->setContentsMargins(0, 0, 0, 0);
    for (const auto &[text, id] : choices) {
        auto *radio = new QRadioButton(text, parent);
        group->add(radio, id);
        line->addWidget(radio);
    }
    line->addStretch(1);
    // idClicked reports clicks and not a radio checked from code. The flag is a second guard, so
    // that nothing is stored while redrawChoices sets the groups.
    connect(group, &QButtonGroup::idClicked, this, [this, chosen = std::move(chosen)](int id) {
        if (!m_filling)
            chosen(id);
    });
    return group;
}

QLineEdit *ManBranchConfSceneState::numberField(QWidget *parent, const QString &hint, bool decimal,
                                                std::function<void(const QString &)> store)
{
    auto *field = new NumberField(decimal, parent);
    field->setObjectName(QStringLiteral("manBranchConfNumber"));
    field->setPlaceholderText(hint);
    field->setMinimumWidth(140);
    // textEdited is sent for typing but not for setText, so filling the field from the form does
    // not store it back.
    connect(field, &QLineEdit::textEdited, this, [field, store] { store(field->text()); });
    // Stores once more on leaving or Enter, with the text as it stands then, which covers changes
    // made by code since the last keystroke.
    connect(field, &QLineEdit::editingFinished, this, [field, store] { store(field->text()); });
    // Enter goes to the next field, never to a button.
    connect(field, &QLineEdit::returnPressed, this, [this, field] { focusNextField(field); });
    return field;
}

// Used by the fee, payment, mileage and message sections. The rows share the controller's one
// source picker, so a source chosen in one section holds for the others. Import and cancel pass
// just the kind, and fillForms likewise refills every call type of that kind; save is the caller's
// function and can carry a call type.
QWidget *ManBranchConfSceneState::buildButtonRow(QWidget *parent, ConfKind kind, const QString &saveText,
                                                 std::function<void()> save)
{
    auto *row = new QWidget(parent);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 6, 0, 0);
    line->addStretch(1);
    ButtonRow buttons;
    buttons.source = new BranchPickerWidget(m_controller->sourcePicker(), row);
    buttons.source->setObjectName(QStringLiteral("manBranchConfSource"));
    buttons.source->search()->setPlaceholderText(QStringLiteral("검색"));
    buttons.import = new QPushButton(QStringLiteral("가져오기"), row);
    buttons.import->setObjectName(QStringLiteral("manBranchConfImport"));
    connect(buttons.import, &QPushButton::clicked, this, [this, kind] { m_controller->importConf(kind); });
    auto *cancel = new QPushButton(QStringLiteral("취소"), row);
    cancel->setObjectName(QStringLiteral("manBranchConfCancel"));
    connect(cancel, &QPushButton::clicked, this, [this, kind] { m_controller->cancelConf(kind); });
    auto *saveButton = new QPushButton(saveText, row);
    saveButton->setObjectName(QStringLiteral("manBranchConfSave"));
    connect(saveButton, &QPushButton::clicked, this, [save = std::move(save)] { save(); });
    line->addWidget(buttons.source);
    line->addWidget(buttons.import);
    line->addWidget(cancel);
    line->addWidget(saveButton);
    // Kept for redraw, which shows and hides the picker and the import button. Cancel and save
    // stay visible with the panel and need no pointer.
    m_buttonRows.push_back(buttons);
    return row;
}

QWidget *ManBranchConfSceneState::buildFunctionPanel(QWidget *parent)
{
    QGridLayout *grid = nullptr;
    QVBoxLayout *column = nullptr;
    QWidget *panel = newPanel(parent, &grid, &column);
    // The tags make the label show rich text, hence the <br> where plain help texts use a line
    // feed. The two-argument arg fills both places in one pass, so a "%" sequence in the inserted
    // text is not replaced again.
    const auto help = [](const QString &menus) {
        const QString red = QStringLiteral("<span style='color:%1'>%2</span>").arg(redTextColor.name(), menus);
        return QStringLiteral("・제한: 지사 관리자가 [%1] 메뉴를 사용할 수 없습니다.<br>"
                              "・허용: 지사 관리자가 [%2] 메뉴를 사용할 수 있습니다.")
            .arg(red, menus);
    };
    auto *autoExport = new QWidget(panel);
    // Id 1 means allowed. redraw turns the controller's bool back into the same 1 or 0, so the ids
    // have to stay in step with it.
    m_allowAutoExport = choiceGroup(autoExport, {{QStringLiteral("제한"), 0}, {QStringLiteral("허용"), 1}},
                                    [this](int id) { m_controller->setAllowAutoExport(id == 1); });
    addRow(grid, QStringLiteral("자동전송사용"), autoExport, help(QStringLiteral("자동전송")));
    auto *setFun = new QWidget(panel);
    m_allowSetFun = choiceGroup(setFun, {{QStringLiteral("제한"), 0}, {QStringLiteral("허용"), 1}},
                                [this](int id) { m_controller->setAllowSetFun(id == 1); });
    addRow(grid, QStringLiteral("설정기능사용"), setFun, help(QStringLiteral("전송설정, 지사설정, 앱설정")));
    // A button of its own instead of buildButtonRow, because the limits are neither imported from
    // another branch nor cancelled here.
    auto *save = new QPushButton(QStringLiteral("기능제한설정 저장"), panel);
    save->setObjectName(QStringLiteral("manBranchConfSave"));
    connect(save, &QPushButton::clicked, this, [this] { m_controller->onFuncitonConfApplySelected(); });
    auto *line = new QHBoxLayout;
    line->addStretch(1);
    line->addWidget(save);
    column->addLayout(line);
    return panel;
}

QWidget *ManBranchConfSceneState::buildMessagePanel(QWidget *parent)
{
    QGridLayout *grid = nullptr;
    QVBoxLayout *column = nullptr;
    QWidget *panel = newPanel(parent, &grid, &column);
    const auto textField = [this, panel](const QString &hint) {
        auto *field = new QPlainTextEdit(panel);
        field->setObjectName(QStringLiteral("manBranchConfMessage"));
        field->setPlaceholderText(hint);
        const int line = field->fontMetrics().lineSpacing();
        // Between three and five text lines high, plus 12 pixels: a line spacing of 16 gives 60 to
        // 92.
        field->setMinimumHeight(3 * line + 12);
        field->setMaximumHeight(5 * line + 12);
        field->setMinimumWidth(320);
        connect(field, &QPlainTextEdit::textChanged, this, [this, field] {
            // Unlike textEdited, textChanged is also sent for setPlainText. Without this check,
            // filling the welcome text would send the controller the old invite text still in the
            // other field, before fillForms has compared it with the form.
            if (m_filling)
                return;
            // Typing stops at the length the server keeps.
            if (field->toPlainText().size() > kMessageMaxLength) {
                // setPlainText would otherwise enter this handler again. It also puts the cursor
                // at the start, so the cursor is moved to the end afterwards. The cut is made at
                // the end of the text, so a character typed in the middle of a full text pushes
                // out the last one.
                const QSignalBlocker blocker(field);
                field->setPlainText(field->toPlainText().left(kMessageMaxLength));
                field->moveCursor(QTextCursor::End);
            }
            // Both texts go together, so an edit in either field reads the two. Building sets no
            // text, so this does not run before m_inviteMessage exists.
            m_controller->setMessageTexts(m_welcomeMessage->toPlainText(), m_inviteMessage->toPlainText());
        });
        return field;
    };
    m_welcomeMessage = textField(QStringLiteral("환영 메시지를 입력하세요"));
    addRow(grid, QStringLiteral("고객등록환영 푸시메시지"), m_welcomeMessage,
           QStringLiteral("・고객등록 시에 푸시메시지로 발송하는 환영 인사입니다."));
    m_inviteMessage = textField(QStringLiteral("초대 메시지를 입력하세요"));
    addRow(grid, QStringLiteral("고객초대메시지"), m_inviteMessage,
           QStringLiteral("・추천하기에서 사용하는 초대글입니다."));
    column->addWidget(buildButtonRow(panel, ConfKind::message, QStringLiteral("메시지 저장"),
                                     [this] { m_controller->onMessageConfApplySelected(); }));
    return panel;
}

void ManBranchConfSceneState::redrawSection(const Section &section, bool expanded)
{
    // An empty frame pointer means that the section has not been built or is already deleted.
    if (!section.frame)
        return;
    // Hides the panel alone: the title row stays, or there would be no button left to open the
    // section again.
    section.panel->setVisible(expanded);
    section.toggle->setArrowType(expanded ? Qt::UpArrow : Qt::DownArrow);
    section.toggle->setToolTip(expanded ? QStringLiteral("감추기") : QStringLiteral("보기"));
}

void ManBranchConfSceneState::redraw()
{
    // The controller can signal before the body exists. Nothing is lost by returning, since
    // buildBody ends with a redraw.
    if (!m_controller || !m_function.frame)
        return;
    // With a single branch there is no other to import from, so the picker is hidden; from two
    // branches on it shows. The import button also waits until a source is chosen.
    const bool several = m_controller->branches().size() > 1;
    for (const ButtonRow &row : m_buttonRows) {
        row.source->setVisible(several);
        row.import->setVisible(m_controller->source() != nullptr);
    }

    // Here the whole frame goes, title included, when the limits do not apply. The other sections
    // lose just their panel.
    m_function.frame->setVisible(m_controller->functionLimitsShown());
    redrawSection(m_function, m_controller->functionConfShown());
    m_allowAutoExport->showChecked(m_controller->allowAutoExport() ? 1 : 0);
    m_allowSetFun->showChecked(m_controller->allowSetFun() ? 1 : 0);
    redrawSection(m_message, m_controller->isExpanded(ConfKind::message));
    redrawSection(m_mileage.section, m_controller->isExpanded(ConfKind::mileage));
    for (int i = 0; i < kCallTypeCount; ++i) {
        redrawSection(m_fees[size_t(i)].section, m_controller->isExpanded(ConfKind::fee, i));
        redrawSection(m_payments[size_t(i)].section, m_controller->isExpanded(ConfKind::payment, i));
    }
    redrawChoices();
}

void ManBranchConfSceneState::scrollTo(const Section &section)
{
    if (!m_scroll || !section.frame)
        return;
    // A section that was just expanded or collapsed has changed the heights, and y() stays stale
    // until the layout has run.
    m_scroll->widget()->layout()->activate();
    // The frame is a direct child of the scrolled body, so its y is the scroll value itself. The
    // bar limits it to its range, so a section near the end may stop below the top.
    m_scroll->verticalScrollBar()->setValue(section.frame->y());
}

void ManBranchConfSceneState::showSection(ConfKind kind, int callType)
{
    // Toggled only when closed, because toggling an open section would close it. For fees and
    // payments callType is used as an array index below and must be a valid call type.
    if (!m_controller->isExpanded(kind, callType))
        m_controller->toggleExpanded(kind, callType);
    switch (kind) {
    case ConfKind::fee: scrollTo(m_fees[size_t(callType)].section); break;
    case ConfKind::payment: scrollTo(m_payments[size_t(callType)].section); break;
    case ConfKind::mileage: scrollTo(m_mileage.section); break;
    case ConfKind::message: scrollTo(m_message); break;
    }
}

void ManBranchConfSceneState::showFunctionLimits()
{
    // The same check as in showSection: a call on open limits must not close them.
    if (!m_controller->functionConfShown())
        m_controller->toggleFunctionConf();
    scrollTo(m_function);
}

void ManBranchConfSceneState::focusNextField(QWidget *from)
{
    // The focus chain is a ring in Tab order, so the walk ends when it comes back to from. If no
    // field fits, the focus stays where it is.
    for (QWidget *w = from->nextInFocusChain(); w && w != from; w = w->nextInFocusChain()) {
        const bool field = qobject_cast<QLineEdit *>(w) || qobject_cast<QPlainTextEdit *>(w);
        // isVisibleTo looks at hiding inside the window, so fields in collapsed panels are passed
        // over, as are reward values that redrawChoices has hidden for an unpaid method.
        if (field && w->isVisibleTo(window()) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

// Answers the controller's focusRequested. field is a value of the Field enum of the form that
// belongs to kind, the same index the build functions store under; neither index is checked here.
// Messages have no such list, so the focus stays put for them.
void ManBranchConfSceneState::focusField(ConfKind kind, int callType, int field)
{
    QWidget *target = nullptr;
    switch (kind) {
    case ConfKind::fee: target = m_fees[size_t(callType)].fields[size_t(field)]; break;
    case ConfKind::payment: target = m_payments[size_t(callType)].fields[size_t(field)]; break;
    case ConfKind::mileage: target = m_mileage.fields[size_t(field)]; break;
    case ConfKind::message: break;
    }
    if (target)
        target->setFocus();
}

} // namespace tavlin
