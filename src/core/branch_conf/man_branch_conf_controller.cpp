/*
 * Connects the branch settings screen to four settings cycles, for fee, payment, mileage and
 * message records, and handles the function limits beside them. The constructor gives each cycle
 * its commands, reader, merge, defaults and a fill step that rewrites the controller's forms and
 * emits formsFilled. The setters change only the forms; an Apply handler checks the right, reads
 * the form back into a record and hands that to the cycle's save. A change of target starts a load
 * in all four cycles. The function limits use no cycle: their flags are copied from the target's
 * branch object and written back to it after a save.
 */
#include "core/branch_conf/man_branch_conf_controller.h"

#include "core/home/data_home.h"
#include "core/screen_base/signed_in.h"
#include "core/screen_base/reply_road.h"
#include "core/net/server_commands.h"

#include <QDebug>

namespace tavlin {

namespace {

// Shared reader for the two kinds that answer with a list of rules. A failure here makes the cycle
// show the defaults as after a refused load; null data does not get this far, since the cycle
// takes it as a branch without a record.
template <class Rule>
Expected<std::vector<Rule>> readRules(json::Element data)
{
    // This test has to stay ahead of value_unsafe() below, which takes the array without checking
    // for an error.
    if (!data.is_array())
        return Expected<std::vector<Rule>>::failure("data is not a list");
    return json::readList(data.get_array().value_unsafe(), Rule::fromJson);
}

// Fee, payment and mileage rules reach the board and the call editor through the fee bundle:
// after a save they fetch it again.
std::function<void()> forgetFeeBundles(ScreenHost &host)
{
    // The returned function holds the host by reference, so the host must outlive the cycle that
    // keeps it. The cycle runs it after each successful save, even if the target has changed
    // since.
    return [&host] { host.signedInState().feeCache.reset(); };
}

// %1 takes the stored key and %2 the new one, both already masked by the caller.
inline const QString kMerchantKeyQuestion = QStringLiteral(
    "가맹점 인증키가 %1 에서 %2 (으)로 바뀝니다.\n카드 결제 대금이 바뀐 가맹점으로 들어갑니다. 저장하시겠습니까?");

} // namespace

// The cycles only store these callbacks during construction, so capturing `this` before the later
// members exist does no harm. Nothing is loaded here: branchChanged is connected after the target
// picker is filled, so the first load needs a call to loadConfData() or a later change of target.
ManBranchConfController::ManBranchConfController(ScreenHost &host, BranchList branches, int rootGrade,
                                                 QObject *parent)
    : QObject(parent),
      m_host(host),
      m_branches(std::move(branches)),
      m_rootGrade(rootGrade),
      m_fee(host, this,
            {"PRCCNFGET",
             [this](int id, bool, ReplyCallback done) { m_host.commands().getFeeConf(id, std::move(done)); },
             [this](int id, const FeeConf &r, ReplyCallback done) {
                 // A save sends one call type's rule while a load brings the list; mergeFeeRule
                 // joins the two in the cache once the save succeeds.
                 m_host.commands().updateFeeConf(id, r, std::move(done));
             },
             readRules<FeeConf>, mergeFeeRule, [] { return std::vector<FeeConf>{defaultFeeConf()}; },
             [this](const std::vector<FeeConf> &rules, ConfFill) {
                 // feeRuleFor falls back to the list's first rule, so even the one-rule default
                 // list fills all four forms. A fill overwrites all of them, including unsaved
                 // edits of the other call types.
                 for (int i = 0; i < kCallTypeCount; ++i)
                     m_feeForms[size_t(i)] = feeFormOf(feeRuleFor(rules, i));
                 emit formsFilled(ConfKind::fee);
             },
             forgetFeeBundles(host)}),
      m_payment(host, this,
                {"PAYMCNFGET",
                 [this](int id, bool, ReplyCallback done) {
                     m_host.commands().getPaymentConf(id, std::move(done));
                 },
                 [this](int id, const PaymentMethodConf &r, ReplyCallback done) {
                     m_host.commands().updatePaymentConf(id, r, std::move(done));
                 },
                 readRules<PaymentMethodConf>, mergePaymentRule,
                 [] { return std::vector<PaymentMethodConf>{defaultPaymentConf()}; },
                 [this](const std::vector<PaymentMethodConf> &rules, ConfFill) {
                     // As with the fees, one fill replaces the payment forms of all four call
                     // types.
                     for (int i = 0; i < kCallTypeCount; ++i)
                         m_paymentForms[size_t(i)] = paymentFormOf(paymentRuleFor(rules, i));
                     emit formsFilled(ConfKind::payment);
                 },
                 forgetFeeBundles(host)}),
      m_mileage(host, this,
                {"MILCNFGET",
                 [this](int id, bool import, ReplyCallback done) {
                     // The import flag is passed on to the command here, while the fee and payment
                     // loads ignore it.
                     m_host.commands().getMileageConf(import, id, std::move(done));
                 },
                 [this](int id, const MileageConf &r, ReplyCallback done) {
                     // A save carries the whole mileage record, so the merge below returns it as
                     // it is and ignores the cached one.
                     m_host.commands().updateMileageConf(id, r, std::move(done));
                 },
                 MileageConf::fromJson, [](const MileageConf *, const MileageConf &saved) { return saved; },
                 defaultMileageConf,
                 [this](const MileageConf &conf, ConfFill) {
                     m_mileageForm = mileageFormOf(conf);
                     emit formsFilled(ConfKind::mileage);
                 },
                 forgetFeeBundles(host)}),
      m_message(host, this,
                {"MSGCNFGET",
                 [this](int id, bool import, ReplyCallback done) {
                     m_host.commands().getMessageConf(import, id, std::move(done));
                 },
                 [this](int id, const MessageConf &r, ReplyCallback done) {
                     m_host.commands().updateMessageConf(id, r, std::move(done));
                 },
                 MessageConf::fromJson, [](const MessageConf *, const MessageConf &saved) { return saved; },
                 [] { return MessageConf{}; },
                 [this](const MessageConf &conf, ConfFill from) {
                     // Texts taken over from another branch greet with the target's name.
                     const BranchInfoPtr owner = from.import ? branchById(from.idbranch) : nullptr;
                     const BranchInfoPtr to = target();
                     // Replacement needs both branches. If a source named "A" wrote "Welcome to A"
                     // and the target is "B", the form gets "Welcome to B". On an ordinary load
                     // owner is null, so the target's own texts stay as stored.
                     m_messageForm = owner && to ? messageFormOf(conf, QString::fromStdString(owner->name),
                                                                 QString::fromStdString(to->name))
                                                 : messageFormOf(conf);
                     emit formsFilled(ConfKind::message);
                 },
                 {}})
{
    m_targetPicker.setBranches(m_branches);
    // The target picker must be filled first, because its selection is what is left out of the
    // sources: a branch cannot import from itself.
    m_sourcePicker.setBranches(m_branches, {.excludeId = m_targetPicker.selectedId()});
    // branchChanged reloads the records, while the two changed connections below only pass the
    // pickers' signal on.
    connect(&m_targetPicker, &BranchPicker::branchChanged, this, &ManBranchConfController::onTargetChanged);
    connect(&m_targetPicker, &BranchPicker::changed, this, &ManBranchConfController::changed);
    connect(&m_sourcePicker, &BranchPicker::changed, this, &ManBranchConfController::changed);
}

void ManBranchConfController::onTargetChanged()
{
    loadConfData();
    // A source chosen before is replaced on every change of the target.
    m_sourcePicker.setBranches(m_branches, {.excludeId = m_targetPicker.selectedId()});
}

// Returns null for an unknown id, which callers must test. The entries are dereferenced unchecked,
// so the list must hold no null pointers.
BranchInfoPtr ManBranchConfController::branchById(int idbranch) const
{
    for (const auto &b : m_branches) {
        if (b->idbranch == idbranch)
            return b;
    }
    return nullptr;
}

// Also discards function-limit switches that were set but not applied, since both flags are read
// again from the branch. Without a target it returns before touching flags, forms or cycles.
void ManBranchConfController::loadConfData()
{
    const BranchInfoPtr branch = target();
    if (!branch)
        return;
    m_allowAutoExport = branch->useAutoExport;
    m_allowSetFun = branch->setFunEn;
    emit changed();
    const int id = branch->idbranch;
    // A cached record is filled in before load() returns, so formsFilled can be emitted while this
    // method is still running. The others arrive with their replies.
    m_fee.load(id);
    m_mileage.load(id);
    m_payment.load(id);
    m_message.load(id);
}

// Called by the Apply handlers before a form is read, so field alerts come only after the right is
// granted. Editing, importing and cancelling are not gated, as they send no save.
bool ManBranchConfController::mayChange() const
{
    return m_host.requireRight(StaffRight::manConf);
}

// ---- function limits ----

bool ManBranchConfController::functionLimitsShown() const
{
    // The null test must come first, because the grade is read through the target.
    return target() && functionLimitsVisible(m_rootGrade, target()->grade);
}

void ManBranchConfController::setAllowAutoExport(bool on)
{
    m_allowAutoExport = on;
    emit changed();
}

void ManBranchConfController::setAllowSetFun(bool on)
{
    m_allowSetFun = on;
    emit changed();
}

void ManBranchConfController::onFuncitonConfApplySelected()
{
    // functionLimitsShown() also proves that there is a target, which the dereference further down
    // relies on.
    if (!functionLimitsShown() || !mayChange())
        return;
    // The flags go to the branch they were sent for, whatever the target is when the reply comes.
    const BranchInfoPtr branch = target();
    // Copied now because the switches may be flipped again, or reloaded for another branch, before
    // the reply arrives.
    const bool autoExport = m_allowAutoExport;
    const bool setFun = m_allowSetFun;
    m_host.commands().updateFunctionConf(
        branch->idbranch, autoExport, setFun,
        replyTo(m_host, kNoReplyText, {this, [this, branch, autoExport, setFun](const CommandReply &) {
                    onUpdateFunctionConfReceived(branch, autoExport, setFun);
                }}));
}

// Writes to the branch object and not to m_allowAutoExport or m_allowSetFun, which may belong to
// another target by now. loadConfData() picks the new values up when the branch is selected again.
void ManBranchConfController::onUpdateFunctionConfReceived(const BranchInfoPtr &branch, bool autoExport,
                                                           bool setFun)
{
    branch->useAutoExport = autoExport;
    branch->setFunEn = setFun;
    emit changed();
    m_host.notice(kConfSavedText);
}

// ---- the cycle steps ----

void ManBranchConfController::importConf(ConfKind kind)
{
    // With an id of 0 or below the cycle only alerts and leaves the shown forms alone.
    const int source = m_sourcePicker.selectedId();
    switch (kind) {
    case ConfKind::fee: m_fee.importFrom(source); break;
    case ConfKind::payment: m_payment.importFrom(source); break;
    case ConfKind::mileage: m_mileage.importFrom(source); break;
    case ConfKind::message: m_message.importFrom(source); break;
    }
}

// Cancelling fees or payments refills the forms of all four call types, not just one section.
void ManBranchConfController::cancelConf(ConfKind kind)
{
    switch (kind) {
    case ConfKind::fee: m_fee.cancel(); break;
    case ConfKind::payment: m_payment.cancel(); break;
    case ConfKind::mileage: m_mileage.cancel(); break;
    case ConfKind::message: m_message.cancel(); break;
    }
}

ConfShown ManBranchConfController::shown(ConfKind kind) const
{
    switch (kind) {
    case ConfKind::fee: return m_fee.shown();
    case ConfKind::payment: return m_payment.shown();
    case ConfKind::mileage: return m_mileage.shown();
    case ConfKind::message: return m_message.shown();
    }
    // Reached only by a value outside the enumerators; notLoaded is the state in which a cycle
    // refuses to save.
    return ConfShown::notLoaded;
}

void ManBranchConfController::alertIssue(ConfKind kind, int callType, const ConfFieldIssue &issue)
{
    // The field number is copied into the callback because `issue` refers to a local of the Apply
    // handler, which may be gone when the alert is answered.
    m_host.alert(issue.message, {this, [this, kind, callType, field = issue.field] {
                     emit focusRequested(kind, callType, field);
                 }});
}

// ---- fees ----

void ManBranchConfController::setFeeText(int callType, FeeForm::Field field, const QString &text)
{
    // callType is an unchecked index and must lie in 0..3. Unlike the switches and choices, a text
    // edit emits no changed().
    m_feeForms[size_t(callType)].texts[size_t(field)] = text;
}

void ManBranchConfController::setUseFeeTable(int callType, bool on)
{
    m_feeForms[size_t(callType)].useFeeTable = on;
    emit changed();
}

void ManBranchConfController::onFeeConfApplySelected(int callType)
{
    if (!mayChange())
        return;
    auto rule = readFeeForm(m_feeForms[size_t(callType)], callType);
    if (auto *issue = std::get_if<ConfFieldIssue>(&rule)) {
        alertIssue(ConfKind::fee, callType, *issue);
        return;
    }
    // The cycle may still refuse, or ask first, depending on what it shows. A save does not refill
    // the forms, so unsaved edits of the other call types survive it.
    m_fee.save(std::get<FeeConf>(rule));
}

// ---- payment methods ----

void ManBranchConfController::setPaymentText(int callType, PaymentForm::Field field, const QString &text)
{
    m_paymentForms[size_t(callType)].texts[size_t(field)] = text;
}

// Copies the choices one by one and ignores the texts in `choices`, so what was typed into the
// text fields is kept.
void ManBranchConfController::setPaymentChoices(int callType, const PaymentForm &choices)
{
    PaymentForm &form = m_paymentForms[size_t(callType)];
    form.state = choices.state;
    form.allowOnFail = choices.allowOnFail;
    form.feeChangeEn = choices.feeChangeEn;
    form.installmentEn = choices.installmentEn;
    form.idpaymcomp = choices.idpaymcomp;
    emit changed();
}

// Reads the cache, that is the last loaded or saved rules, and not the form. Empty when there is
// no target or nothing is cached for it.
QString ManBranchConfController::storedMerchantKey(int callType) const
{
    if (!target())
        return {};
    const auto *rules = m_payment.cached(target()->idbranch);
    return rules ? QString::fromStdString(paymentRuleFor(*rules, callType).sellerNo) : QString();
}

void ManBranchConfController::onPaymentConfApplySelected(int callType)
{
    if (!mayChange())
        return;
    auto read = readPaymentForm(m_paymentForms[size_t(callType)], callType);
    if (auto *issue = std::get_if<ConfFieldIssue>(&read)) {
        alertIssue(ConfKind::payment, callType, *issue);
        return;
    }
    PaymentMethodConf rule = std::get<PaymentMethodConf>(read);
    // A payment save sends one rule of the list, so the cycle stays in the imported state and the
    // other call types are still asked about. Once an imported key is saved it becomes the stored
    // one, and applying the same call type again raises no question.
    const QString stored = storedMerchantKey(callType);
    const QString key = QString::fromStdString(rule.sellerNo);
    // An imported merchant key reroutes the branch's card money: the change is confirmed first.
    if (m_payment.shown() == ConfShown::imported && key != stored) {
        // The two-argument arg() fills both places in one pass, so a "%2" within the first key is
        // not taken for a placeholder.
        const QString question = kMerchantKeyQuestion.arg(
            stored.isEmpty() ? QStringLiteral("(없음)") : maskMerchantKey(stored),
            key.isEmpty() ? QStringLiteral("(없음)") : maskMerchantKey(key));
        // save() sends to whatever target the cycle has at that moment. Comparing ids when the
        // answer comes keeps this rule from being stored under a branch selected in the meantime.
        const int asked = m_targetPicker.selectedId();
        m_host.askYesNo(question, {this, [this, rule, asked] {
                            if (m_targetPicker.selectedId() == asked)
                                m_payment.save(rule);
                        }});
        return;
    }
    m_payment.save(rule);
}

// ---- mileage ----

void ManBranchConfController::setMileageText(MileageForm::Field field, const QString &text)
{
    m_mileageForm.texts[size_t(field)] = text;
}

void ManBranchConfController::setMileageMethod(int callType, bool referrer, int method)
{
    (referrer ? m_mileageForm.methodRef : m_mileageForm.method)[size_t(callType)] = method;
    emit changed();
}

void ManBranchConfController::onMileageConfApplySelected()
{
    if (!mayChange())
        return;
    auto conf = readMileageForm(m_mileageForm);
    if (auto *issue = std::get_if<ConfFieldIssue>(&conf)) {
        // Mileage has one form for all call types, so -1 is passed; a receiver of focusRequested
        // must not use it as an index.
        alertIssue(ConfKind::mileage, -1, *issue);
        return;
    }
    m_mileage.save(std::get<MileageConf>(conf));
}

// ---- messages ----

void ManBranchConfController::setMessageTexts(const QString &welcome, const QString &invite)
{
    // left() counts UTF-16 units, so a character outside the basic plane uses two of the 1000.
    // Longer text is cut without a notice.
    m_messageForm.welcome = welcome.left(kMessageMaxLength);
    m_messageForm.invite = invite.left(kMessageMaxLength);
}

void ManBranchConfController::onMessageConfApplySelected()
{
    if (!mayChange())
        return;
    // Messages have no field checks that could stop the save; reading the form only trims the
    // texts.
    m_message.save(readMessageForm(m_messageForm));
}

// ---- expanded sections ----

void ManBranchConfController::toggleFunctionConf()
{
    m_showFunctionConf = !m_showFunctionConf;
    emit changed();
}

// callType matters only for fees and payments, which keep one flag per call type and need 0..3;
// the other kinds ignore it.
bool ManBranchConfController::isExpanded(ConfKind kind, int callType) const
{
    switch (kind) {
    case ConfKind::fee: return m_showFeeConf[size_t(callType)];
    case ConfKind::payment: return m_showPaymConf[size_t(callType)];
    case ConfKind::mileage: return m_showMileageConf;
    case ConfKind::message: return m_showMessageConf;
    }
    return false;
}

// Flips just the one section and leaves the others as they are. Forms are loaded and filled
// whether or not their section is open.
void ManBranchConfController::toggleExpanded(ConfKind kind, int callType)
{
    switch (kind) {
    case ConfKind::fee: m_showFeeConf[size_t(callType)] = !m_showFeeConf[size_t(callType)]; break;
    case ConfKind::payment: m_showPaymConf[size_t(callType)] = !m_showPaymConf[size_t(callType)]; break;
    case ConfKind::mileage: m_showMileageConf = !m_showMileageConf; break;
    case ConfKind::message: m_showMessageConf = !m_showMessageConf; break;
    }
    emit changed();
}

} // namespace tavlin
