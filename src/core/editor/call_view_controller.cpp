/*
 * Fills a call editor from a saved call, a new one or take-in data, and keeps branch, fee policy,
 * phones, places and payment in fields a panel redraws on changed(). start() sets a timer, then
 * onBranchChanged() gets the branch's policy from the signed-in state or by command. Either way it
 * reaches setFeeCalcData(), where the first load fills the fields and a later one only looks the
 * customer up again. Filling may itself select another branch, which runs the same path once more,
 * so it has to be repeatable. After dispose() the timers are stopped and late replies do nothing.
 */
#include "core/editor/call_view_controller.h"

#include <QDebug>
#include <QPointer>

#include "common/public.h"
#include "core/screen_base/command_reply.h"
#include "core/home/data_home.h"
#include "core/desk/held_payments.h"
#include "core/screen_base/signed_in.h"
#include "core/net/geocoding.h"
#include "core/screen_base/named_timers.h"
#include "core/screen_base/reply_road.h"
#include "core/screen_base/screen_host.h"
#include "records/people/staff.h"

namespace tavlin::call_editor {

namespace {

const QString kStartTimer = QStringLiteral("start");
const QString kPolicyAlertTimer = QStringLiteral("policyAlert");
const QString kNoFeeDataText =
    QStringLiteral("통신 상태가 원할하지 않습니다. 정상적으로 요금을 계산할 수 없습니다.");

// One name per place keeps the lookups apart as separate timers; destPlace is 4 and gives
// "importPlace4".
QString importLookupTimer(int place)
{
    return QStringLiteral("importPlace%1").arg(place);
}

// The editor's slot of each place of take-in data, its lookup delay and its role.
struct ImportSlot
{
    int place;
    int delayMs;
    AddressType type;
};
// A row's position here is its index into ImportCall::places, which has the destination second,
// while PlaceIndex has it last. Reordering the rows would put addresses into the wrong fields. The
// delays step by 50 ms, so the lookups do not all start at once.
constexpr ImportSlot kImportSlots[] = {
    {startPlace, 50, AddressType::start},  {destPlace, 100, AddressType::destination},
    {via1Place, 150, AddressType::via},    {via2Place, 200, AddressType::via},
    {via3Place, 250, AddressType::via},
};

} // namespace

// services.host must not be null, as the first initialiser dereferences it. m_isExistingCall is
// worked out from m_drCall, so it must stay declared after it.
DrCallViewController::DrCallViewController(Services services, BranchList callableBranches, DrCall drCall,
                                           std::optional<QByteArray> importData, int tabId, QObject *parent)
    : QObject(parent),
      m_host(*services.host),
      m_addressAt(std::move(services.addressAt)),
      m_timers(services.host->timers()),
      m_decode(services.decode ? std::move(services.decode) : DataHome::fieldDecoder()),
      m_encode(services.encode ? std::move(services.encode)
                               : std::function<QString(const QString &)>(&DataHome::encode)),
      m_tabId(tabId),
      m_title(services.title.isEmpty() ? QStringLiteral("%1번").arg(tabId) : services.title),
      m_drCall(std::move(drCall)),
      m_feeCalcData(defaultFeeCalcData()),
      // A saved call stays a saved call even when its branch's policy never arrives.
      m_isExistingCall(m_drCall.iddrcall >= 1),
      m_holder(DataHome::newPaymentHolder())
{
    m_cancel = new PaymentCancel(PaymentCancelLink::through(m_host.commands()), this);
    if (importData)
        m_importCall = ImportCall::read(std::string_view(importData->constData(), size_t(importData->size())));
    if (const auto &staff = m_host.signedInState().staff.value()) {
        m_kakaoRestApiKey = QString::fromStdString(staff->getKakaoRestApiKey());
        m_googleMapKey = QString::fromStdString(staff->getGoogleMapKey());
    }
    // Null entries are dropped here, which lets filterBranch() and selectBranchOfCall()
    // dereference the list's entries without a test.
    for (const auto &branch : callableBranches) {
        if (branch && branch->grade == 1)
            m_brItems.push_back(branch);
    }
    // The first branch is a provisional choice until the call or the take-in data names its own.
    // With no branch at all the selection stays null and onBranchChanged() stops at its warning.
    if (!m_brItems.empty())
        m_selectedBranch = m_brItems.front();
    // An empty text matches every branch, so this copies all of m_brItems into the filtered list.
    // selectBranchOfCall() searches that list and would find nothing if it were still empty.
    filterBranch(QString());
    updateBranchText();
    // The numbers the tab was opened with show from its first paint: the tab puts the keyboard
    // in a phone field at once, and the panel does not write into a field that has it.
    const QString cid = m_importCall ? m_importCall->cid : QString::fromStdString(m_drCall.cid);
    const QString cid2 = m_importCall ? m_importCall->cid2 : QString::fromStdString(m_drCall.cid2);
    m_cidText = formatPhoneNo(cid);
    m_cid2Text = formatPhoneNo(cid2);
    // Paired with workerEnded() in the destructor, under the same holder key.
    HeldPayments::editorWorksOn(m_holder);
    connect(&UnknownRegistrations::events(), &UnknownRegistrationEvents::told, this,
            &DrCallViewController::onRegistrationToldElsewhere);
}

DrCallViewController::~DrCallViewController()
{
    // An owner may have called dispose() already; its flag makes this second call harmless. The
    // holder is ended here and not in dispose(), so it lasts as long as the object does.
    dispose();
    HeldPayments::workerEnded(m_holder);
}

void DrCallViewController::start()
{
    if (m_disposed || m_started)
        return;
    m_started = true;
    qDebug().noquote() << "=====================DrCallViewState - initState," << m_tabId;
    // true marks the first load: the policy that comes back then fills the fields.
    m_timers.start(kStartTimer, kStartDelayMs, [this] { onBranchChanged(true); });
}

void DrCallViewController::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    // Read before stopAll(), after which the timer would no longer count as pending in the log
    // line.
    const bool pending = m_timers.isActive(kStartTimer);
    qDebug().noquote() << QStringLiteral("=====================DrCallViewState - dispose, %1%2")
                              .arg(m_tabId)
                              .arg(pending ? QStringLiteral(", Timer.cancel") : QString());
    m_timers.stopAll();
    // What it sent and nobody has told stays the desk's.
    UnknownRegistrations::leftBy(m_holder);
}

