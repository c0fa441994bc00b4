#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <string>

// What the call editor panel shows and lets the operator use in each situation, the
// keyboard rules of its fields and the texts it composes: decisions without widgets.
namespace tavlin::call_editor {

// The situation the panel is drawn for.
struct CallViewSituation final
{
    bool existingCall = false;
    // A card payment taken here (or the saved one being cancelled) is registered: most rows lock.
    bool paid = false;
    bool customerKnown = false;
    bool privateNoteVisible = true;
    bool searchPanelVisible = false;
    int searchTarget = 0; // 0 start, 1-3 via, 4 destination
    int viaCount = 0;
    bool keepsPaidCard = false;
    std::int64_t card = 0;       // the panel's card amount
    int idpaymentresult = 0;     // of the panel's payment
    int branchCount = 0;         // branches the editor can take calls for
    std::int64_t storedPaidCard = 0; // paid_card of the saved call's payment
    // The last registration's reply was lost and the look-up has not told yet.
    bool registrationUnknown = false;
};

// Which rows and controls are shown; `locked` marks the rows that take no input while paid
// (call type, branch, customer, places, results, pay type and amounts).
struct CallViewRows final
{
    bool callType = false;
    bool branchMenu = false;   // the branch field opens the menu
    bool branchSearch = false;
    bool phoneEditable = false;
    bool recentCallers = false; // "최근앱전화"
    bool history = false;       // "과거이력"
    bool memoToggle = false;
    bool privateNote = false;
    bool viaPlus = false;       // "경유+"
    bool viaDelete = false;     // "삭제"
    bool viaBlock = false;
    bool via[3] = {false, false, false};
    bool dest = false;
    bool results = false;
    bool pay = false;            // "결제"
    bool earlierPayment = false; // the saved call's card payment note
    bool paidNote = false;       // the payment taken here, with "결제취소"
    bool registerButtons = false;
    bool registrationNote = false; // the call may be on the board already
    bool modify = false;
    bool locked = false;
};

CallViewRows callViewRows(const CallViewSituation &s);

// What Enter does in a field.
enum class FieldKind { line, phone, amount, total, branchSearch, placeSearch, multiLine };
enum class EnterAction { nextField, endEditing, newLine };
EnterAction enterAction(FieldKind kind);

// Digit-only fields take the separator they display themselves ("-" in phone numbers, ","
// in amounts), so a shown value stays editable; the separator is stripped when the value is used.
bool acceptsDigitText(const QString &text, QChar separator);
// What a digit-only field keeps of a text typed or pasted into it: the text itself when it
// is accepted; the digits and the separator of a number written with blanks, brackets,
// dots or dashes ("010 1234 5678", "(02)123-4567", "010.1234.5678"); none for anything else
// (a letter refuses the whole text). `cursor` (in the text) moves with what is dropped.
std::optional<QString> digitTextKept(const QString &text, QChar separator, int *cursor = nullptr);

// The phone field's digits: "-" removed, trimmed.
QString phoneDigits(const QString &text);

// The customer the panel knows, as far as the phone rules care.
struct KnownCustomer final
{
    int idcustomer = 0;
    QString telno;
};

// Enter in the phone field: the number to look up, with the mileage reset and the customer
// dropped first; none when it has fewer than 4 or exactly 11 digits (the focus rule looks
// those up), or when it is the known customer's.
std::optional<QString> phoneEnterLookup(const QString &text, const std::optional<KnownCustomer> &customer);

// The phone field lost the focus.
struct PhoneFocusLost final
{
    QString shown;              // what the field shows now
    bool resetMileage = false;  // mileage "0", no usable-mileage text, mileage locked
    std::optional<QString> lookup;
};
PhoneFocusLost phoneFocusLost(const QString &text, const std::optional<KnownCustomer> &customer);

// "고객메모 감추기" / "고객메모 보기".
QString memoToggleText(bool open);

// The difference badge of the total row.
enum class BadgeTone { even, missing, over };
struct DifferenceBadge final
{
    QString text;
    BadgeTone tone = BadgeTone::even;
};
DifferenceBadge differenceBadge(std::int64_t feeDifference);

// "대리운전 접수" and so on: the call type's name and the state's word.
QString registerButtonText(int callType, int state);
QString earlierPaymentText(std::int64_t paidCard);
QString paidText(std::int64_t amount, std::int64_t vat);
// Above the register buttons while a registration whose reply was lost is not told apart.
QString registrationUnknownText();

// The payment overlay's box: 460 wide, taller when the installment choice shows.
constexpr int kPaymentBoxWidth = 460;
int paymentBoxHeight(std::int64_t card, std::int64_t installmentMinimum);

} // namespace tavlin::call_editor
