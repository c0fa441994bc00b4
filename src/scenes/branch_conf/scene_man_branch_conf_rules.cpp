// The fee, payment-method and mileage sections of the branch settings screen, and the
// filling of every section's fields from its form.
#include "scenes/branch_conf/scene_man_branch_conf.h"

#include "app/kit/radio_group.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace tavlin {

namespace {

// Indexed by call type and used as prefixes of the mileage reward rows. The section titles in
// buildBody have their own list in the same order.
const std::array<QString, kCallTypeCount> kCallTypeLabels{QStringLiteral("대리운전"), QStringLiteral("탁송"),
                                                          QStringLiteral("퀵서비스"), QStringLiteral("꽃배달")};

// Shows a merchant key masked except while the field has the focus.
class MaskWhileIdle final : public QObject
{
public:
    using QObject::QObject;

protected:
    // Sees the event before the field does and changes just the echo mode. The text itself is
    // untouched, so text() returns the real key while dots are shown. A window that loses
    // activation also sends FocusOut, which masks the key again.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (auto *field = qobject_cast<QLineEdit *>(watched)) {
            if (event->type() == QEvent::FocusIn)
                field->setEchoMode(QLineEdit::Normal);
            else if (event->type() == QEvent::FocusOut)
                field->setEchoMode(QLineEdit::Password);
        }
        // The field still has to handle the event itself, for its cursor and for editingFinished.
        return false;
    }
};

// Wraps field and a unit label in a box that becomes the field's parent and goes into the grid in
// its place. Callers whose unit changes later ask for the label through unitLabel; the others
// leave it null.
QWidget *withUnit(QWidget *parent, QLineEdit *field, const QString &unit, QLabel **unitLabel = nullptr)
{
    auto *box = new QWidget(parent);
    auto *line = new QHBoxLayout(box);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(field);
    auto *label = new QLabel(unit, box);
    label->setObjectName(QStringLiteral("manBranchConfUnit"));
    label->setMinimumWidth(28);
    line->addWidget(label);
    if (unitLabel)
        *unitLabel = label;
    field->setParent(box);
    return box;
}

void setFieldText(QLineEdit *field, const QString &text)
{
    // setText moves the cursor to the end and clears the undo history even for the same text, so a
    // field that already agrees is left alone. A field that is not built is skipped.
    if (field && field->text() != text)
        field->setText(text);
}

} // namespace

QWidget *ManBranchConfSceneState::buildFeePanel(QWidget *parent, int callType)
{
    // Refers to the member, not a copy: what is stored through it is what fillForms, redrawChoices
    // and focusField read later.
    FeeWidgets &w = m_fees[size_t(callType)];
    QGridLayout *grid = nullptr;
    QVBoxLayout *column = nullptr;
    QWidget *panel = newPanel(parent, &grid, &column);

    auto *table = new QWidget(panel);
    w.useFeeTable = choiceGroup(table, {{QStringLiteral("사용안함"), 0}, {QStringLiteral("사용"), 1}},
                                [this, callType](int id) { m_controller->setUseFeeTable(callType, id == 1); });
    addRow(grid, QStringLiteral("요금표"), table,
           QStringLiteral("・미사용: 요금표가 따로 없고 아래의 설정대로 요금이 계산될 경우 선택하면 됩니다.\n"
                          "・사용: 요금표가 따로 있습니다. 단, 요금표에 없는 호출의 경우는 아래의 설정대로 요금이 계산됩니다."));

    struct Row
    {
        FeeForm::Field field;
        const char16_t *hint;
        const char16_t *unit;
        const char16_t *help;
    };
    // The order here is the order on screen and for Tab. The fields are stored by their enum
    // value, so rows can be moved without touching the form.
    const Row rows[] = {
        {FeeForm::baseFee, u"기본요금", u" 원", u"・[기본요금 적용거리] 이하의 경우 이 요금이 적용됩니다."},
        {FeeForm::baseFeeDistance, u"기본요금거리", u" Km", u"・이 거리이하는 기본요금이 적용됩니다."},
        {FeeForm::surchargeFee, u"추가요금", u" 원",
         u"・[추가요금거리]마다 이 요금이 추가로 적용됩니다.\n"
         u"예) 1Km 마다 2천원의 추가요금을 부가할 경우, 추가요금에 2000을 입력하고, 추가요금거리에 1을 입력하면 됩니다."},
        {FeeForm::suchargeDistance, u"추가요금거리", u" Km", u"・추가요금이 추가될 거리입니다."},
        {FeeForm::feePremium, u"프리미엄추가요금", u" 원", u"・프리미엄 요금 선택 시에 이 금액만큼 요금을 추가합니다."},
    };
    for (const Row &r : rows) {
        // Distances may have a fraction, such as 1.5 Km, while amounts in won are whole numbers.
        const bool decimal = r.field == FeeForm::baseFeeDistance || r.field == FeeForm::suchargeDistance;
        // The enum value is copied into the lambda, since r and the rows array are gone by the
        // time somebody types.
        auto *field = numberField(panel, QString::fromUtf16(r.hint), decimal,
                                  [this, callType, f = r.field](const QString &text) {
                                      m_controller->setFeeText(callType, f, text);
                                  });
        w.fields[size_t(r.field)] = field;
        // The premium row differs in the object names of its label and help alone; its field works
        // like the others.
        const bool premium = r.field == FeeForm::feePremium;
        addRow(grid, feeFieldLabel(r.field), withUnit(panel, field, QString::fromUtf16(r.unit)),
               QString::fromUtf16(r.help), premium ? "manBranchConfPremiumLabel" : "manBranchConfRowLabel",
               premium ? "manBranchConfPremiumHelp" : "manBranchConfHelp");
    }
    column->addWidget(buildButtonRow(panel, ConfKind::fee, QStringLiteral("요금 저장"),
                                     [this, callType] { m_controller->onFeeConfApplySelected(callType); }));
    return panel;
}