bool DrCallViewController::isStartPending() const
{
    return m_timers.isActive(kStartTimer);
}

ReplyCallback DrCallViewController::whileOpen(ReplyCallback reply)
{
    return {this, [this, reply = std::move(reply)](ReplyBytes bytes) {
                // Tested when the reply arrives, not when the command is sent, since the editor
                // may end in between.
                if (!m_disposed)
                    reply(std::move(bytes));
            }};
}

void DrCallViewController::logResult(const char *handler, const CommandReply &reply)
{
    qDebug().noquote() << QString::fromLatin1(handler) + QStringLiteral(", result:")
                       << reply.result();
}

void DrCallViewController::logNoReply(const char *handler)
{
    qDebug().noquote() << QString::fromLatin1(handler) +
                              QStringLiteral(": 통신 상태가 원할하지 않습니다");
}

void DrCallViewController::ask(const QString &question, std::function<void(bool yes)> answer)
{
    m_host.askYesNo(question, {this, [answer] { answer(true); }}, {this, [answer] { answer(false); }});
}

QString DrCallViewController::faceName(const BranchInfo &branch)
{
    return QString::fromStdString(branch.name) + QStringLiteral(" (")
           + formatPhoneNo(QString::fromStdString(branch.telno)) + QLatin1Char(')');
}

void DrCallViewController::updateBranchText()
{
    if (!m_selectedBranch) {
        m_branchText.clear();
        return;
    }
    // The arrow marks a picker that can be opened; a saved call's branch is locked, so it gets
    // none.
    m_branchText = faceName(*m_selectedBranch) + (m_isExistingCall ? QString() : QStringLiteral(" ▼"));
}

