/*
 * Builds the detail area of one call row out of a state badge, the particulars, the action buttons
 * and the driver and hand-over boxes. All of it is made once in the constructor from the item, so
 * a changed row needs a new view. Which buttons and boxes appear is decided by detailVisibility,
 * asked with the same arguments for both. Action buttons start disabled, and the board parts find
 * them by label, object name or property, which makes those strings a contract. What the operator
 * types or picks goes straight into the shared DrCallSelectionInputs, which must outlive the view
 * and fills the fields of the next one.
 */
#include "scenes/dr_call_list_detail.h"

#include "app/flow_layout.h"
#include "common/public.h"
#include "core/dr_call_list_filters.h"
#include "scenes/scene_dr_call_list.h"

#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <array>

namespace tavlin {

namespace {

QString text(const std::string &s)
{
    return QString::fromStdString(s);
}

// A field that shows its phone number with dashes once the focus leaves it.
class PhoneField final : public QLineEdit
{
public:
    // The store is kept by reference and must outlive the field. It gives the first text through
    // the base constructor, before the connection below exists, so building the field writes
    // nothing back.
    PhoneField(const QString &hint, QString &store, QWidget *parent) : QLineEdit(store, parent), m_store(store)
    {
        setPlaceholderText(hint);
        // Typing is held to digits and dashes, and an empty field is valid.
        setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9-]*")), this));
        connect(this, &QLineEdit::textChanged, this, [this](const QString &t) { m_store = t; });
    }

protected:
    void focusOutEvent(QFocusEvent *event) override
    {
        // The base class goes first so that the line edit ends its own focus handling before the
        // text is replaced.
        QLineEdit::focusOutEvent(event);
        const QString trimmed = QLineEdit::text().trimmed();
        // An empty field stays as it is. Setting the text emits textChanged, so the store receives
        // the formatted number too.
        if (!trimmed.isEmpty())
            setText(formatPhoneNo(trimmed));
    }

private:
    QString &m_store;
};

// face: one of the action faces of the app style sheet (own, done, cancel, receipt, cmaner, icon).
QPushButton *actionButton(const QString &label, const char *face, QWidget *parent)
{
    auto *b = new QPushButton(label, parent);
    b->setMinimumSize(96, 30);
    // The style sheet selects the colours by this property, so it is set before the button is
    // first shown.
    b->setProperty("actionFace", QLatin1String(face));
    // Wired by the board part that owns the action.
    b->setEnabled(false);
    return b;
}

} // namespace

