/*
 * Edits DataHome's exportConf and importConf on behalf of the hand-over settings screen; the
 * values live there, and the controller itself keeps just one branch picker per program. Free
 * functions map a program type to one of three programs, and that program to its item in either
 * record. Each setter compares first, and only on a real difference changes the record, writes it
 * through DataHome and then emits changed(). Getters read DataHome at every call, so there is no
 * second copy to keep in step.
 */
#include "core/handover/man_call_port_conf_controller.h"

#include "core/home/data_home.h"


namespace tavlin {

CallPortProgram callPortProgramOf(int programType)
{
    return programType == 4   ? CallPortProgram::icon
           : programType == 3 ? CallPortProgram::cmaner
                              : CallPortProgram::logi;
}

QString callPortProgramLabel(CallPortProgram program)
{
    switch (program) {
    case CallPortProgram::logi:
        return QStringLiteral("로지");
    case CallPortProgram::cmaner:
        return QStringLiteral("콜마너");
    case CallPortProgram::icon:
        return QStringLiteral("아이콘");
    }
    return {};
}

ExportConfItem &exportItemOf(ExportConfBranchItem &entry, CallPortProgram program)
{
    return program == CallPortProgram::icon     ? entry.icon
           : program == CallPortProgram::cmaner ? entry.cmaner
                                                : entry.logi;
}

// The cast is allowed because the other overload only selects a member and writes nothing, and the
// result is const again on return.
const ExportConfItem &exportItemOf(const ExportConfBranchItem &entry, CallPortProgram program)
{
    return exportItemOf(const_cast<ExportConfBranchItem &>(entry), program);
}

ImportConfItem &importItemOf(ImportConf &conf, CallPortProgram program)
{
    return program == CallPortProgram::icon     ? conf.icon
           : program == CallPortProgram::cmaner ? conf.cmaner
                                                : conf.logi;
}

// Keeps ASCII digits only: "070-123 4" gives "0701234", full-width digits are dropped, and a text
// without digits gives an empty string.
std::string didDigits(const QString &text)
{
    std::string digits;
    for (const QChar c : text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits += char(c.unicode());
    }
    return digits;
}

QString ManCallPortConfController::regTypeLabel(int regType)
{
    switch (regType) {
    case 2:
        return QStringLiteral("접수");
    case 3:
        return QStringLiteral("대기");
    case 4:
        return QStringLiteral("문의");
    default:
        return {};
    }
}

ManCallPortConfController::ManCallPortConfController(const BranchList &staffBranches,
                                                     QObject *parent)
    : QObject(parent)
{
    for (const CallPortProgram program : kCallPortPrograms) {
        BranchPicker &p = picker(program);
        p.setBranches(staffBranches, {.gradeOneOnly = true});
        p.preselect(importItemOf(DataHome::importConf, program).idbranch);
        // Connected last, so whatever the picker emits while it is filled and preselected is not
        // taken for a user's choice. A stored branch that is not in the list would otherwise risk
        // being overwritten.
        connect(&p, &BranchPicker::branchChanged, this,
                [this, program](int idbranch) { onImportBranchSelected(program, idbranch); });
    }
}

int ManCallPortConfController::speed() const
{
    return DataHome::exportConf.speed;
}

void ManCallPortConfController::setSpeed(int speed)
{
    if (DataHome::exportConf.speed == speed)
        return;
    DataHome::exportConf.speed = speed;
    DataHome::writeExportConf();
    emit changed();
}

bool ManCallPortConfController::importUse(CallPortProgram program) const
{
    return importItemOf(DataHome::importConf, program).use;
}

void ManCallPortConfController::setImportUse(CallPortProgram program, bool use)
{
    ImportConfItem &item = importItemOf(DataHome::importConf, program);
    if (item.use == use)
        return;
    item.use = use;
    DataHome::writeImportConf();
    emit changed();
}

void ManCallPortConfController::onImportBranchSelected(CallPortProgram program, int idbranch)
{
    ImportConfItem &item = importItemOf(DataHome::importConf, program);
    if (item.idbranch == idbranch)
        return;
    item.idbranch = idbranch;
    DataHome::writeImportConf();
    emit changed();
}

ExportConfItem ManCallPortConfController::exportItem(int idbranch, CallPortProgram program) const
{
    // Looks the entry up without creating one, and hands out a copy, so changing the result does
    // not touch the stored settings.
    const ExportConfBranchItem *entry = DataHome::exportConf.find(idbranch);
    return entry ? exportItemOf(*entry, program) : ExportConfItem();
}

template <class Edit>
void ManCallPortConfController::editExportItem(int idbranch, CallPortProgram program, Edit edit)
{
    // The edit runs on a copy and is compared with the current item before entry() is called. An
    // edit that leaves a new item as it was therefore creates no entry, writes nothing and emits
    // nothing.
    ExportConfItem changedItem = exportItem(idbranch, program);
    edit(changedItem);
    if (changedItem == exportItem(idbranch, program))
        return;
    // The branch's entry is made here, on its first real edit.
    exportItemOf(DataHome::exportConf.entry(idbranch), program) = changedItem;
    DataHome::writeExportConf();
    emit changed();
}

void ManCallPortConfController::setExportUse(int idbranch, CallPortProgram program, bool use)
{
    editExportItem(idbranch, program, [use](ExportConfItem &item) { item.use = use; });
}

void ManCallPortConfController::setExportRegType(int idbranch, CallPortProgram program, int regType)
{
    editExportItem(idbranch, program, [regType](ExportConfItem &item) { item.regType = regType; });
}

void ManCallPortConfController::setExportDid(int idbranch, CallPortProgram program,
                                             const QString &text)
{
    // The text is reduced to digits before the comparison, so entering "070-1" over a stored
    // "0701" counts as no change.
    editExportItem(idbranch, program,
                   [did = didDigits(text)](ExportConfItem &item) { item.did = did; });
}

} // namespace tavlin