BranchList DrCallViewController::filterBranch(const QString &text)
{
    // Names are compared without regard to case, phones against the text exactly as typed. The
    // matches keep the order of m_brItems, which decides the branch that Enter takes.
    const QString lower = text.toLower();
    m_brItemsFiltered.clear();
    for (const auto &branch : m_brItems) {
        if (QString::fromStdString(branch->name).toLower().contains(lower)
            || QString::fromStdString(branch->telno).contains(text))
            m_brItemsFiltered.push_back(branch);
    }
    return m_brItemsFiltered;
}

void DrCallViewController::branchFilter(const QString &text, bool enter)
{
    // This is a copy, so the entry handed to onBranchSelected() stays valid while
    // m_brItemsFiltered is refilled.
    const BranchList matches = filterBranch(text);
    m_branchSearchText = text;
    m_branchMenuOpen = !matches.empty();
    emit changed();
    if (enter && !matches.empty()) {
        onBranchSelected(false, matches.front());
        m_branchMenuOpen = false;
        m_branchSearchText.clear();
        // Back to the full list, which the next opening of the menu shows and selectBranchOfCall()
        // searches.
        filterBranch(QString());
        emit changed();
    }
}

void DrCallViewController::onBranchSelected(bool first, const BranchInfoPtr &branch)
{
    // The picker of a saved call is locked; only loading moves it.
    if (!branch || (!first && m_isExistingCall))
        return;
    // Must be set before onBranchChanged(), which asks for this branch's policy; setFeeCalcData()
    // also drops data whose id differs from it.
    m_selectedBranch = branch;
    updateBranchText();
    emit changed();
    onBranchChanged(first);
}

void DrCallViewController::onBranchChanged(bool first)
{
    if (m_disposed)
        return;
    if (!m_selectedBranch) {
        qWarning("DrCallViewState: no branch that takes calls");
        return;
    }
    // Kept in a member because the policy may arrive in a later reply, and setFeeCalcData() needs
    // to know then which kind of load it was.
    m_isFirstLoad = first;
    const int idbranch = m_selectedBranch->idbranch;
    if (const FeeCalcData *cached = m_host.signedInState().feeCalcData(idbranch)) {
        // Copied, because filling the fields can select another branch and reach the cache again
        // while this policy is still in use.
        const FeeCalcData data = *cached;
        setFeeCalcData(data);
        return;
    }
    // Without the branch's policy the default one stays.
    m_host.commands().getFeeCalcData(
        !first, idbranch,
        whileOpen(replyTo(ReplyRoad{
            .receiver = this,
            .onData = [this](const CommandReply &reply) { onGetFeeCalcDataReceived(reply); },
            .onRefused =
                [this](const CommandReply &reply) {
                    logResult("onGetFeeCalcDataReceived", reply);
                    m_host.alert(reply.message());
                },
            .onNoReply =
                [this] {
                    logNoReply("onGetFeeCalcDataReceived");
                    m_host.alert(kNoFeeDataText);
                }})));
}

void DrCallViewController::onGetFeeCalcDataReceived(const CommandReply &reply)
{
    auto data = FeeCalcData::fromJson(reply.data());
    // Data that cannot be read is treated like a missing reply: the same alert, nothing cached,
    // and the policy in use stays.
    if (!data.ok()) {
        qWarning().noquote() << "onGetFeeCalcDataReceived:" << QString::fromStdString(data.error());
        logNoReply("onGetFeeCalcDataReceived");
        m_host.alert(kNoFeeDataText);
        return;
    }
    logResult("onGetFeeCalcDataReceived", reply);
    // Cached before the check for a late reply. If the operator moved from branch 3 to 7
    // meanwhile, the data of 3 is not applied, but picking 3 again needs no command.
    m_host.signedInState().putFeeCalcData(data->idbranch, *data);
    setFeeCalcData(*data);
}

void DrCallViewController::setFeeCalcData(const FeeCalcData &data)
{
    // A late reply for a branch that is no longer selected.
    if (!m_selectedBranch || data.idbranch != m_selectedBranch->idbranch)
        return;
    m_feeCalcData = data;
    updatePolicyDesc();
    if (m_isFirstLoad) {
        // Take-in data wins over the call. Only a new call has its fare calculated at this point;
        // a saved call keeps the payment it was loaded with, and take-in data brings its own
        // amounts.
        if (m_importCall) {
            initByImportData(*m_importCall);
        } else if (m_drCall.iddrcall < 1) {
            initByCall(m_drCall);
            calculateFee();
        } else {
            m_isExistingCall = true;
            initByCall(m_drCall);
        }
        return;
    }
    // After a later branch change the places and the call's texts stay, but the customer is looked
    // up per branch. The old one and its mileage are dropped before asking, or the split could go
    // on using another branch's mileage until the reply comes.
    const QString phone = phoneDigits();
    if (!phone.isEmpty()) {
        m_customer.reset();
        zeroMileage();
        m_mileageUnavailable = true;
        emit changed();
        requestCustomerInfo(phone);
    }
}