// The item must have its call loaded, because buildParticulars reads it without asking. The inputs
// are held by reference, while the item is used only during construction.
DrCallDetailView::DrCallDetailView(const DrCallItem &item, DrCallSelectionInputs &inputs, QWidget *parent,
                                   bool driversLoaded)
    : QFrame(parent), m_inputs(inputs)
{
    setObjectName(QStringLiteral("callDetail"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 8, 12, 8);
    auto *row = new QHBoxLayout;
    row->setSpacing(16);

    auto *badge = new QLabel(item.getStateString(), this);
    badge->setObjectName(QStringLiteral("stateBadge"));
    badge->setFixedSize(48, 48);
    badge->setAlignment(Qt::AlignCenter);
    // The raw state is set as a property beside the visible text, so that a style can depend on
    // it.
    badge->setProperty("callState", item.state);
    row->addWidget(badge, 0, Qt::AlignTop);
    row->addWidget(buildParticulars(item), 1);
    row->addWidget(buildButtons(item, driversLoaded), 0, Qt::AlignTop);
    column->addLayout(row);
    column->addWidget(buildBoxes(item, driversLoaded));
}

QWidget *DrCallDetailView::buildParticulars(const DrCallItem &item)
{
    const DrCall &call = *item.drCall;
    auto *box = new QWidget(this);
    auto *lines = new QVBoxLayout(box);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(4);
    // Each line can be marked with the mouse, so the operator can copy part of an address or a
    // name.
    const auto line = [&](const QString &t) {
        auto *l = new QLabel(t, box);
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        lines->addWidget(l);
        return l;
    };

    auto *customer = new QHBoxLayout;
    customer->setSpacing(6);
    customer->addWidget(new QLabel(QStringLiteral("고객 "), box));
    const QString telno = text(item.telno);
    auto *phone = new QPushButton(formatPhoneNo(telno), box);
    phone->setObjectName(QStringLiteral("customerPhone"));
    // The clipboard gets the number as stored, while the button shows it formatted.
    connect(phone, &QPushButton::clicked, this, [this, telno] {
        QApplication::clipboard()->setText(telno);
        emit notice(QStringLiteral("전화번호를 복사하였습니다."));
    });
    customer->addWidget(phone);
    auto *manage = new QPushButton(QStringLiteral("고객관리"), box);
    // Branch and phone are copied for the lambda, since the item is only a reference and need not
    // live until the press.
    const int idbranch = item.idbranch;
    connect(manage, &QPushButton::clicked, this, [this, idbranch, telno] { emit customerSelected(idbranch, telno); });
    customer->addWidget(manage);
    customer->addWidget(new QLabel(text(item.name), box));
    customer->addStretch(1);
    lines->addLayout(customer);

    auto *payment = new QHBoxLayout;
    payment->setSpacing(6);
    payment->addWidget(new QLabel(text(call.getPaymentString()), box));
    if (call.payment) {
        // With 30000 to pay by card and 10000 already paid, 20000 is shown as due together with
        // the pay button. Once 30000 is paid the rest is 0 and both are left out, as they are for
        // a call that is not payable.
        const int unpaid = call.payment->card - call.payment->paidCard;
        if (item.isPayableCall() && unpaid > 0) {
            auto *due = new QLabel(QStringLiteral(" / 미결제(카드/페이): ") + formatNumber(0, unpaid) + QStringLiteral("원"), box);
            due->setObjectName(QStringLiteral("paymentDue"));
            payment->addWidget(due);
            payment->addWidget(actionButton(QStringLiteral("결제"), "own", box));
        }
        // A receipt needs a payment result as well as a paid amount. This is checked apart from
        // the rest due, so a partly paid call can show the pay and the receipt button side by
        // side.
        if (call.payment->idpaymentresult != 0 && call.payment->paidCard > 0)
            payment->addWidget(actionButton(QStringLiteral("영수증"), "receipt", box));
    }
    payment->addStretch(1);
    lines->addLayout(payment);

    line(QStringLiteral("출발: ") + text(item.start));
    // At most three stops are listed: of five, the first three get a line and the other two are
    // not shown.
    for (std::size_t i = 0; i < call.via.size() && i < 3; ++i)
        line(QStringLiteral("경유: ") + text(call.via[i].toString()));
    line(QStringLiteral("도착: ") + text(item.dest));
    if (call.driver)
        line(QStringLiteral("기사: ") + text(call.driver->name) + QStringLiteral(" / ") +
             formatPhoneNo(text(call.driver->telno)));
    // Decided by the name alone: a phone number without a name gives no line. This does not depend
    // on the driver above, so both lines can appear.
    if (!call.drvextName.empty())
        line(QStringLiteral("외부배차: ") + text(call.drvextName) + QStringLiteral(" / ") +
             formatPhoneNo(text(call.drvextTelno)));
    line(QStringLiteral("등록 ") + text(item.regdate) + QStringLiteral(" / 최종 ") + text(item.updatedate));
    return box;
}

QWidget *DrCallDetailView::buildButtons(const DrCallItem &item, bool driversLoaded)
{
    // The same flags are worked out again in buildBoxes. Both calls need the same driversLoaded,
    // or buttons and boxes would follow different rules.
    const DetailVisibility v = detailVisibility(item, driversLoaded);
    auto *box = new QWidget(this);
    auto *grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(6);
    const char *own = "own";
    // Each column counts its own rows, and a hidden button uses none. If only toWait and done are
    // set, the first column holds 대기로 변경 in row 0 and 수정 in row 1, with no gap for the two left
    // out.
    int first = 0;
    int second = 0;
    const auto add = [&](bool shown, int column, const QString &label, const char *face) {
        if (!shown)
            return;
        grid->addWidget(actionButton(label, face, box), column == 0 ? first++ : second++, column);
    };
    // The order of these calls is the order on screen. The done flag alone governs four buttons:
    // 수정, 완료, 이관 and 취소.
    add(v.toNormal, 0, QStringLiteral("접수로 변경"), own);
    add(v.toWait, 0, QStringLiteral("대기로 변경"), own);
    add(v.toInquiry, 0, QStringLiteral("문의로 변경"), own);
    add(v.done, 0, QStringLiteral("수정"), own);
    add(v.reApply, 1, QStringLiteral("재접수"), own);
    add(v.done, 1, QStringLiteral("완료"), "done");
    add(v.done, 1, QStringLiteral("이관"), own);
    add(v.baechaCancel, 1, QStringLiteral("배차 취소"), own);
    add(v.done, 1, QStringLiteral("취소"), "cancel");
    add(v.refund, 1, QStringLiteral("환불"), "cancel");
    return box;
}

QWidget *DrCallDetailView::buildBoxes(const DrCallItem &item, bool driversLoaded)
{
    const DetailVisibility v = detailVisibility(item, driversLoaded);
    // The boxes wrap onto a second line rather than squeeze their fields.
    auto *box = new QWidget(this);
    auto *row = new FlowLayout(box, 12, 6);
    row->setContentsMargins(0, 6, 0, 0);
    // The names given here are used for lookups from outside: DrCallListActions finds driverBox to
    // fill it and externalDriverBox to clear its fields.
    const auto frame = [&](const QString &name) {
        auto *f = new QFrame(box);
        f->setObjectName(name);
        row->addWidget(f);
        return f;
    };
    if (v.driverBox) {
        // Driver search and pick are filled by the driver part; the box stands ready for it.
        auto *f = frame(QStringLiteral("driverBox"));
        // Placeholders only: DrCallListActions::attach deletes these widgets and this layout and
        // puts the driver line in their place.
        auto *l = new QHBoxLayout(f);
        auto *search = new QLineEdit(f);
        search->setPlaceholderText(QStringLiteral("이름/전화번호 검색"));
        l->addWidget(search);
        auto *pick = new QLineEdit(f);
        pick->setPlaceholderText(QStringLiteral("기사 선택"));
        pick->setReadOnly(true);
        l->addWidget(pick);
        l->addWidget(actionButton(QStringLiteral("배차"), "own", f));
    }
    if (v.externalDriverBox) {
        auto *f = frame(QStringLiteral("externalDriverBox"));
        auto *l = new QHBoxLayout(f);
        // Starts from the stored text, so a detail that is built again for the same row, as when
        // the driver list arrives, keeps what was typed.
        auto *name = new QLineEdit(m_inputs.extDriverName, f);
        name->setPlaceholderText(QStringLiteral("기사 이름 입력"));
        name->setFixedWidth(120);
        connect(name, &QLineEdit::textChanged, this, [this](const QString &t) { m_inputs.extDriverName = t; });
        auto *phone = new PhoneField(QStringLiteral("기사 전화번호"), m_inputs.extDriverTelno, f);
        phone->setFixedWidth(130);
        // Enter in the name moves on to the phone number; it does not save.
        connect(name, &QLineEdit::returnPressed, phone, qOverload<>(&QWidget::setFocus));
        l->addWidget(name);
        l->addWidget(phone);
        l->addWidget(actionButton(QStringLiteral("외부배차 자료저장"), "own", f));
    }
    if (v.done) {
        // The pointers lead into the shared inputs, so one loop can build all three boxes and each
        // still writes to its own program's values.
        struct Program
        {
            const char *name;
            bool use;
            QString *did;
            int *regType;
            const char *hint;
            const char *button;
            const char *face;
        };
        const Program programs[] = {
            {"logiBox", m_inputs.logiUse, &m_inputs.logiDid, &m_inputs.logiRegType, "로지 지사 전화번호",
             "로지\n내보내기", "done"},
            {"cmanerBox", m_inputs.cmanerUse, &m_inputs.cmanerDid, &m_inputs.cmanerRegType, "콜마너 지사 전화번호",
             "콜마너\n내보내기", "cmaner"},
            {"iconBox", m_inputs.iconUse, &m_inputs.iconDid, &m_inputs.iconRegType, "아이콘 지사 전화번호",
             "아이콘\n내보내기", "icon"},
        };
        for (const Program &p : programs) {
            // The flags are read while building, so a program switched on later appears only in a
            // detail built after that.
            if (!p.use)
                continue;
            auto *f = frame(QLatin1String(p.name));
            auto *l = new QHBoxLayout(f);
            auto *left = new QVBoxLayout;
            auto *did = new PhoneField(QString::fromUtf8(p.hint), *p.did, f);
            did->setFixedWidth(150);
            left->addWidget(did);
            auto *radios = new QHBoxLayout;
            auto *group = new QButtonGroup(f);
            for (const CallType &choice : regTypeChoices()) {
                auto *radio = new QRadioButton(choice.label, f);
                // The radio whose value equals the stored one is marked. If none matches, none is
                // marked and the stored value stays until the operator presses one.
                radio->setChecked(choice.value == *p.regType);
                group->addButton(radio, choice.value);
                radios->addWidget(radio);
            }
            // The table is local and gone when a radio is pressed, so the lambda takes the pointer
            // into the inputs and not the table entry. Only presses emit idClicked, so marking the
            // first choice above writes nothing.
            int *regType = p.regType;
            connect(group, &QButtonGroup::idClicked, this, [regType](int value) { *regType = value; });
            left->addLayout(radios);
            l->addLayout(left);
            auto *button = actionButton(QString::fromUtf8(p.button), p.face, f);
            button->setMinimumHeight(52);
            // The hand-over part wires it: 1 Logi, 3 Callmaner, 4 Icon.
            button->setObjectName(QStringLiteral("exportButton"));
            // The distance from the start of the table is the position of the entry: cmanerBox is
            // at 1 and gets 3. Both lists must therefore keep the same order.
            button->setProperty("programType", std::array{1, 3, 4}[&p - programs]);
            l->addWidget(button);
        }
    }
    return box;
}

} // namespace tavlin