QWidget *ManBranchConfSceneState::buildPaymentPanel(QWidget *parent, int callType)
{
    PaymentWidgets &w = m_payments[size_t(callType)];
    QGridLayout *grid = nullptr;
    QVBoxLayout *column = nullptr;
    QWidget *panel = newPanel(parent, &grid, &column);

    // Every choice of the section goes to the controller at once.
    const auto choices = [this, callType] {
        // Looked up at the click, not when the lambda is made: at that point the groups below do
        // not exist yet.
        const PaymentWidgets &p = m_payments[size_t(callType)];
        // Carries the choices alone. The texts of this form are left unset, as the fields send
        // theirs through setPaymentText.
        PaymentForm form;
        form.state = p.state->checkedId();
        // Having nothing checked gives -1, which this comparison turns into "not allowed"; the two
        // switches below work the same way.
        form.allowOnFail = p.allowOnFail->checkedId() == 1;
        form.feeChangeEn = p.feeChangeEn->checkedId() == 1;
        form.installmentEn = p.installmentEn->checkedId() == 1;
        // checkedId is -1 when no radio is checked, which can happen if the stored company has no
        // radio here. The controller's value is then kept, so that a click on another choice does
        // not replace it with -1.
        form.idpaymcomp = p.idpaymcomp->checkedId() < 0 ? m_controller->paymentForm(callType).idpaymcomp
                                                        : p.idpaymcomp->checkedId();
        // The same for the state: a stored value other than 0 or 1 has no radio and must survive a
        // click elsewhere in the section.
        if (form.state < 0)
            form.state = m_controller->paymentForm(callType).state;
        m_controller->setPaymentChoices(callType, form);
    };
    // Takes the group by reference to set the member pointer directly. It captures by reference
    // and may be used just within this function, while the click handler gets its own copy of
    // choices.
    const auto switchRow = [&](QPointer<RadioGroup> &group, const QString &label, const QString &off,
                               const QString &help) {
        auto *box = new QWidget(panel);
        group = choiceGroup(box, {{off, 0}, {QStringLiteral("허용"), 1}}, [choices](int) { choices(); });
        addRow(grid, label, box, help);
    };
    auto *stateBox = new QWidget(panel);
    w.state = choiceGroup(stateBox, {{QStringLiteral("미사용"), 0}, {QStringLiteral("사용"), 1}},
                          [choices](int) { choices(); });
    addRow(grid, QStringLiteral("카드/페이 결제"), stateBox,
           QStringLiteral("・사용안함: 신용카드, 앱카드, 페이 결제를 못합니다.\n・사용: 신용카드, 앱카드, 페이 결제가 가능합니다."));
    switchRow(w.allowOnFail, QStringLiteral("결제 실패시 접수"), QStringLiteral("불가"),
              QStringLiteral("・불가: 결제 실패 시에는 접수를 제한합니다.\n"
                             "・허용: 결제 실패 시에도 접수가 가능하며, 접수후 결제를 진행할 수 있습니다."));
    switchRow(w.feeChangeEn, QStringLiteral("접수후 요금변경"), QStringLiteral("불가"),
              QStringLiteral("・불가: 요금 변경을 제한합니다.\n・허용: 접수후 배차전까지 요금을 변경할 수 있습니다."));
    switchRow(w.installmentEn, QStringLiteral("할부결제"), QStringLiteral("불가"),
              QStringLiteral("・불가: 일시불 결제로만 제한합니다.\n・허용: 할부 개월을 선택할 수 있습니다."));
    auto *companyBox = new QWidget(panel);
    w.idpaymcomp = choiceGroup(companyBox, {{QStringLiteral("QVR-VAN"), 1}}, [choices](int) { choices(); });
    addRow(grid, QStringLiteral("결제사"), companyBox, QStringLiteral("・카드/페이 결제를 처리하는 결제사입니다."));

    // A plain line edit, because a merchant key need not be a number. It therefore repeats the
    // wiring that numberField does for the others: store on edit, store on leaving, Enter to the
    // next field.
    auto *key = new QLineEdit(panel);
    key->setObjectName(QStringLiteral("manBranchConfMerchantKey"));
    key->setPlaceholderText(QStringLiteral("가맹점 인증번호"));
    // The starting state; from here on the event filter switches the mode as the focus comes and
    // goes.
    key->setEchoMode(QLineEdit::Password);
    key->setMinimumWidth(200);
    // The filter is a child of the field and is deleted with it.
    key->installEventFilter(new MaskWhileIdle(key));
    connect(key, &QLineEdit::textEdited, this, [this, callType](const QString &text) {
        m_controller->setPaymentText(callType, PaymentForm::sellerNo, text);
    });
    // Blanks around a pasted key are dropped on leaving: " AB12 " becomes "AB12". Setting the text
    // from code sends no textEdited, so the trimmed key has to be stored explicitly, or the
    // controller would keep the untrimmed one from the last edit.
    connect(key, &QLineEdit::editingFinished, this, [this, key, callType] {
        setFieldText(key, key->text().trimmed());
        m_controller->setPaymentText(callType, PaymentForm::sellerNo, key->text());
    });
    connect(key, &QLineEdit::returnPressed, this, [this, key] { focusNextField(key); });
    w.fields[PaymentForm::sellerNo] = key;
    addRow(grid, paymentFieldLabel(PaymentForm::sellerNo), key,
           QStringLiteral("・결제사에서 부여받은 가맹점 인증키/인증번호/인증ID를 입력하세요."));

    // The rate takes a decimal point, as in 90.9; the limit below is a whole amount.
    auto *rate = numberField(panel, QStringLiteral("백분율"), true, [this, callType](const QString &text) {
        m_controller->setPaymentText(callType, PaymentForm::priceRate, text);
    });
    w.fields[PaymentForm::priceRate] = rate;
    addRow(grid, paymentFieldLabel(PaymentForm::priceRate), rate,
           QStringLiteral("・접수금액에서 실제 매출이 차지하는 비율을 입력하세요.\n"
                          "・입력 값의 범위는 0~100 이고, 0이면 부가세가 0원 입니다."));
    auto *limit = numberField(panel, QStringLiteral("제한금액"), false, [this, callType](const QString &text) {
        m_controller->setPaymentText(callType, PaymentForm::paymLimit1, text);
    });
    w.fields[PaymentForm::paymLimit1] = limit;
    addRow(grid, paymentFieldLabel(PaymentForm::paymLimit1), limit,
           QStringLiteral("・신용카드/페이로 1회 결제에 대한 제한금액 입니다.\n・0: 무제한"));
    column->addWidget(buildButtonRow(panel, ConfKind::payment, QStringLiteral("요금 저장"),
                                     [this, callType] { m_controller->onPaymentConfApplySelected(callType); }));
    return panel;
}

