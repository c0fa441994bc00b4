#pragma once

#include "core/kit/branch_picker.h"
#include "records/people/branch.h"
#include "records/settings/call_port_configure.h"

#include <QObject>
#include <QString>

#include <array>

namespace tavlin {

// The three other dispatch programs of the hand-over settings, in the screen's order.
enum class CallPortProgram { logi, cmaner, icon };
inline constexpr std::array<CallPortProgram, 3> kCallPortPrograms{
    CallPortProgram::logi, CallPortProgram::cmaner, CallPortProgram::icon};

// Of a ProgramType: 4 Icon, 3 Callmaner, anything else Logi.
CallPortProgram callPortProgramOf(int programType);
// "로지", "콜마너", "아이콘".
QString callPortProgramLabel(CallPortProgram program);
ExportConfItem &exportItemOf(ExportConfBranchItem &entry, CallPortProgram program);
const ExportConfItem &exportItemOf(const ExportConfBranchItem &entry, CallPortProgram program);
ImportConfItem &importItemOf(ImportConf &conf, CallPortProgram program);
// The DID as every path stores it: the digits of the text, nothing else.
std::string didDigits(const QString &text);

// The hand-over settings screen's state over DataHome's exportConf and importConf.
//
// Decided: a setting is written only when an edit changes it, so opening and leaving the
// screen stores nothing; a branch without an entry shows a new item and gets its entry on its
// first edit; entries of branches the screen does not show stay as they are. A stored take-in
// branch that is not one of the grade-1 branches shows as not chosen and stays stored.
class ManCallPortConfController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ManCallPortConfController)

public:
    static constexpr std::array<int, 3> kSpeeds{1, 2, 3};
    static constexpr std::array<int, 3> kRegTypes{2, 3, 4};
    // "접수", "대기", "문의"; "" for another value.
    static QString regTypeLabel(int regType);

    // Takes the grade-1 branches of `staffBranches`, in their order.
    explicit ManCallPortConfController(const BranchList &staffBranches, QObject *parent = nullptr);

    // The order-taking branches: one card each, and the take-in pickers' choices.
    const BranchList &branches() const { return m_pickers[0].items(); }

    int speed() const;
    void setSpeed(int speed);

    bool importUse(CallPortProgram program) const;
    void setImportUse(CallPortProgram program, bool use);
    // The program's take-in branch picker: it starts on the stored branch when that is one
    // of branches(), else on none; a branch picked there that differs is stored.
    BranchPicker &picker(CallPortProgram program) { return m_pickers[std::size_t(program)]; }

    // The card's settings: the branch's entry, or a new item while it has none.
    ExportConfItem exportItem(int idbranch, CallPortProgram program) const;
    void setExportUse(int idbranch, CallPortProgram program, bool use);
    void setExportRegType(int idbranch, CallPortProgram program, int regType);
    // Enter or leaving the DID field: the digits of the text.
    void setExportDid(int idbranch, CallPortProgram program, const QString &text);

signals:
    // Something shown changed.
    void changed();

private:
    // Applies `edit` to the branch's item when it would change it, then writes.
    template <class Edit> void editExportItem(int idbranch, CallPortProgram program, Edit edit);
    void onImportBranchSelected(CallPortProgram program, int idbranch);

    std::array<BranchPicker, 3> m_pickers;
};

} // namespace tavlin