void DrCallViewController::updatePolicyDesc()
{
    // The rule fetched below is dereferenced, so an empty paymConf has to leave here, with the
    // former description kept. The alert runs on a named timer, which dispose() stops.
    if (m_feeCalcData.paymConf.empty()) {
        m_timers.start(kPolicyAlertTimer, kPolicyAlertDelayMs, [this] {
            m_host.alert(QStringLiteral("지사의 카드/페이결제를 설정하시기 바랍니다."));
        });
        return;
    }
    const PaymentMethodConf conf = *m_feeCalcData.getPaymentMethodConf(m_callType);
    m_policyDesc = QStringLiteral("카드/제한: ") + formatNumber(0, conf.paymLimit1)
                   + QStringLiteral(", 마일/최소: ") + formatNumber(0, m_feeCalcData.useMin)
                   + QStringLiteral(", 마일/최대: ") + formatNumber(0, m_feeCalcData.useMax)
                   + QStringLiteral(", 마일/단위: ") + formatNumber(0, m_feeCalcData.useUnit);
    emit changed();
}

void DrCallViewController::onCallTypeSelected(int callType)
{
    if (m_isExistingCall)
        return;
    // The type comes first, because updatePolicyDesc() picks the payment rule by m_callType.
    m_callType = callType;
    updatePolicyDesc();
    calculateFee();
}

void DrCallViewController::selectBranchOfCall(int idbranch, const QString &did)
{
    BranchInfoPtr found;
    for (const auto &branch : m_brItemsFiltered) {
        // A nonzero id decides alone and did is ignored; with id 0 the branch's telno must equal
        // did exactly, character for character.
        if (idbranch != 0 ? branch->idbranch == idbranch
                          : QString::fromStdString(branch->telno) == did) {
            found = branch;
            break;
        }
    }
    // Passing true gets past the lock on a saved call and starts the first load again for the
    // branch found, at once if its policy is cached. In that second round the branch is already
    // selected, so this test fails and the repetition ends. With no match the current branch
    // stays.
    if (found && found != m_selectedBranch)
        onBranchSelected(true, found);
}

void DrCallViewController::initByCall(const DrCall &call)
{
    m_receptType = 0;
    m_programType = 0;
    // The branch is settled before the lookup is scheduled, since the customer is looked up for
    // the selected branch. A blank new call has neither value and keeps the first branch.
    if (call.idbranch != 0 || !call.did.empty())
        selectBranchOfCall(call.idbranch, QString::fromStdString(call.did));
    // The phones show the call's numbers since the editor was made; what the operator typed
    // over them meanwhile stays.
    if (!call.cid.empty())
        scheduleCustomerLookup(QString::fromStdString(call.cid));
    takeCallContent(call, false);
    updateDistance(false);
    emit changed();
}

void DrCallViewController::takeCallContent(const DrCall &call, bool reusingPastCall)
{
    m_callType = call.callType;
    // A call without a payment leaves m_payment and the amount fields as they were.
    if (call.payment)
        takePayment(*call.payment, reusingPastCall);
    m_memo1Text = QString::fromStdString(call.memo1);
    m_memo2Text = QString::fromStdString(call.memo2);
    fillPlacesFrom(call);
}