// Lays out the plain amounts first, then a divider, then four rows for each call type: type and
// value of the customer's reward, and type and value of the referrer's. The value rows leave their
// unit and visibility to redrawChoices, as both depend on the chosen type.
QWidget *ManBranchConfSceneState::buildMileagePanel(QWidget *parent)
{
    QGridLayout *grid = nullptr;
    QVBoxLayout *column = nullptr;
    QWidget *panel = newPanel(parent, &grid, &column);

    // The label doubles as the placeholder. These fields have a fixed unit, so their entries in
    // units and valueBoxes stay null and redrawChoices must not touch them.
    const auto amountField = [this, panel](MileageForm::Field f) {
        auto *field = numberField(panel, mileageFieldLabel(f), false,
                                  [this, f](const QString &text) { m_controller->setMileageText(f, text); });
        m_mileage.fields[size_t(f)] = field;
        return field;
    };
    struct Amount
    {
        MileageForm::Field field;
        const char16_t *help;
    };
    const Amount amounts[] = {
        {MileageForm::welcome, u"・고객이 가입할 때 지급합니다."},
        {MileageForm::referralInstall, u"・고객이 가입할 때 추천한 고객에게 지급합니다."},
        {MileageForm::useMax, u"・이 금액 이하로 마일리지를 한번씩 사용할 수 있습니다."},
        {MileageForm::useMin, u"・이 금액 이상이 되어야 마일리지를 사용할 수 있습니다.\n"
                              u"예)10,000으로 설정할 경우 마일리지가 9,999일 경우 사용할 수 없습니다."},
        {MileageForm::useUnit, u"・마일리지 사용 단위입니다.\n"
                               u"예)1,000으로 설정할 경우, 1,000 혹은 2,000 과 같이 1천단위로 사용하게 됩니다."},
        {MileageForm::bankTransferMin, u"・이 금액부터 마일리지를 계좌이체할 수 있습니다."},
    };
    for (const Amount &a : amounts)
        addRow(grid, mileageFieldLabel(a.field), withUnit(panel, amountField(a.field), QStringLiteral(" 원")),
               QString::fromUtf16(a.help));
    auto *heavy = new QFrame(panel);
    heavy->setObjectName(QStringLiteral("manBranchConfHeavyDivider"));
    heavy->setFrameShape(QFrame::HLine);
    // rowCount is the first free row, so the line comes below the amounts and spans the three
    // columns. The next addRow then starts below it.
    grid->addWidget(heavy, grid->rowCount(), 0, 1, 3);

    const QString typeHelp = QStringLiteral("・지급안함: 지급하지 않습니다.\n・정액: 지정된 금액을 지급합니다.\n"
                                            "・정률: 완료금액의 백분율 만큼을 계산하여 지급합니다.");
    const QString valueHelp = QStringLiteral("・정액: 지급액은 입력값입니다.\n・정률: 지급액은 (완료금액 * (입력값 / 100)) 입니다.");
    // redrawChoices relies on these ids: 1 and 2 are the types that pay and show a value, and the
    // id also selects the unit text.
    const std::vector<std::pair<QString, int>> methods{
        {QStringLiteral("지급안함"), 0}, {QStringLiteral("정액"), 1}, {QStringLiteral("정률"), 2}};
    for (int i = 0; i < kCallTypeCount; ++i) {
        for (bool referrer : {false, true}) {
            const QString prefix = kCallTypeLabels[size_t(i)] + (referrer ? QStringLiteral("-추천인 콜완료보상")
                                                                           : QStringLiteral("-콜완료보상"));
            auto *typeBox = new QWidget(panel);
            auto *group = choiceGroup(typeBox, methods, [this, i, referrer](int id) {
                m_controller->setMileageMethod(i, referrer, id);
            });
            (referrer ? m_mileage.methodRef : m_mileage.method)[size_t(i)] = group;
            addRow(grid, prefix + QStringLiteral(" 타입"), typeBox, typeHelp);

            // The reward fields lie in pairs from value0 on, customer first. Call type 1 gives
            // value0 + 2 for the customer and value0 + 3 for the referrer. redrawChoices computes
            // the same index, so the enum and both places have to change together.
            const auto f = MileageForm::Field(MileageForm::value0 + 2 * i + (referrer ? 1 : 0));
            auto *field = numberField(panel, referrer ? QStringLiteral("추천인 콜완료보상") : QStringLiteral("콜완료보상"),
                                      false, [this, f](const QString &text) { m_controller->setMileageText(f, text); });
            m_mileage.fields[size_t(f)] = field;
            // Filled in by withUnit. The label starts as a blank and gets its text in
            // redrawChoices.
            QLabel *unit = nullptr;
            QWidget *box = withUnit(panel, field, QStringLiteral(" "), &unit);
            m_mileage.units[size_t(f)] = unit;
            // Holds the field, not the box around it, so hiding it leaves the row with its label,
            // unit and help in place.
            m_mileage.valueBoxes[size_t(f)] = field;
            addRow(grid, prefix, box, valueHelp);
        }
    }
    column->addWidget(buildButtonRow(panel, ConfKind::mileage, QStringLiteral("마일리지 저장"),
                                     [this] { m_controller->onMileageConfApplySelected(); }));
    return panel;
}

