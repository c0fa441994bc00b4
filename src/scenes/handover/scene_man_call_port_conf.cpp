/*
 * Draws the hand-over settings as three titled boxes and keeps them in step with the controller.
 * An edit goes from a widget straight to a controller setter; when the controller emits changed,
 * redraw copies its values back into the widgets. The build methods fill m_importRows and
 * m_cardRows, which are redraw's list of what to update, so redraw has an effect on the rows only
 * after the boxes are built.
 */
#include "scenes/handover/scene_man_call_port_conf.h"

#include "app/kit/branch_picker_widget.h"
#include "app/kit/fields/phone_field.h"
#include "app/kit/radio_group.h"
#include "core/screen_base/signed_in.h"
#include "records/people/staff.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tavlin {

namespace {

// The ids stand for a bool: the click handlers read id == 1 as true, and redraw turns true back
// into 1 and false into 0. Both directions have to change together.
const std::vector<std::pair<QString, int>> kUseChoices{{QStringLiteral("사용"), 1},
                                                       {QStringLiteral("사용안함"), 0}};

// The content layout arrives without an owner. Adding it to the column hands it to the box, and Qt
// then moves the widgets inside it under the box as well.
QWidget *titledBox(QWidget *parent, const QString &title, QLayout *content)
{
    auto *box = new QFrame(parent);
    box->setObjectName(QStringLiteral("manCallPortConfBox"));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(12, 8, 12, 10);
    auto *label = new QLabel(title, box);
    label->setObjectName(QStringLiteral("manCallPortConfTitle"));
    column->addWidget(label);
    column->addLayout(content);
    return box;
}

void showChoice(RadioGroup *group, int id)
{
    if (group)
        group->showChecked(id);
}

} // namespace

MySceneState *ManCallPortConfScene::createState() const
{
    return new ManCallPortConfSceneState;
}

// Adds one radio button per pair to the row and uses the pair's number as the button's id, so
// chosen receives that number and not a position. The parent owns the group; callers keep it in a
// QPointer.
RadioGroup *ManCallPortConfSceneState::choiceGroup(QWidget *parent, QLayout *row,
                                                   const std::vector<std::pair<QString, int>> &choices,
                                                   std::function<void(int)> chosen)
{
    auto *group = new RadioGroup(parent);
    for (const auto &[label, id] : choices) {
        auto *button = new QRadioButton(label, parent);
        button->setObjectName(QStringLiteral("manCallPortConfChoice"));
        group->add(button, id);
        row->addWidget(button);
    }
    // QButtonGroup sends idClicked for clicks and not for setChecked, so a button checked by code
    // doesn't come back as an edit.
    connect(group, &QButtonGroup::idClicked, this, std::move(chosen));
    return group;
}