void DrCallViewController::takePayment(const Payment &from, bool reusingPastCall)
{
    // The new payment is built apart and put over m_payment only at the end, because the idpaymweb
    // of a reused call and carryPaidCard() still need the old one.
    Payment p;
    p.idpayment = reusingPastCall ? 0 : from.idpayment;
    p.state = 0;
    p.payType = shownPayType(from.payType);
    p.fee = from.fee;
    p.cash = from.cash;
    p.card = from.card;
    p.postpaid = from.postpaid;
    p.subsidy = from.subsidy;
    p.mileage = reusingPastCall ? int(calcValidMileage(from.mileage)) : from.mileage;
    // A reused call lends its amounts only; the web payment id stays that of the call being
    // edited.
    p.idpaymweb = reusingPastCall ? m_payment.idpaymweb : from.idpaymweb;
    p.regDate = from.regDate;
    p.memo = from.memo;
    carryPaidCard(m_payment, p);
    m_payment = p;
    m_payType = p.payType;
    showAmount(feeIndex, p.fee);
    showAmount(cashIndex, p.cash);
    showAmount(cardIndex, p.card);
    showAmount(postpaidIndex, p.postpaid);
    showAmount(mileageIndex, p.mileage);
    showAmount(subsidyIndex, p.subsidy);
    // This and the difference are worked out from the members, so they come after m_payment and
    // m_payType have been replaced.
    m_keepsPaidCard = computeKeepsPaidCard();
    m_feeDifference = paymentDifference(m_payment);
}

void DrCallViewController::fillPlacesFrom(const DrCall &call)
{
    // A missing address clears the place, so nothing of an earlier fill remains in it; only the
    // search text is left alone.
    auto fill = [this](int index, const std::optional<Address> &address) {
        PlaceFields &fields = m_places[size_t(index)];
        if (!address) {
            fields.keyword.clear();
            fields.addressLine.clear();
            fields.address.reset();
            return;
        }
        fields.keyword = QString::fromStdString(address->getKeyword());
        fields.addressLine = QString::fromStdString(address->addr1);
        fields.address = address;
    };
    fill(startPlace, call.start);
    fill(destPlace, call.dest);
    m_viaCount = int(std::min<size_t>(call.via.size(), 3));
    // The loop runs over all three via slots, not just the call's. With one via, via2 and via3 are
    // cleared; with five, the first three are taken and the count is 3.
    for (int k = 0; k < 3; ++k)
        fill(via1Place + k, size_t(k) < call.via.size() ? std::optional<Address>(call.via[size_t(k)]) : std::nullopt);
}

void DrCallViewController::initByImportData(const ImportCall &data)
{
    m_receptType = 2;
    m_programType = data.programType;

    // A branch configured for this program type goes before data.did. The empty did passed with it
    // is not looked at, since the id is above 0.
    const ImportConfItem *item = importConfItemFor(DataHome::importConf, data.programType);
    if (item && item->idbranch > 0)
        selectBranchOfCall(item->idbranch, QString());
    else if (!data.did.isEmpty())
        selectBranchOfCall(0, data.did);

    // The phones show the data's numbers since the editor was made.
    if (!data.cid.isEmpty())
        scheduleCustomerLookup(data.cid);
    if (data.taksong)
        m_callType = 1;

    // Entry i is the field for data.fees[i], so this order must match the ImportCall fee indexes
    // used to read amounts below. With a fee of 30000, cash of 20000 and no card, the payment gets
    // 30000, 20000 and 0, while the card field's text is not written.
    static constexpr int fields[] = {feeIndex, cashIndex, cardIndex, postpaidIndex, mileageIndex};
    std::array<std::int64_t, 5> amounts{};
    for (size_t i = 0; i < amounts.size(); ++i) {
        if (data.fees[i]) {
            amounts[i] = *data.fees[i];
            showAmount(fields[i], amounts[i]);
        }
    }
    m_amountTexts[subsidyIndex] = QStringLiteral("0");
    Payment p;
    p.payType = m_payType;
    p.fee = int(amounts[ImportCall::feeSum]);
    p.cash = int(amounts[ImportCall::feeCash]);
    p.card = int(amounts[ImportCall::feeCard]);
    p.postpaid = int(amounts[ImportCall::feePostpaid]);
    p.mileage = int(amounts[ImportCall::feeMileage]);
    m_payment = p;
    // Called once the amounts are in m_payment, so the type fits the new split and not the one
    // before.
    m_payType = m_payment.updatePaymentType();
    m_keepsPaidCard = false;
    m_feeDifference = paymentDifference(m_payment);

    // An empty remark does not clear a memo that is there already.
    if (!data.remark.isEmpty())
        m_memo1Text = data.remark;
    if (!data.remark2.isEmpty())
        m_memo2Text = data.remark2;

    int vias = 0;
    for (const ImportSlot &slot : kImportSlots) {
        // The slot's row number is the index into data.places: the destination is row 1, read from
        // places[1] and written to m_places[4]. The loop variable must stay a reference, because
        // the subtraction has no meaning on a copy.
        const auto &place = data.places[size_t(&slot - kImportSlots)];
        if (!place)
            continue;
        if (!place->search.isEmpty())
            m_places[size_t(slot.place)].keyword = place->search;
        // A place without a position keeps just its keyword: no address is looked up, and a via is
        // not counted.
        if (!place->position)
            continue;
        if (slot.type == AddressType::via)
            ++vias;
        const auto position = *place->position;
        m_timers.start(importLookupTimer(slot.place), slot.delayMs, [this, slot, position] {
            // dispose() stops the timer, but an address asked for already can still arrive
            // afterwards. The QPointer tells whether the editor still exists, and only then is its
            // m_disposed read.
            std::function<void(Address)> found =
                [self = QPointer<DrCallViewController>(this), place = slot.place](Address address) {
                    if (self && !self->m_disposed)
                        self->onImportPlaceFound(place, std::move(address));
                };
            // Without an address service the address is made from the coordinates alone, so the
            // place is filled either way.
            if (m_addressAt)
                m_addressAt(slot.type, position.latitude, position.longitude, std::move(found));
            else
                found(addressFromCoord2Address(slot.type, position.latitude, position.longitude, 0, {}));
        });
    }
    // Set, not added to: filling runs again when it moves the call to another branch.
    m_viaCount = vias;
    emit changed();
}