// Copies the controller's form of one kind into the fields, for every call type where the kind has
// them. Runs at the end of buildBody and on formsFilled.
void ManBranchConfSceneState::fillForms(ConfKind kind)
{
    // Before the body is built there are no fields. buildBody fills all four kinds itself, so the
    // values are shown then.
    if (!m_controller || !m_welcomeMessage)
        return;
    // Silences the handlers of the message fields, which would otherwise report the program's own
    // text as typing.
    m_filling = true;
    switch (kind) {
    case ConfKind::fee:
        for (int i = 0; i < kCallTypeCount; ++i) {
            for (int f = 0; f < FeeForm::FieldCount; ++f)
                setFieldText(m_fees[size_t(i)].fields[size_t(f)], m_controller->feeForm(i).texts[size_t(f)]);
        }
        break;
    case ConfKind::payment:
        for (int i = 0; i < kCallTypeCount; ++i) {
            for (int f = 0; f < PaymentForm::FieldCount; ++f)
                setFieldText(m_payments[size_t(i)].fields[size_t(f)], m_controller->paymentForm(i).texts[size_t(f)]);
        }
        break;
    case ConfKind::mileage:
        for (int f = 0; f < MileageForm::FieldCount; ++f)
            setFieldText(m_mileage.fields[size_t(f)], m_controller->mileageForm().texts[size_t(f)]);
        break;
    case ConfKind::message:
        // Compared first because setPlainText resets the cursor and the undo history even when the
        // text is the same.
        if (m_welcomeMessage->toPlainText() != m_controller->messageForm().welcome)
            m_welcomeMessage->setPlainText(m_controller->messageForm().welcome);
        if (m_inviteMessage->toPlainText() != m_controller->messageForm().invite)
            m_inviteMessage->setPlainText(m_controller->messageForm().invite);
        break;
    }
    // Cleared before redrawChoices, which sets and clears the flag itself. It is a plain bool and
    // not a counter, so a nested call would end the filling early.
    m_filling = false;
    redrawChoices();
}

