/*
 * Checks a typed mileage amount, sends it as a change and brings the shown balance and ledger up
 * to date afterwards. add, subtract and updateBalance go through amountOf, which shows an alert or
 * yields the amount, and then sendChange; a set balance also needs a staff right and a yes. The
 * reply ends in onMileageModifyReceived, which loads the ledger again, or, when it is lost, in
 * onMileageModifyLost, which searches a newly read ledger for the change. Both loads end in show,
 * which replaces balance and rows together.
 */
#include "core/customers/customer_mileage_controller.h"

#include "core/screen_base/command_reply.h"
#include "core/kit/input_checks.h"
#include "core/screen_base/lost_write.h"
#include "core/kit/number_text.h"
#include "core/screen_base/reply_road.h"
#include "core/screen_base/screen_host.h"

namespace tavlin {

namespace {

const QString kFirstLoadTimer = QStringLiteral("firstLoad");

} // namespace

QString mileageFieldHint(MileageField field)
{
    switch (field) {
    case MileageField::grant: return QStringLiteral("지급할 마일리지");
    case MileageField::deduct: return QStringLiteral("차감할 마일리지");
    case MileageField::balance: return QStringLiteral("변경할 잔액");
    }
    return {};
}

std::variant<std::int64_t, QString> readMileageAmount(const QString &text, MileageField field)
{
    // An empty field is answered here with 0 and does not reach readWholeField; whether 0 will do
    // is left to amountOf.
    if (numberFieldText(text).isEmpty())
        return std::int64_t(0);
    return readWholeField(text, mileageFieldHint(field));
}

CustomerMileageController::CustomerMileageController(ScreenHost &host, int idcustomer, QObject *parent)
    : QObject(parent), m_host(host), m_idcustomer(idcustomer)
{
}

void CustomerMileageController::start()
{
    m_host.timers().start(kFirstLoadTimer, kFirstLoadDelayMs, [this] { onLoadMileageListSelected(); });
}

void CustomerMileageController::onLoadMileageListSelected()
{
    m_host.commands().getMileageList(m_idcustomer, replyTo(m_host, kNoReplyText, &readMileageLedger,
                                                           {this, [this](MileageLedger ledger) { show(std::move(ledger)); }}));
}

void CustomerMileageController::show(MileageLedger ledger)
{
    m_balance = ledger.balance;
    // Set even for a ledger without lines, so that sendChange can tell a customer with no lines
    // from a ledger never read.
    m_loaded = true;
    // Every reply makes the rows anew, none highlighted.
    m_model.selectKey(std::nullopt);
    m_model.setRows(std::move(ledger.history));
    emit changed();
}

std::optional<std::int64_t> CustomerMileageController::amountOf(const QString &text, MileageField field,
                                                                 bool zeroAllowed)
{
    const auto read = readMileageAmount(text, field);
    const auto *amount = std::get_if<std::int64_t>(&read);
    QString problem = amount ? QString() : std::get<QString>(read);
    if (amount && *amount == 0 && !zeroAllowed)
        problem = field == MileageField::grant ? QStringLiteral("지급액은 0보다 커야 합니다.")
                                               : QStringLiteral("차감액은 0보다 커야 합니다.");
    // Setting a balance needs a typed amount: an empty field would wipe the balance.
    if (field == MileageField::balance && numberFieldText(text).isEmpty())
        problem = emptyFieldMessage(mileageFieldHint(field));
    if (!passInputChecks(m_host, {{problem.isEmpty(), problem, int(field)}},
                         {this, [this](int f) { emit focusRequested(MileageField(f)); }}))
        return std::nullopt;
    // Relies on a failed read bringing a non-empty text: that text fails the check above, so
    // amount is not null here.
    return *amount;
}

void CustomerMileageController::add(const QString &text)
{
    if (const auto amount = amountOf(text, MileageField::grant, false))
        sendChange(MileageField::grant, *amount);
}

void CustomerMileageController::subtract(const QString &text)
{
    // A typed 500 goes out as -500, since a deduction uses the same command as a grant.
    if (const auto amount = amountOf(text, MileageField::deduct, false))
        sendChange(MileageField::deduct, -*amount);
}

void CustomerMileageController::updateBalance(const QString &text)
{
    // A typed 0 passes here, unlike in add and subtract, so a balance can be set to zero.
    const auto amount = amountOf(text, MileageField::balance, true);
    if (!amount)
        return;
    const std::int64_t value = *amount;
    // Not asked to be refused after "네".
    if (!m_host.requireRight(StaffRight::manCall))
        return;
    // The ids of the old lines are gathered in sendChange, after the answer, so lines that a
    // reload brings while the question is open still count as old.
    m_host.askYesNo(QStringLiteral("마일리지 잔액을 %1원으로 변경하시겠습니까?").arg(formatWholeField(value)),
                    {this, [this, value] { sendChange(MileageField::balance, value); }});
}

void CustomerMileageController::sendChange(MileageField field, std::int64_t amount)
{
    // The lines listed before the change, to tell its own line after a lost reply.
    std::optional<std::set<int>> before;
    // Without a loaded ledger before stays unset. An empty set would say that there were no lines,
    // and every old line would then pass for a new one.
    if (m_loaded) {
        before.emplace();
        for (const MileageHistItem &line : m_model.rows())
            before->insert(line.idmileage);
    }
    auto reply = writeReplyTo(
        m_host, this, &readMileageBalance,
        [this, field](std::int64_t balance) { onMileageModifyReceived(field, balance); },
        [this, field, amount, before] { onMileageModifyLost(field, amount, before); });
    // The amounts were read within the int range the server takes.
    if (field == MileageField::balance)
        m_host.commands().updateMileageBalance(m_idcustomer, int(amount), std::move(reply));
    else
        m_host.commands().addMileage(m_idcustomer, int(amount), std::move(reply));
}

void CustomerMileageController::onMileageModifyReceived(MileageField field, std::int64_t balance)
{
    // Taken from the reply at once, so the balance is right even if the reload below brings
    // nothing.
    m_balance = balance;
    m_host.notice(QStringLiteral("적용하였습니다."));
    emit fieldCleared(field);
    emit changed();
    onLoadMileageListSelected();
}

void CustomerMileageController::onMileageModifyLost(MileageField field, std::int64_t amount,
                                                    const std::optional<std::set<int>> &before)
{
    const QString what = field == MileageField::grant    ? QStringLiteral("마일리지 지급")
                         : field == MileageField::deduct ? QStringLiteral("마일리지 차감")
                                                         : QStringLiteral("잔액 변경");
    m_host.commands().getMileageList(
        m_idcustomer, lookUpLostWrite(m_host, this, what, &readMileageLedger, [this, field, amount, before](MileageLedger ledger) {
            // Must come before the search, which goes through the model's rows and would otherwise
            // see the old list.
            show(std::move(ledger));
            // Without the lines from before, any line could be an old one.
            if (!before)
                return LostWrite::unknown;
            const LostWrite found = findWritten(
                m_model.rows(), [&](const MileageHistItem &line) { return before->contains(line.idmileage); },
                [&](const MileageHistItem &line) {
                    return field == MileageField::balance ? line.balance == amount : line.change == amount;
                });
            if (found == LostWrite::applied)
                emit fieldCleared(field);
            return found;
        }));
}

} // namespace tavlin
