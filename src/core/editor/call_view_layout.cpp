/*
 * Decides what the call editor panel shows, how its fields react to keys and focus, and what its
 * labels say. callViewRows derives the flags afresh from the situation passed in, so nothing has
 * to be undone when that situation changes. The two phone rules share phoneDigits and isKnown and
 * divide the numbers between them: Enter handles the other lengths from four digits up, losing the
 * focus handles exactly eleven. No function here touches a widget or sends a request; the caller
 * acts on the returned values.
 */
#include "core/editor/call_view_layout.h"

#include "common/public.h"
#include "records/call/dr_call.h"

namespace tavlin::call_editor {

CallViewRows callViewRows(const CallViewSituation &s)
{
    CallViewRows r;
    const bool isNew = !s.existingCall;
    const bool open = s.searchPanelVisible;
    // The region sits right under the slot being searched: the rows after it hide.
    const auto searching = [&](int from, int to) { return open && s.searchTarget >= from && s.searchTarget <= to; };

    r.callType = isNew;
    r.branchMenu = isNew;
    r.branchSearch = isNew && s.branchCount > 1;
    r.phoneEditable = isNew;
    r.recentCallers = isNew && !s.customerKnown;
    r.history = s.customerKnown;
    r.memoToggle = s.customerKnown;
    r.privateNote = s.customerKnown && s.privateNoteVisible;

    r.viaPlus = !open && s.viaCount < 3;
    r.viaDelete = !open && s.viaCount >= 1;
    // With three via points and a search on the first (target 1), the block and via[0] show while
    // via[1], via[2] and the destination hide. With target 4 all of them show. With target 0 the
    // block is off although via[0] stays true, so via[0] counts only together with viaBlock.
    r.viaBlock = searching(1, 4) || (!open && s.viaCount >= 1);
    r.via[0] = s.viaCount >= 1;
    r.via[1] = s.viaCount >= 2 && !searching(0, 1);
    r.via[2] = s.viaCount >= 3 && !searching(0, 2);
    r.dest = !open || s.searchTarget == 4;
    r.results = open;

    // Offered only while none of the three signs of an existing card payment is set, so a second
    // one cannot be started on top of it.
    r.pay = !s.paid && !s.keepsPaidCard && s.card >= 1 && s.idpaymentresult == 0;
    r.earlierPayment = s.existingCall && s.storedPaidCard >= 1;
    r.paidNote = s.paid;
    r.registerButtons = isNew;
    r.registrationNote = isNew && s.registrationUnknown;
    r.modify = s.existingCall;
    r.locked = s.paid;
    return r;
}

EnterAction enterAction(FieldKind kind)
{
    switch (kind) {
    case FieldKind::total:
    case FieldKind::branchSearch: return EnterAction::endEditing;
    case FieldKind::multiLine: return EnterAction::newLine;
    default: return EnterAction::nextField;
    }
}

bool acceptsDigitText(const QString &text, QChar separator)
{
    for (const QChar c : text) {
        // Compares with ASCII digits because QChar::isDigit would also accept the digits of other
        // scripts. An empty text is accepted, so a field can be cleared.
        if (!(c >= u'0' && c <= u'9') && c != separator)
            return false;
    }
    return true;
}

std::optional<QString> digitTextKept(const QString &text, QChar separator, int *cursor)
{
    if (acceptsDigitText(text, separator))
        return text;
    static const QString punctuation = QStringLiteral(" ()-.,\u00a0\t");
    QString kept;
    int at = cursor ? *cursor : 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if ((c >= u'0' && c <= u'9') || c == separator) {
            kept += c;
        } else if (punctuation.contains(c)) {
            // Only characters dropped before the cursor pull it back. For "(02)123" with the
            // cursor at 4, both brackets lie before it, so it ends at 2 in "02123", still right
            // after "02". The caller's cursor is written only on success, so a refused text leaves
            // it alone.
            if (cursor && i < *cursor)
                --at;
        } else {
            return std::nullopt;
        }
    }
    if (cursor)
        *cursor = at;
    return kept;
}