QWidget *ManCallPortConfSceneState::buildBody()
{
    // The controller is made once and kept if the body is built again, so the settings survive a
    // rebuild and redraw stays connected a single time.
    if (!m_controller) {
        m_controller = new ManCallPortConfController(host().signedInState().branches(), this);
        connect(m_controller, &ManCallPortConfController::changed, this,
                &ManCallPortConfSceneState::redraw);
    }
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("manCallPortConfBody"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("manCallPortConfContent"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(12);
    // Rows of an earlier body point at its widgets, and makeCard takes a row's index from the size
    // of m_cardRows. Without the clearing, Enter would count from the old rows.
    m_importRows.clear();
    m_cardRows.clear();
    column->addWidget(buildSpeedBox(content));
    column->addWidget(buildImportBox(content));
    column->addWidget(buildExportBox(content));
    column->addStretch(1);
    scroll->setWidget(content);
    redraw();
    return scroll;
}

// With no branches there are no card rows, and the focus is left where it is.
void ManCallPortConfSceneState::build()
{
    MySceneState::build();
    // Once the body is in the window: a focus given before is lost when the frame takes it.
    if (!m_cardRows.empty() && m_cardRows.front().did)
        m_cardRows.front().did->setFocus(Qt::OtherFocusReason);
}

QWidget *ManCallPortConfSceneState::buildSpeedBox(QWidget *parent)
{
    auto *row = new QHBoxLayout;
    std::vector<std::pair<QString, int>> choices;
    // The speed itself is the button id, so setSpeed gets the value and redraw can select the
    // button by the controller's speed.
    for (const int speed : ManCallPortConfController::kSpeeds)
        choices.emplace_back(QString::fromUtf8(ExportConf::speedString(speed)), speed);
    m_speed = choiceGroup(parent, row, choices, [this](int speed) { m_controller->setSpeed(speed); });
    row->addStretch(1);
    return titledBox(parent, QStringLiteral("가져오기/내보내기 속도"), row);
}

QWidget *ManCallPortConfSceneState::buildImportBox(QWidget *parent)
{
    auto *grid = new QGridLayout;
    int line = 0;
    for (const CallPortProgram program : kCallPortPrograms) {
        grid->addWidget(new QLabel(callPortProgramLabel(program), parent), line, 0);
        auto *uses = new QHBoxLayout;
        RadioGroup *use = choiceGroup(parent, uses, kUseChoices, [this, program](int id) {
            m_controller->setImportUse(program, id == 1);
        });
        grid->addLayout(uses, line, 1);
        auto *picker = new BranchPickerWidget(m_controller->picker(program), parent);
        picker->setHints(QStringLiteral("지사 선택"), QStringLiteral("지사 검색"));
        grid->addWidget(picker, line, 2);
        // The row keeps just the radio group for redraw. The picker works on the controller's own
        // picker object for this program and isn't touched again here.
        m_importRows.push_back({program, use});
        ++line;
    }
    grid->setColumnStretch(2, 1);
    return titledBox(parent, QStringLiteral("가져오기 설정"), grid);
}

QWidget *ManCallPortConfSceneState::buildExportBox(QWidget *parent)
{
    auto *cards = new QVBoxLayout;
    cards->setSpacing(10);
    // The order of the branches sets the order of m_cardRows, and so the path that Enter takes
    // from card to card.
    for (const BranchInfoPtr &branch : m_controller->branches())
        cards->addWidget(makeCard(parent, branch));
    return titledBox(parent, QStringLiteral("내보내기 설정"), cards);
}

QWidget *ManCallPortConfSceneState::makeCard(QWidget *parent, const BranchInfoPtr &branch)
{
    auto *card = new QFrame(parent);
    card->setObjectName(QStringLiteral("manCallPortConfCard"));
    auto *grid = new QGridLayout(card);
    grid->setContentsMargins(10, 8, 10, 8);
    auto *name = new QLabel(QString::fromStdString(branch->name), card);
    name->setObjectName(QStringLiteral("manCallPortConfCardName"));
    grid->addWidget(name, 0, 0, 1, 4);
    // The handlers below run long after this call, so they capture this copy of the id and not the
    // branch reference.
    const int idbranch = branch->idbranch;
    int line = 1;
    for (const CallPortProgram program : kCallPortPrograms) {
        grid->addWidget(new QLabel(callPortProgramLabel(program), card), line, 0);
        auto *uses = new QHBoxLayout;
        RadioGroup *use = choiceGroup(card, uses, kUseChoices, [this, idbranch, program](int id) {
            m_controller->setExportUse(idbranch, program, id == 1);
        });
        grid->addLayout(uses, line, 1);
        auto *did = new PhoneField(card);
        did->setObjectName(QStringLiteral("manCallPortConfDid"));
        did->setPlaceholderText(callPortProgramLabel(program) + QStringLiteral(" 지사 전화번호"));
        did->setAlignment(Qt::AlignCenter);
        did->setMinimumWidth(170);
        grid->addWidget(did, line, 2);
        auto *regs = new QHBoxLayout;
        std::vector<std::pair<QString, int>> regChoices;
        for (const int regType : ManCallPortConfController::kRegTypes)
            regChoices.emplace_back(ManCallPortConfController::regTypeLabel(regType), regType);
        RadioGroup *regType = choiceGroup(card, regs, regChoices, [this, idbranch, program](int id) {
            m_controller->setExportRegType(idbranch, program, id);
        });
        grid->addLayout(regs, line, 3);
        // Taken before the push_back below, the size is the index this row is about to get: 0 for
        // the first DID field of the first card, 1 for the next row.
        const std::size_t index = m_cardRows.size();
        // Enter and leaving the field store its digits; Enter then goes to the next DID.
        connect(did, &QLineEdit::editingFinished, this, [this, did, idbranch, program, index] {
            m_controller->setExportDid(idbranch, program, did->digits());
            // editingFinished comes both on Enter and on leaving. On Enter the field still has the
            // focus; on leaving it has already lost it, and pulling the focus to the next row
            // would override the user's click. In the last row index + 1 equals the size, so the
            // focus stays.
            if (did->hasFocus() && index + 1 < m_cardRows.size() && m_cardRows[index + 1].did)
                m_cardRows[index + 1].did->setFocus();
        });
        m_cardRows.push_back({idbranch, program, use, did, regType});
        ++line;
    }
    // Column 4 is empty and takes the spare width, which keeps columns 0 to 3 together on the
    // left.
    grid->setColumnStretch(4, 1);
    return card;
}

void ManCallPortConfSceneState::redraw()
{
    if (!m_controller)
        return;
    showChoice(m_speed, m_controller->speed());
    for (const ImportRow &row : m_importRows)
        showChoice(row.use, m_controller->importUse(row.program) ? 1 : 0);
    for (const CardRow &row : m_cardRows) {
        const ExportConfItem item = m_controller->exportItem(row.idbranch, row.program);
        showChoice(row.use, item.use ? 1 : 0);
        showChoice(row.regType, item.regType);
        // The focused field is skipped so that a change elsewhere doesn't overwrite a number half
        // typed. Its digits reach the controller through editingFinished.
        if (row.did && !row.did->hasFocus())
            row.did->setDigits(QString::fromStdString(item.did));
    }
}

} // namespace tavlin
