/*
 * Builds the widgets for one selected call and reports each button press as a signal carrying the
 * action and the call's id. The constructor lays out badge, particulars and buttons in a row with
 * the boxes below, and detailVisibility() decides which state buttons and boxes the call gets.
 * Typed text and radio choices are written straight into the two input structs, so they survive
 * this view, and both structs must outlive it. After building, the view is only adjusted in place:
 * the driver line is put in, the driver box shown or hidden, fields cleared or brought up to date.
 * When followHandover() returns false, the caller has to build a new view.
 */
#include "scenes/board/dr_call_list_detail.h"

#include "app/kit/flow_layout.h"
#include "app/kit/fields/phone_field.h"
#include "app/kit/radio_group.h"
#include "core/handover/call_handover.h"
#include "common/public.h"
#include "core/board/dr_call_list_filters.h"
#include "scenes/board/scene_dr_call_list.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>


namespace tavlin {

namespace {

// Reads the bytes as UTF-8 and copies them, so the result does not depend on the record staying
// alive.
QString text(std::string_view s)
{
    return QString::fromUtf8(s);
}

} // namespace

// item is read only while building, and its call must already be loaded because buildParticulars()
// dereferences it. Afterwards just the id is kept, so the row may be replaced while the view
// stands.
DrCallDetailView::DrCallDetailView(const DrCallItem &item, DrCallSelectionInputs &inputs, HandoverInputs &handover,
                                   QWidget *parent, bool driversLoaded)
    : QFrame(parent), m_inputs(inputs), m_handover(handover), m_iddrcall(item.iddrcall)
{
    setObjectName(QStringLiteral("drCallListDetail"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 8, 12, 8);
    auto *row = new QHBoxLayout;
    row->setSpacing(16);

    auto *badge = new QLabel(item.getStateString(), this);
    badge->setObjectName(QStringLiteral("drCallListStateBadge"));
    badge->setFixedSize(48, 48);
    badge->setAlignment(Qt::AlignCenter);
    // A dynamic property that a style sheet can select on. It is set before the badge is first
    // shown; changed later, it would need the style applied again.
    badge->setProperty("callState", item.state);
    row->addWidget(badge, 0, Qt::AlignTop);
    row->addWidget(buildParticulars(item), 1);
    row->addWidget(buildButtons(item, driversLoaded), 0, Qt::AlignTop);
    column->addLayout(row);
    column->addWidget(buildBoxes(item, driversLoaded));
}

// An action whose condition was false while building has no entry, so callers must be ready for
// null.
QPushButton *DrCallDetailView::button(DetailAction action) const
{
    for (const auto &[a, b] : m_buttons)
        if (a == action)
            return b;
    return nullptr;
}

// Takes ownership of line either way: it is deleted here or becomes a child of the box. The caller
// must not use the pointer afterwards.
void DrCallDetailView::setDriverLine(QWidget *line)
{
    if (!m_driverBox) {
        delete line;
        return;
    }
    line->setParent(m_driverBox);
    // The box always has a layout by now, since buildBoxes() gives it one as soon as it creates
    // it.
    m_driverBox->layout()->addWidget(line);
}

// Changes visibility only, so the driver line and anything typed elsewhere in the detail stay as
// they are. Does nothing for a call that has no driver box.
void DrCallDetailView::showDriverBox(bool driversLoaded)
{
    if (m_driverBox)
        m_driverBox->setVisible(driversLoaded);
}

bool DrCallDetailView::followHandover()
{
    // The order logi, cmaner, icon must match the list stored in buildBoxes(). Built with {true,
    // false, true}, switching cmaner on gives {true, true, true}; the lists differ and the method
    // returns before touching a field.
    const QList<bool> use{m_handover.logi.use, m_handover.cmaner.use, m_handover.icon.use};
    if (use != m_handoverUse)
        return false;
    for (const HandoverBox &box : std::as_const(m_handoverBoxes)) {
        // setText() moves the cursor to the end and drops the undo history even when the text is
        // the same, so an unchanged field is left alone.
        if (box.did->text() != box.in->did)
            box.did->setText(box.in->did);
        box.regType->showChecked(box.in->regType);
    }
    return true;
}

void DrCallDetailView::clearExternalDriver()
{
    // clear() fires textChanged, so the bound handlers empty the stored inputs as well. The list
    // is empty when the call has no external driver box.
    for (QLineEdit *field : std::as_const(m_externalDriverFields))
        field->clear();
}

// face: one of the action faces of the app style sheet (own, done, cancel, receipt, cmaner, icon).
QPushButton *DrCallDetailView::actionButton(DetailAction action, const QString &label, const char *face,
                                            QWidget *parent)
{
    auto *b = new QPushButton(label, parent);
    b->setMinimumSize(96, 30);
    b->setProperty("actionFace", QLatin1String(face));
    // Sends the id this view was built for, whatever row is selected at the time of the press.
    connect(b, &QPushButton::clicked, this, [this, action] { emit actionRequested(action, m_iddrcall); });
    m_buttons.append({action, b});
    return b;
}

namespace {

// A phone field that keeps what it shows in `store`.
PhoneField *boundPhoneField(const QString &hint, QString &store, QWidget *parent)
{
    // The field keeps a reference to store, so store must live at least as long as the field. The
    // first text is set before the handler is connected and is therefore not written back.
    auto *field = new PhoneField(parent);
    field->setText(store);
    field->setPlaceholderText(hint);
    QObject::connect(field, &QLineEdit::textChanged, field, [&store](const QString &t) { store = t; });
    return field;
}

} // namespace

QWidget *DrCallDetailView::buildParticulars(const DrCallItem &item)
{
    const DrCall &call = *item.drCall;
    auto *box = new QWidget(this);
    auto *lines = new QVBoxLayout(box);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(4);
    const auto line = [&](const QString &t) {
        auto *l = new QLabel(t, box);
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        lines->addWidget(l);
        return l;
    };

    auto *customer = new QHBoxLayout;
    customer->setSpacing(6);
    customer->addWidget(new QLabel(QStringLiteral("고객 "), box));
    const QString telno = text(item.telno());
    auto *phone = new QPushButton(formatPhoneNo(telno), box);
    phone->setObjectName(QStringLiteral("drCallListCustomerPhone"));
    connect(phone, &QPushButton::clicked, this,
            [this] { emit actionRequested(DetailAction::copyPhone, m_iddrcall); });
    // This button and the next are made without actionButton(), so they must be listed by hand or
    // button() and actionButtons() would miss them.
    m_buttons.append({DetailAction::copyPhone, phone});
    customer->addWidget(phone);
    auto *manage = new QPushButton(QStringLiteral("고객관리"), box);
    connect(manage, &QPushButton::clicked, this,
            [this] { emit actionRequested(DetailAction::manageCustomer, m_iddrcall); });
    m_buttons.append({DetailAction::manageCustomer, manage});
    customer->addWidget(manage);
    customer->addWidget(new QLabel(text(item.name()), box));
    customer->addStretch(1);
    lines->addLayout(customer);

    auto *payment = new QHBoxLayout;
    payment->setSpacing(6);
    payment->addWidget(new QLabel(text(call.getPaymentString()), box));
    if (call.payment) {
        // The card amount still owed. With card 30000 and paidCard 10000 it is 20000, and a
        // payable call shows the sum and the pay button; with paidCard 30000 it is 0 and neither
        // appears.
        const int unpaid = call.payment->card - call.payment->paidCard;
        if (item.isPayableCall() && unpaid > 0) {
            auto *due = new QLabel(QStringLiteral(" / 미결제(카드/페이): ") + formatNumber(0, unpaid) + QStringLiteral("원"), box);
            due->setObjectName(QStringLiteral("drCallListPaymentDue"));
            payment->addWidget(due);
            payment->addWidget(actionButton(DetailAction::pay, QStringLiteral("결제"), "own", box));
        }
        // Tested apart from the unpaid amount, so a partly paid call can show both the pay and the
        // receipt button.
        if (call.payment->idpaymentresult != 0 && call.payment->paidCard > 0)
            payment->addWidget(actionButton(DetailAction::receipt, QStringLiteral("영수증"), "receipt", box));
    }
    payment->addStretch(1);
    lines->addLayout(payment);

    line(QStringLiteral("출발: ") + text(item.start()));
    // Shows at most the first three stops: with five in the call, the last two are left out.
    for (std::size_t i = 0; i < call.via.size() && i < 3; ++i)
        line(QStringLiteral("경유: ") + text(call.via[i].toString()));
    line(QStringLiteral("도착: ") + text(item.dest()));
    if (call.driver)
        line(QStringLiteral("기사: ") + text(call.driver->name) + QStringLiteral(" / ") +
             formatPhoneNo(text(call.driver->telno)));
    // The name alone decides: a phone number stored without a name shows no line. The test does
    // not look at call.driver, so both driver lines can appear.
    if (!call.drvextName.empty())
        line(QStringLiteral("외부배차: ") + text(call.drvextName) + QStringLiteral(" / ") +
             formatPhoneNo(text(call.drvextTelno)));
    line(QStringLiteral("등록 ") + text(item.regdate()) + QStringLiteral(" / 최종 ") + text(item.updatedate()));
    return box;
}

QWidget *DrCallDetailView::buildButtons(const DrCallItem &item, bool driversLoaded)
{
    const DetailVisibility v = detailVisibility(item, driversLoaded);
    auto *box = new QWidget(this);
    auto *grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(6);
    const char *own = "own";
    int first = 0;
    int second = 0;
    // Each column counts its own rows and only shown buttons advance the count, so hidden ones
    // leave no gap. With toNormal hidden and toWait shown, toWait takes row 0 of the first column.
    const auto add = [&](bool shown, int column, DetailAction action, const QString &label, const char *face) {
        if (!shown)
            return;
        grid->addWidget(actionButton(action, label, face, box), column == 0 ? first++ : second++, column);
    };
    add(v.toNormal, 0, DetailAction::toNormal, QStringLiteral("접수로 변경"), own);
    add(v.toWait, 0, DetailAction::toWait, QStringLiteral("대기로 변경"), own);
    add(v.toInquiry, 0, DetailAction::toInquiry, QStringLiteral("문의로 변경"), own);
    // v.done governs more than its name says: modify, done, exportCall and cancel appear together,
    // and buildBoxes() uses it for the hand-over boxes too.
    add(v.done, 0, DetailAction::modify, QStringLiteral("수정"), own);
    add(v.reApply, 1, DetailAction::reApply, QStringLiteral("재접수"), own);
    add(v.done, 1, DetailAction::done, QStringLiteral("완료"), "done");
    add(v.done, 1, DetailAction::exportCall, QStringLiteral("이관"), own);
    add(v.baechaCancel, 1, DetailAction::baechaCancel, QStringLiteral("배차 취소"), own);
    add(v.done, 1, DetailAction::cancel, QStringLiteral("취소"), "cancel");
    add(v.refund, 1, DetailAction::refund, QStringLiteral("환불"), "cancel");
    return box;
}

QWidget *DrCallDetailView::buildBoxes(const DrCallItem &item, bool driversLoaded)
{
    const DetailVisibility v = detailVisibility(item, driversLoaded);
    // The boxes wrap onto a second line rather than squeeze their fields.
    auto *box = new QWidget(this);
    auto *row = new FlowLayout(box, 12, 6);
    row->setContentsMargins(0, 6, 0, 0);
    const auto frame = [&](const QString &name) {
        auto *f = new QFrame(box);
        f->setObjectName(name);
        row->addWidget(f);
        return f;
    };
    // Keyed on externalDriverBox, not driverBox, so the box exists even while the driver list is
    // missing. It just stays hidden, and showDriverBox() can reveal it without a rebuild.
    if (v.externalDriverBox) {
        // The board puts the driver line in (setDriverLine); it shows with the driver list.
        m_driverBox = frame(QStringLiteral("drCallListDriverBox"));
        auto *l = new QHBoxLayout(m_driverBox);
        l->setContentsMargins(0, 0, 0, 0);
        m_driverBox->setVisible(v.driverBox);
    }
    if (v.externalDriverBox) {
        auto *f = frame(QStringLiteral("drCallListExternalDriverBox"));
        auto *l = new QHBoxLayout(f);
        // Starts from the kept inputs, so what was typed comes back when the detail is rebuilt for
        // the same call.
        auto *name = new QLineEdit(m_inputs.extDriverName, f);
        name->setPlaceholderText(QStringLiteral("기사 이름 입력"));
        name->setFixedWidth(120);
        connect(name, &QLineEdit::textChanged, this, [this](const QString &t) { m_inputs.extDriverName = t; });
        auto *phone = boundPhoneField(QStringLiteral("기사 전화번호"), m_inputs.extDriverTelno, f);
        phone->setFixedWidth(130);
        // Enter in the name field moves on to the phone. qOverload picks the setFocus() without
        // arguments, as QWidget has another that takes a focus reason.
        connect(name, &QLineEdit::returnPressed, phone, qOverload<>(&QWidget::setFocus));
        m_externalDriverFields = {name, phone};
        l->addWidget(name);
        l->addWidget(phone);
        l->addWidget(actionButton(DetailAction::saveExternalDriver, QStringLiteral("외부배차 자료저장"), "own", f));
    }
    // Stored even when no hand-over box is built. An empty list would never equal the three flags
    // in followHandover(), which would then ask for a new detail every time.
    m_handoverUse = {m_handover.logi.use, m_handover.cmaner.use, m_handover.icon.use};
    if (v.done) {
        struct Program
        {
            const char *name;
            HandoverProgramInputs &in;
            const char *hint;
            DetailAction action;
            const char *button;
            const char *face;
        };
        // The boxes flow in this order. Each entry refers into m_handover itself, so edits reach
        // the caller's settings.
        const Program programs[] = {
            {"drCallListLogiBox", m_handover.logi, "로지 지사 전화번호", DetailAction::handOverLogi, "로지\n내보내기", "done"},
            {"drCallListCmanerBox", m_handover.cmaner, "콜마너 지사 전화번호", DetailAction::handOverCmaner,
             "콜마너\n내보내기", "cmaner"},
            {"drCallListIconBox", m_handover.icon, "아이콘 지사 전화번호", DetailAction::handOverIcon, "아이콘\n내보내기",
             "icon"},
        };
        for (const Program &p : programs) {
            if (!p.in.use)
                continue;
            auto *f = frame(QLatin1String(p.name));
            auto *l = new QHBoxLayout(f);
            auto *left = new QVBoxLayout;
            auto *did = boundPhoneField(QString::fromUtf8(p.hint), p.in.did, f);
            did->setFixedWidth(150);
            left->addWidget(did);
            auto *radios = new QHBoxLayout;
            auto *group = new RadioGroup(f);
            for (const CallType &choice : regTypeChoices()) {
                auto *radio = new QRadioButton(choice.label, f);
                // If no choice equals the stored regType, none starts checked and the stored value
                // stays until the operator clicks one.
                radio->setChecked(choice.value == p.in.regType);
                group->add(radio, choice.value);
                radios->addWidget(radio);
            }
            // Points into m_handover. The handler outlives the local table, so it must not capture
            // p.
            int *regType = &p.in.regType;
            // idClicked comes only from a user's click, so a choice shown by followHandover() is
            // not written back through here.
            connect(group, &QButtonGroup::idClicked, this, [regType](int value) { *regType = value; });
            left->addLayout(radios);
            l->addLayout(left);
            // Lets followHandover() update this box later. The widgets are descendants of this
            // view, so the pointers stay good as long as it does.
            m_handoverBoxes.append({&p.in, did, group});
            auto *button = actionButton(p.action, QString::fromUtf8(p.button), p.face, f);
            // Replaces the minimum of 30 set by actionButton(), because these labels take two
            // lines.
            button->setMinimumHeight(52);
            // The hand-over buttons share this object name; tell them apart by action, through
            // button().
            button->setObjectName(QStringLiteral("drCallListExportButton"));
            l->addWidget(button);
        }
    }
    return box;
}

} // namespace tavlin