QString phoneDigits(const QString &text)
{
    return QString(text).remove(u'-').trimmed();
}

namespace {

bool isKnown(const std::optional<KnownCustomer> &customer, const QString &digits)
{
    // Both sides are compared without dashes, so a stored "010-1234-5678" matches the typed
    // digits. A customer with id 0 counts as unknown.
    return customer && customer->idcustomer != 0 && phoneDigits(customer->telno) == digits;
}

} // namespace

std::optional<QString> phoneEnterLookup(const QString &text, const std::optional<KnownCustomer> &customer)
{
    const QString digits = phoneDigits(text);
    if (digits.size() < 4 || digits.size() == 11 || isKnown(customer, digits))
        return std::nullopt;
    return digits;
}

PhoneFocusLost phoneFocusLost(const QString &text, const std::optional<KnownCustomer> &customer)
{
    PhoneFocusLost out;
    const QString digits = phoneDigits(text);
    if (digits.isEmpty()) {
        out.resetMileage = true;
        return out;
    }
    out.shown = formatPhoneNo(digits);
    // Other lengths are only reformatted: a ten-digit number keeps the mileage and starts no
    // look-up here. Leaving the field with the known customer's number changes nothing else
    // either.
    if (digits.size() == 11 && !isKnown(customer, digits)) {
        out.resetMileage = true;
        out.lookup = digits;
    }
    return out;
}

QString memoToggleText(bool open)
{
    return QStringLiteral("고객메모 ") + (open ? QStringLiteral("감추기") : QStringLiteral("보기"));
}

DifferenceBadge differenceBadge(std::int64_t feeDifference)
{
    if (feeDifference == 0)
        return {QStringLiteral("OK"), BadgeTone::even};
    // Positive means part of the fee is not yet covered: a difference of 5000 shows as "+5,000".
    if (feeDifference > 0)
        return {QStringLiteral("+") + formatNumber(0, double(feeDifference)), BadgeTone::missing};
    return {formatNumber(0, double(feeDifference)), BadgeTone::over};
}

QString registerButtonText(int callType, int state)
{
    // A call type outside the table, negative ones included, takes the first name, and a state
    // other than 7 or 8 reads as 접수.
    const auto &names = DrCall::callTypeString;
    const std::string_view name = callType >= 0 && size_t(callType) < names.size() ? names[size_t(callType)]
                                                                                  : names[0];
    QString word;
    switch (state) {
    case 8: word = QStringLiteral(" 대기"); break;
    case 7: word = QStringLiteral(" 문의"); break;
    default: word = QStringLiteral(" 접수"); break;
    }
    return QString::fromUtf8(name.data(), qsizetype(name.size())) + word;
}

QString earlierPaymentText(std::int64_t paidCard)
{
    return QStringLiteral("카/페 ") + formatNumber(0, double(paidCard))
           + QStringLiteral("원 결제됨. [카/페요금변경>수정]일때 자동취소");
}

QString registrationUnknownText()
{
    return QStringLiteral("접수 응답을 받지 못했습니다. 이 호출은 이미 호출 목록에 있을 수 있습니다.\n"
                          "접수·대기·문의 버튼을 누르면 보내기 전에 접수 여부를 다시 확인합니다.");
}

QString paidText(std::int64_t amount, std::int64_t vat)
{
    return QStringLiteral("카/페 ") + formatNumber(0, double(amount)) + QStringLiteral("원 (VAT ")
           + formatNumber(0, double(vat)) + QStringLiteral(") 결제 완료. 적요만 변경가능.");
}

int paymentBoxHeight(std::int64_t card, std::int64_t installmentMinimum)
{
    // The minimum itself already gets the taller box: with a minimum of 50,000, a card amount of
    // 49,999 gives 620 and 50,000 gives 740.
    return card < installmentMinimum ? 620 : 740;
}

} // namespace tavlin::call_editor
