#pragma once

#include "core/branch_conf/branch_conf_forms.h"
#include "core/branch_conf/conf_section_cycle.h"
#include "core/kit/branch_picker.h"
#include "records/people/branch.h"

#include <QObject>

#include <array>
#include <functional>
#include <vector>

namespace tavlin {

// The sections of the branch settings screen that follow the settings cycle.
enum class ConfKind { fee, payment, mileage, message };

// The branch settings screen without its widgets: the target and source branches, the four
// settings cycles with their forms, and the function limits of grade-1 branches.
class ManBranchConfController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ManBranchConfController)

public:
    // `branches` are the signed-in member's branch records (shared, not copied);
    // `rootGrade` the grade of the top of the member's tree.
    ManBranchConfController(ScreenHost &host, BranchList branches, int rootGrade, QObject *parent = nullptr);

    const BranchList &branches() const { return m_branches; }
    BranchInfoPtr target() const { return m_targetPicker.selected(); }
    // The branch of an import: never the target; none with a single branch.
    BranchInfoPtr source() const { return m_sourcePicker.selected(); }
    BranchPicker &targetPicker() { return m_targetPicker; }
    BranchPicker &sourcePicker() { return m_sourcePicker; }
    // Chooses the target; a new one reloads every section and resets the source to the
    // first other branch. The current one again changes nothing.
    void selectTarget(const BranchInfoPtr &branch) { m_targetPicker.select(branch); }
    void selectSource(const BranchInfoPtr &branch) { m_sourcePicker.select(branch); }
    // Fills every section for the target, from the caches or the server.
    void loadConfData();

    // Function limits.
    bool functionLimitsShown() const;
    bool allowAutoExport() const { return m_allowAutoExport; }
    bool allowSetFun() const { return m_allowSetFun; }
    void setAllowAutoExport(bool on);
    void setAllowSetFun(bool on);
    void onFuncitonConfApplySelected();

    // The cycle steps of every kind.
    void importConf(ConfKind kind);
    void cancelConf(ConfKind kind);
    ConfShown shown(ConfKind kind) const;

    // Fees (index = call type).
    const FeeForm &feeForm(int callType) const { return m_feeForms[size_t(callType)]; }
    void setFeeText(int callType, FeeForm::Field field, const QString &text);
    void setUseFeeTable(int callType, bool on);
    void onFeeConfApplySelected(int callType);

    // Payment methods (index = call type).
    const PaymentForm &paymentForm(int callType) const { return m_paymentForms[size_t(callType)]; }
    void setPaymentText(int callType, PaymentForm::Field field, const QString &text);
    // Every choice of a section at once (state, the three switches, the company).
    void setPaymentChoices(int callType, const PaymentForm &choices);
    void onPaymentConfApplySelected(int callType);

    // Mileage.
    const MileageForm &mileageForm() const { return m_mileageForm; }
    void setMileageText(MileageForm::Field field, const QString &text);
    void setMileageMethod(int callType, bool referrer, int method);
    void onMileageConfApplySelected();

    // Messages.
    const MessageForm &messageForm() const { return m_messageForm; }
    void setMessageTexts(const QString &welcome, const QString &invite);
    void onMessageConfApplySelected();

    // Expanded sections: the function limits start open, every other section closed.
    bool functionConfShown() const { return m_showFunctionConf; }
    void toggleFunctionConf();
    bool isExpanded(ConfKind kind, int callType = 0) const;
    void toggleExpanded(ConfKind kind, int callType = 0);

signals:
    // Branches, choices or expanded sections changed: redraw.
    void changed();
    // A kind's forms were filled: show their texts again.
    void formsFilled(tavlin::ConfKind kind);
    // A check failed on this field (callType -1 for the kinds without call types).
    void focusRequested(tavlin::ConfKind kind, int callType, int field);

private:
    using FeeCycle = ConfSectionCycle<std::vector<FeeConf>, FeeConf>;
    using PaymentCycle = ConfSectionCycle<std::vector<PaymentMethodConf>, PaymentMethodConf>;
    using MileageCycle = ConfSectionCycle<MileageConf>;
    using MessageCycle = ConfSectionCycle<MessageConf>;

    void onTargetChanged();
    BranchInfoPtr branchById(int idbranch) const;
    bool mayChange() const;
    void alertIssue(ConfKind kind, int callType, const ConfFieldIssue &issue);
    // The target's stored merchant key of a call type ("" when nothing is known).
    QString storedMerchantKey(int callType) const;
    void onUpdateFunctionConfReceived(const BranchInfoPtr &branch, bool autoExport, bool setFun);

    ScreenHost &m_host;
    BranchList m_branches;
    int m_rootGrade = 0;
    BranchPicker m_targetPicker;
    BranchPicker m_sourcePicker;
    bool m_allowAutoExport = false;
    bool m_allowSetFun = false;

    std::array<FeeForm, kCallTypeCount> m_feeForms;
    std::array<PaymentForm, kCallTypeCount> m_paymentForms;
    MileageForm m_mileageForm;
    MessageForm m_messageForm;

    bool m_showFunctionConf = true;
    bool m_showMileageConf = false;
    bool m_showMessageConf = false;
    std::array<bool, kCallTypeCount> m_showFeeConf{};
    std::array<bool, kCallTypeCount> m_showPaymConf{};

    FeeCycle m_fee;
    PaymentCycle m_payment;
    MileageCycle m_mileage;
    MessageCycle m_message;
};

} // namespace tavlin
