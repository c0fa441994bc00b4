/*
 * Connects the hand-over and import buttons of a call board to one CallHandover, which does the
 * work. Clicks go into that controller; its requests for logging, settings and opening an imported
 * call come back through the private service overrides and are passed to the board or to DataHome.
 * Import buttons and the buttons of attached detail views share one list, so a busy signal
 * switches them together. What a detail button does is set by bindDetailActions, while attach only
 * enters the button in that list.
 */
#include "scenes/handover/dr_call_list_handover.h"

#include "common/public.h"
#include "core/home/data_home.h"
#include "records/json_rules.h"
#include "scenes/board/dr_call_list_actions.h"
#include "scenes/board/dr_call_list_detail.h"
#include "scenes/board/scene_dr_call_list.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace tavlin {

namespace {

// The hand-over buttons and their programs: 1 Logi, 3 Callmaner, 4 Icon.
constexpr std::pair<DetailAction, int> kHandOverActions[] = {
    {DetailAction::handOverLogi, 1},
    {DetailAction::handOverCmaner, 3},
    {DetailAction::handOverIcon, 4},
};

} // namespace

DrCallListHandover::DrCallListHandover(DrCallListSceneState &board)
    : DrCallListHandover(board, FerrolEnvironment::fromApp())
{
}

// The board is the QObject parent and so owns this object. m_handover is given m_ferrol, which
// must be built first; the declaration order in the class ensures that, not the order written
// here.
DrCallListHandover::DrCallListHandover(DrCallListSceneState &board, FerrolEnvironment env)
    : QObject(&board), m_board(board),
      m_ferrol(std::move(env), Ferrol::kWorkerTimeout, this), m_handover(board, *this, m_ferrol, this)
{
    connect(&m_handover, &CallHandover::busyChanged, this, &DrCallListHandover::onBusyChanged);
}

void DrCallListHandover::applyExportConf(const DrCall &call)
{
    m_handover.applyExportConf(call);
}

void DrCallListHandover::bindDetailActions()
{
    // The click carries its own row: a refresh or another selection meanwhile changes
    // nothing of this hand-over.
    for (const auto &[action, programType] : kHandOverActions)
        m_board.bindDetailAction(action, [this, programType](const DrCallItemPtr &row) {
            m_handover.exportSelected(programType, *row->drCall);
        });
}

// A button takes the present busy state on entry, so a detail view opened during a hand-over
// starts with its buttons disabled.
void DrCallListHandover::track(QPushButton *button)
{
    m_buttons.removeAll(nullptr);
    m_buttons << button;
    button->setEnabled(!m_handover.isBusy());
}

void DrCallListHandover::onBusyChanged(bool busy)
{
    // Buttons destroyed since the last call have left null pointers behind; the loop below does
    // not check for them.
    m_buttons.removeAll(nullptr);
    for (const QPointer<QPushButton> &button : std::as_const(m_buttons))
        button->setEnabled(!busy);
}

QWidget *DrCallListHandover::buildImportButtons(QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    // In the colours of the programs' hand-over buttons.
    const struct
    {
        const char *label;
        int programType;
        bool use;
        const char *face;
    } programs[] = {
        {"로지 가져오기", 1, DataHome::importConf.logi.use, "done"},
        {"콜마너 가져오기", 3, DataHome::importConf.cmaner.use, "cmaner"},
        {"아이콘 가져오기", 4, DataHome::importConf.icon.use, "icon"},
    };
    for (const auto &p : programs) {
        if (!p.use)
            continue;
        auto *button = new QPushButton(QString::fromUtf8(p.label), box);
        button->setObjectName(QStringLiteral("drCallListImportButton"));
        button->setProperty("actionFace", QLatin1String(p.face));
        button->setFixedSize(140, 28);
        // Copied because p refers to a local table that is gone by the time of the click.
        const int programType = p.programType;
        connect(button, &QPushButton::clicked, this,
                [this, programType] { m_handover.importSelected(programType); });
        track(button);
        column->addWidget(button);
    }
    return box;
}

// Actions for which this view has no button are skipped.
void DrCallListHandover::attach(DrCallDetailView *detail)
{
    for (const auto &[action, programType] : kHandOverActions)
        if (QPushButton *button = detail->button(action))
            track(button);
}

void DrCallListHandover::registExportLogBegin(int iddrcall, int programType, ReplyCallback reply)
{
    m_board.registExportLogBegin(iddrcall, programType, false, std::move(reply));
}

void DrCallListHandover::registExportLogEnd(int idexportlog, int result, const QString &errMsg,
                                            const QString &debugData, const QString &data)
{
    // The empty handler discards the board's reply, so the hand-over does not learn from it
    // whether the log was stored.
    m_board.registExportLogEnd(idexportlog, result, errMsg, debugData, data, [](ReplyBytes) {});
}

void DrCallListHandover::registerImportLog(int programType, int result, const QString &errMsg,
                                           const QString &debugData, const QString &data)
{
    m_board.registerImportLog(programType, result, errMsg, debugData, data, [](ReplyBytes) {});
}

ExportConf &DrCallListHandover::exportConf()
{
    // A reference to the application's shared settings, not a copy: changes made through it apply
    // at once, and writeExportConf stores them.
    return DataHome::exportConf;
}

void DrCallListHandover::writeExportConf()
{
    DataHome::writeExportConf();
}

void DrCallListHandover::openTakenInCall(const TakenInCall &call)
{
    // The order taken in opens as an "인입" tab beside the list.
    auto data = json::JsonOut::parse(call.data, nullptr, false);
    // The parser was told not to throw, so malformed text shows up here as a discarded value; the
    // user gets an alert and no tab opens.
    if (data.is_discarded()) {
        m_board.alert(QStringLiteral("올바른 결과 형식이 아닙니다"));
        return;
    }
    m_board.callTabs().addCallView(false, nullptr, std::move(data));
}

} // namespace tavlin