// Checks the radios and shows, hides and labels the reward values from the controller's forms. It
// leaves the texts to fillForms, so a redraw does not overwrite what is being typed.
void ManBranchConfSceneState::redrawChoices()
{
    if (!m_controller || !m_mileage.method[0])
        return;
    m_filling = true;
    for (int i = 0; i < kCallTypeCount; ++i) {
        m_fees[size_t(i)].useFeeTable->showChecked(m_controller->feeForm(i).useFeeTable ? 1 : 0);
        const PaymentForm &p = m_controller->paymentForm(i);
        const PaymentWidgets &w = m_payments[size_t(i)];
        // State and company are passed as stored, while the switches are turned into the ids 0 and
        // 1.
        w.state->showChecked(p.state);
        w.allowOnFail->showChecked(p.allowOnFail ? 1 : 0);
        w.feeChangeEn->showChecked(p.feeChangeEn ? 1 : 0);
        w.installmentEn->showChecked(p.installmentEn ? 1 : 0);
        w.idpaymcomp->showChecked(p.idpaymcomp);
        const MileageForm &m = m_controller->mileageForm();
        m_mileage.method[size_t(i)]->showChecked(m.method[size_t(i)]);
        m_mileage.methodRef[size_t(i)]->showChecked(m.methodRef[size_t(i)]);
        for (bool referrer : {false, true}) {
            const int method = (referrer ? m.methodRef : m.method)[size_t(i)];
            // The index used in buildMileagePanel: for call type 0 the customer's value is value0
            // and the referrer's value0 + 1.
            const size_t f = size_t(MileageForm::value0 + 2 * i + (referrer ? 1 : 0));
            // 지급안함 hides the value without clearing it.
            const bool paid = method == 1 || method == 2;
            m_mileage.valueBoxes[f]->setVisible(paid);
            // Disabled as well as hidden, and focusNextField checks for both, so Enter in the
            // field before goes on to the next reward that is paid.
            m_mileage.valueBoxes[f]->setEnabled(paid);
            // Set for an unpaid type too, because the unit label stays visible when the field is
            // hidden.
            m_mileage.units[f]->setText(mileageUnitText(method));
        }
    }
    m_filling = false;
}

} // namespace tavlin