void DrCallViewController::onImportPlaceFound(int place, Address address)
{
    PlaceFields &fields = m_places[size_t(place)];
    // Both texts are read before address is moved away below. The keyword found replaces the
    // search text the take-in data had put there.
    fields.keyword = QString::fromStdString(address.getKeyword());
    fields.addressLine = QString::fromStdString(address.addr1);
    fields.address = std::move(address);
    // The places arrive one at a time, so the distance is updated after each.
    updateDistance(false);
    emit changed();
}

void DrCallViewController::setPlaceTexts(int place, const QString &search, const QString &keyword,
                                         const QString &addressLine)
{
    if (place < 0 || place >= kPlaceCount)
        return;
    // Only the texts are written. The address in the same PlaceFields changes through setPlace(),
    // so the two may differ while the operator types.
    PlaceFields &fields = m_places[size_t(place)];
    fields.search = search;
    fields.keyword = keyword;
    fields.addressLine = addressLine;
}

void DrCallViewController::setPlace(int place, std::optional<Address> address)
{
    if (place < 0 || place >= kPlaceCount)
        return;
    // An empty address removes the place. The texts and the distance are not touched here, and no
    // changed() goes out.
    m_places[size_t(place)].address = std::move(address);
}

void DrCallViewController::setViaCount(int count)
{
    // A count of -1 becomes 0 and 5 becomes 3. Lowering it does not clear the fields of the vias
    // beyond it.
    setAndShow(m_viaCount, std::clamp(count, 0, 3));
}

void DrCallViewController::setPrivateNoteVisible(bool visible)
{
    setAndShow(m_privateNoteVisible, visible);
}

void DrCallViewController::setCallCustomerMenuOpen(bool open)
{
    setAndShow(m_callCustomerMenuOpen, open);
}

void DrCallViewController::setBranchMenuOpen(bool open)
{
    setAndShow(m_branchMenuOpen, open);
}

void DrCallViewController::setCallHistoryVisible(bool visible)
{
    setAndShow(m_callHistoryVisible, visible);
}

QString DrCallViewController::phoneDigits() const
{
    // Works on a copy, because remove() changes the string in place and m_cidText must keep its
    // hyphens for display. "12-34 " gives "1234"; spaces between digits stay.
    return QString(m_cidText).remove(u'-').trimmed();
}

} // namespace tavlin::call_editor
