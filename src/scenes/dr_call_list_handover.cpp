/*
 * Stands between the board and CallHandover, which runs the imports and exports of calls. A press
 * on an export button copies the board's inputs into the hand-over and starts it with the call of
 * its row; an import button starts it with the program type alone. For logs, dialogs, progress and
 * settings the hand-over comes back to the methods here, which pass the request on to the board or
 * to DataHome. Every button of either kind is tracked, so that it is disabled while the hand-over
 * is busy.
 */
#include "scenes/dr_call_list_handover.h"

#include "common/public.h"
#include "core/data_home.h"
#include "models/json_rules.h"
#include "scenes/dr_call_list_actions.h"
#include "scenes/dr_call_list_detail.h"
#include "scenes/scene_dr_call_list.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace tavlin {

// Uses the environment of the running app; the other constructor lets the caller pass one.
DrCallListHandover::DrCallListHandover(DrCallListSceneState &board, DrCallSelectionInputs &inputs)
    : DrCallListHandover(board, inputs, FerrolEnvironment::fromApp())
{
}

DrCallListHandover::DrCallListHandover(DrCallListSceneState &board, DrCallSelectionInputs &inputs,
                                       FerrolEnvironment env)
    : QObject(&board), m_board(board), m_inputs(inputs),
      m_ferrol(std::move(env), Ferrol::kWorkerTimeout, this), m_handover(*this, m_ferrol, this)
{
    connect(&m_handover, &CallHandover::busyChanged, this, &DrCallListHandover::onBusyChanged);
}

// Copies the board's inputs into the hand-over. The detail's fields write only to the board's
// side, so this must run before an export or older values would be used.
void DrCallListHandover::takeInputs()
{
    HandoverInputs &in = m_handover.inputs();
    in.logi = {m_inputs.logiUse, m_inputs.logiDid, m_inputs.logiRegType};
    in.cmaner = {m_inputs.cmanerUse, m_inputs.cmanerDid, m_inputs.cmanerRegType};
    in.icon = {m_inputs.iconUse, m_inputs.iconDid, m_inputs.iconRegType};
    // Comes from the board itself and goes one way only: showInputs does not write it back.
    in.forceRegType1 = m_board.forceRegType1;
}

// The reverse of takeInputs. A field added to one of them belongs in the other too, or the two
// sides drift apart.
void DrCallListHandover::showInputs()
{
    const HandoverInputs &in = m_handover.inputs();
    m_inputs.logiUse = in.logi.use;
    m_inputs.logiDid = in.logi.did;
    m_inputs.logiRegType = in.logi.regType;
    m_inputs.cmanerUse = in.cmaner.use;
    m_inputs.cmanerDid = in.cmaner.did;
    m_inputs.cmanerRegType = in.cmaner.regType;
    m_inputs.iconUse = in.icon.use;
    m_inputs.iconDid = in.icon.did;
    m_inputs.iconRegType = in.icon.regType;
}

// The hand-over first works the export settings out for this call, then the result is copied to
// the board's inputs. The detail reads those while it is built, so new values show only in a
// detail built afterwards.
void DrCallListHandover::applyExportConf(const DrCall &call)
{
    m_handover.applyExportConf(call);
    showInputs();
}

void DrCallListHandover::track(QPushButton *button)
{
    // Buttons deleted with an earlier detail have become null pointers and are dropped, so the
    // list does not grow with every selection.
    m_buttons.removeAll(nullptr);
    m_buttons << button;
    // The button takes the present state, so one built during a running hand-over starts disabled.
    // This is also what enables the export buttons, which the detail creates disabled.
    button->setEnabled(!m_handover.isBusy());
}

void DrCallListHandover::onBusyChanged(bool busy)
{
    // Must come before the loop, which uses each entry without a null check.
    m_buttons.removeAll(nullptr);
    for (const QPointer<QPushButton> &button : std::as_const(m_buttons))
        button->setEnabled(!busy);
}

// Makes one button for each program whose import is switched on at this moment. With none switched
// on, the returned box is simply empty.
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
        button->setObjectName(QStringLiteral("importButton"));
        button->setProperty("actionFace", QLatin1String(p.face));
        button->setFixedSize(140, 28);
        // Copied because the table is local and no longer exists when the button is pressed.
        const int programType = p.programType;
        connect(button, &QPushButton::clicked, this,
                [this, programType] { m_handover.importSelected(programType); });
        track(button);
        column->addWidget(button);
    }
    return box;
}

void DrCallListHandover::attach(DrCallDetailView *detail, const DrCallItemPtr &item)
{
    for (QPushButton *button :
         detail->findChildren<QPushButton *>(QStringLiteral("exportButton"))) {
        // The detail sets this property next to the object name searched for above; a button
        // without it would give 0.
        const int programType = button->property("programType").toInt();
        // The click carries its own row: a refresh or another selection meanwhile changes
        // nothing of this hand-over.
        connect(button, &QPushButton::clicked, this, [this, programType, item] {
            // Taken at the press and not in attach, so that the numbers and types entered since
            // then count.
            takeInputs();
            m_handover.exportSelected(programType, *item->drCall);
        });
        track(button);
    }
}

// The caller gets this reply, unlike the two log calls below, whose replies are dropped.
void DrCallListHandover::registExportLogBegin(int iddrcall, int programType, ReplyCallback reply)
{
    m_board.registExportLogBegin(iddrcall, programType, false, std::move(reply));
}

void DrCallListHandover::registExportLogEnd(int idexportlog, int result, const QString &errMsg,
                                            const QString &debugData, const QString &data)
{
    m_board.registExportLogEnd(idexportlog, result, errMsg, debugData, data, [](ReplyBytes) {});
}

void DrCallListHandover::registerImportLog(int programType, int result, const QString &errMsg,
                                           const QString &debugData, const QString &data)
{
    m_board.registerImportLog(programType, result, errMsg, debugData, data, [](ReplyBytes) {});
}

// Hands out the shared settings themselves and not a copy, so a change is seen at once by whoever
// reads DataHome::exportConf. Writing them out is the separate step writeExportConf.
ExportConf &DrCallListHandover::exportConf()
{
    return DataHome::exportConf;
}

void DrCallListHandover::writeExportConf()
{
    DataHome::writeExportConf();
}

void DrCallListHandover::showProgress()
{
    m_board.showProgress();
}

void DrCallListHandover::hideProgress()
{
    m_board.hideProgress();
}

void DrCallListHandover::alert(const QString &text)
{
    m_board.showAlertDialog(text);
}

// The second argument is ignored.
void DrCallListHandover::notice(const QString &text, int)
{
    m_board.showNotice(text);
}

void DrCallListHandover::openTakenInCall(const TakenInCall &call)
{
    // The order taken in opens as an "인입" tab beside the list.
    auto data = json::JsonOut::parse(call.data, nullptr, false);
    // Exceptions are switched off in the parse, so malformed text comes back as a discarded value.
    // It has to be caught here, before the data is moved into a tab.
    if (data.is_discarded()) {
        m_board.showAlertDialog(QStringLiteral("올바른 결과 형식이 아닙니다"));
        return;
    }
    // There is no loaded call to show, so the call stays null and the parsed data is passed
    // instead.
    m_board.callTabs().addCallView(false, nullptr, std::move(data));
}

} // namespace tavlin
