// The call editor panel: building its rows once.
#include "scenes/editor/widget_call_view.h"

#include "app/screen_base/scene_common.h"
#include "app/kit/fields/select_all_on_focus.h"
#include "app/kit/radio_group.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "core/editor/call_view_controller.h"
#include "scenes/editor/widget_address_search.h"

namespace tavlin {

using namespace call_editor;

namespace {

// Every labelled() row gives its head this width, so the contents of all rows start at the same x.
constexpr int kLabelWidth = 60;

// Passing the owner to the constructor installs the layout on it. A widget takes only one layout,
// so call this or vbox() once per widget.
QHBoxLayout *hbox(QWidget *owner, int spacing = 6)
{
    auto *row = new QHBoxLayout(owner);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    return row;
}

// The vertical twin of hbox(), with the same limit of one layout per widget. Zero margins let
// nested boxes line up with their neighbours.
QVBoxLayout *vbox(QWidget *owner, int spacing = 4)
{
    auto *column = new QVBoxLayout(owner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    return column;
}

// The object name is the same for each label made here, so it marks a kind of label and cannot be
// used to find a single one.
QLabel *fieldLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("fieldLabel"));
    return label;
}

QLineEdit *lineEdit(const QString &hint, QWidget *parent, bool centred = false)
{
    auto *edit = new QLineEdit(parent);
    edit->setPlaceholderText(hint);
    if (centred)
        edit->setAlignment(Qt::AlignCenter);
    return edit;
}

QPlainTextEdit *multiLine(const QString &hint, QWidget *parent)
{
    auto *edit = new QPlainTextEdit(parent);
    edit->setPlaceholderText(hint);
    // Two to three lines.
    const int line = edit->fontMetrics().lineSpacing();
    // The limits follow the font: a line spacing of 16 gives a height from 32 + 14 = 46 to 48 + 14
    // = 62.
    edit->setMinimumHeight(line * 2 + 14);
    edit->setMaximumHeight(line * 3 + 14);
    return edit;
}

} // namespace

// The steps depend on their order. The search exists before buildForm(), which passes it to the
// result widget, and the form's fields exist before the overlays are built and the fields wired.
// The closing follow() draws the controller's present state, since the signal only tells of later
// changes. The controller is held by reference and has to outlive the view.
DrCallView::DrCallView(DrCallViewController &controller, AddressSearchServices searchServices,
                       ScreenHost *host, QWidget *parent)
    : QWidget(parent), m_controller(controller), m_host(host),
      m_search(new AddressSearch(std::move(searchServices), this))
{
    setObjectName(QStringLiteral("callView"));
    auto *column = vbox(this, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("callViewScroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // Without a horizontal bar, a form wider than the panel would be cut off, so minimumSizeHint()
    // has to ask for the full width.
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The form is made without a parent; the scroll area takes ownership of it here.
    m_scroll->setWidget(buildForm());
    // A row shown or grown changes the width the editor asks for.
    m_scroll->widget()->installEventFilter(this);
    column->addWidget(m_scroll);
    buildOverlays();
    wireFields();
    connect(&m_controller, &DrCallViewController::changed, this, &DrCallView::follow);
    follow();
}

DrCallView::~DrCallView() = default;

// A scroll area does not ask for its content's full width, so the form's own minimum is used. The
// bar's width is added even while the bar is hidden, so its appearing does not squeeze the form: a
// form of 400 and a bar of 12 ask for 412. The height stays the default, as the form can scroll
// vertically.
QSize DrCallView::minimumSizeHint() const
{
    const int form = m_scroll->widget()->minimumSizeHint().width();
    const int bar = m_scroll->verticalScrollBar()->sizeHint().width();
    return {form + bar, QWidget::minimumSizeHint().height()};
}

// The button starts as a child of the view and moves to another parent when the caller's layout
// takes it in. face is an optional tag stored as a dynamic property; null leaves the property
// unset.
QPushButton *DrCallView::button(const QString &text, const char *face)
{
    auto *b = new QPushButton(text, this);
    b->setObjectName(QStringLiteral("callViewButton"));
    if (face)
        b->setProperty("face", QString::fromLatin1(face));
    // Inside a dialog, push buttons are auto-default, and Enter in a text field could then press
    // one of them.
    b->setAutoDefault(false);
    return b;
}

// Builds one form row: a head of fixed width with the label and, below it, the optional left
// widget, then the content in the remaining width. An empty label adds no text, but the head still
// takes its width, so a continuation row lines up with the row above.
QWidget *DrCallView::labelled(const QString &label, QWidget *content, QWidget *left)
{
    auto *row = new QWidget(this);
    auto *line = hbox(row);
    auto *head = new QWidget(row);
    head->setFixedWidth(kLabelWidth);
    auto *headColumn = vbox(head);
    if (!label.isEmpty()) {
        auto *text = new QLabel(label, head);
        text->setObjectName(QStringLiteral("rowLabel"));
        headColumn->addWidget(text);
    }
    if (left)
        headColumn->addWidget(left);
    // The stretch keeps the label and the left widget at the top when the content is taller.
    headColumn->addStretch();
    line->addWidget(head);
    line->addWidget(content, 1);
    return row;
}

// The rows appear in the order they are added here. The pointers kept for the labelled rows are to
// the whole row, not just its content, so hiding one takes its label along.
QWidget *DrCallView::buildForm()
{
    auto *form = new QWidget;
    form->setObjectName(QStringLiteral("callViewForm"));
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(6);
    column->addWidget(m_callTypeRow = buildCallTypeRow());
    column->addWidget(m_branchRow = buildBranchRow());
    column->addWidget(m_customerRow = buildCustomerRow());
    column->addWidget(m_privateNoteRow = buildPrivateNoteRow());
    column->addWidget(m_placesBox = buildPlaces());

    // The map key is copied once at this point, so a key that changes later does not reach the
    // result widget.
    m_results = new AddressSearchWidget(m_search, m_controller.googleMapKey(), this);
    m_resultsRow = labelled(QStringLiteral("검색결과"), m_results);
    column->addWidget(m_resultsRow);

    // The four fare rows share one box, so they can be shown or hidden together.
    m_fareBox = new QWidget(this);
    auto *fare = vbox(m_fareBox, 6);
    fare->addWidget(buildPayTypeRow());
    fare->addWidget(buildTotalRow());
    fare->addWidget(buildPartsRow());
    fare->addWidget(buildMileageRow());
    column->addWidget(m_fareBox);
    column->addWidget(buildNotes());
    column->addWidget(buildButtons());
    // A panel taller than its form keeps the rows together at the top.
    column->addStretch(1);
    return form;
}

// One radio button per call type, in the order callTypes() lists them. The group ties each button
// to the type's value, so the position in the row carries no meaning.
QWidget *DrCallView::buildCallTypeRow()
{
    auto *box = new QWidget(this);
    auto *line = hbox(box, 8);
    m_callTypes = new RadioGroup(this);
    for (const CallType &type : callTypes()) {
        auto *radio = new QRadioButton(type.label, box);
        m_callTypes->add(radio, type.value);
        line->addWidget(radio);
    }
    line->addStretch();
    return labelled(QStringLiteral("콜타입"), box);
}

// Two fields with separate jobs: the wide one is read-only and shows the branch, the narrow one
// takes the typed search text. The hand cursor tells the user that the read-only one can be
// clicked.
QWidget *DrCallView::buildBranchRow()
{
    auto *box = new QWidget(this);
    auto *column = vbox(box);
    // A nested layout has no widget of its own; addLayout() below hands it to the box, which is
    // already the parent of both fields.
    auto *line = new QHBoxLayout;
    line->setSpacing(6);
    m_branch = lineEdit(QStringLiteral("지사 선택"), box);
    m_branch->setObjectName(QStringLiteral("branchPick"));
    m_branch->setReadOnly(true);
    m_branch->setCursor(Qt::PointingHandCursor);
    m_branchSearch = lineEdit(QStringLiteral("지사 검색"), box);
    m_branchSearch->setObjectName(QStringLiteral("branchSearch"));
    m_branchSearch->setFixedWidth(100);
    line->addWidget(m_branch, 1);
    line->addWidget(m_branchSearch);
    column->addLayout(line);
    m_branchMenu = new QListWidget(box);
    m_branchMenu->setObjectName(QStringLiteral("branchMenu"));
    // The menu is part of the column, so when visible it pushes the following rows down rather
    // than covering them.
    column->addWidget(m_branchMenu);
    return labelled(QStringLiteral("지사"), box);
}

QWidget *DrCallView::buildCustomerRow()
{
    auto *box = new QWidget(this);
    auto *column = vbox(box);
    auto *phones = new QHBoxLayout;
    phones->setSpacing(6);
    m_cid = lineEdit(QStringLiteral("전화번호"), box, true);
    m_cid->setObjectName(QStringLiteral("phoneField"));
    m_cid2 = lineEdit(QStringLiteral("전화번호2"), box, true);
    m_cid2->setObjectName(QStringLiteral("phone2Field"));
    // Equal stretch gives both phone fields the same share of the width.
    phones->addWidget(m_cid, 1);
    phones->addWidget(m_cid2, 1);
    column->addLayout(phones);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    m_recentCallers = button(QStringLiteral("최근앱전화"));
    m_history = button(QStringLiteral("과거이력"));
    m_memoToggle = button(memoToggleText(true));
    buttons->addWidget(m_recentCallers);
    buttons->addWidget(m_history);
    // The stretch pushes the memo toggle to the right edge, apart from the two lookup buttons.
    buttons->addStretch();
    buttons->addWidget(m_memoToggle);
    column->addLayout(buttons);
    m_callerMenu = new QListWidget(box);
    m_callerMenu->setObjectName(QStringLiteral("callerMenu"));
    column->addWidget(m_callerMenu);
    return labelled(QStringLiteral("고객"), box);
}

// The note with its two buttons stacked beside it. The buttons are locals, since their clicks are
// connected right here and no member keeps them.
QWidget *DrCallView::buildPrivateNoteRow()
{
    auto *box = new QWidget(this);
    auto *line = hbox(box);
    m_privateNote = multiLine(QStringLiteral("고객 내부메모 내용"), box);
    m_privateNote->setObjectName(QStringLiteral("privateNote"));
    auto *buttons = new QWidget(box);
    auto *stack = vbox(buttons);
    auto *copy = button(QStringLiteral("선택복사"));
    auto *save = button(QStringLiteral("메모저장"));
    stack->addWidget(copy);
    stack->addWidget(save);
    line->addWidget(m_privateNote, 1);
    line->addWidget(buttons);
    connect(copy, &QPushButton::clicked, this, [this] {
        // A field that never had the focus has no selection at all.
        const QTextCursor cursor = m_privateNote->textCursor();
        // An unset property reads as false, so the field starts out on the -1, -1 path. Once it
        // has had the focus, the real positions are sent: a bare cursor at 5 gives 5, 5, and
        // marking from 2 to 6 gives 2, 6.
        if (!m_privateNote->property("hadFocus").toBool())
            m_controller.copyCustomerPrivateMemoSelected(-1, -1);
        else
            m_controller.copyCustomerPrivateMemoSelected(cursor.selectionStart(), cursor.selectionEnd());
    });
    // No text is passed along, so the controller has to know the edited note by the time of the
    // click.
    connect(save, &QPushButton::clicked, this, [this] { m_controller.updateCustomerPrivateMemoSelected(); });
    return labelled(QStringLiteral("고객\n내부메모"), box);
}

// Fills the Slot entry for one place and returns its box. place indexes m_slots without a range
// check, so only the place constants belong here, each one once: a second call would overwrite the
// first call's pointers. The object names repeat from slot to slot, so a field is reached through
// its Slot.
QWidget *DrCallView::buildSlot(int place)
{
    Slot &s = m_slots[size_t(place)];
    auto *box = new QWidget(this);
    auto *column = vbox(box);
    auto *first = new QHBoxLayout;
    first->setSpacing(6);
    s.search = lineEdit(QStringLiteral("찾을 내용"), box, true);
    s.search->setObjectName(QStringLiteral("placeSearch"));
    s.keyword = lineEdit(QStringLiteral("앱 표시 내용"), box);
    s.keyword->setObjectName(QStringLiteral("placeKeyword"));
    first->addWidget(fieldLabel(QStringLiteral("검색"), box));
    first->addWidget(s.search, 1);
    first->addWidget(fieldLabel(QStringLiteral("앱표시"), box));
    first->addWidget(s.keyword, 1);
    auto *second = new QHBoxLayout;
    second->setSpacing(6);
    s.addressLine = lineEdit(QStringLiteral("상세 주소"), box);
    s.addressLine->setObjectName(QStringLiteral("placeAddress"));
    s.mapButton = button(QStringLiteral("지도"));
    s.mapButton->setFixedWidth(52);
    second->addWidget(fieldLabel(QStringLiteral("주소"), box));
    second->addWidget(s.addressLine, 1);
    second->addWidget(s.mapButton);
    column->addLayout(first);
    column->addLayout(second);

    auto *slotBox = new QWidget(this);
    auto *slotColumn = vbox(slotBox);
    slotColumn->addWidget(box);
    // Starts empty and sits below the two lines, so a map added here opens under the address it
    // belongs to.
    s.mapBox = new QVBoxLayout;
    s.mapBox->setContentsMargins(0, 0, 0, 0);
    slotColumn->addLayout(s.mapBox);
    // The outer box is kept, so hiding a slot hides its map along with its fields.
    s.box = slotBox;
    return slotBox;
}

// Three blocks from top to bottom: start, stopovers, destination. The button that adds a stopover
// sits in the start block's head, and the one that deletes sits in the stopover block's head.
QWidget *DrCallView::buildPlaces()
{
    auto *box = new QWidget(this);
    auto *column = vbox(box, 6);

    m_viaPlus = button(QStringLiteral("경유+"));
    m_startBlock = labelled(QStringLiteral("출발"), buildSlot(startPlace), m_viaPlus);
    m_startBlock->setObjectName(QStringLiteral("startBlock"));
    // Makes a plain widget paint a background from a style sheet, which can then pick the block by
    // its object name.
    m_startBlock->setAttribute(Qt::WA_StyledBackground);

    auto *vias = new QWidget(this);
    auto *viaColumn = vbox(vias);
    // The loop relies on the stopover constants being consecutive numbers, and it fills one slot
    // for each.
    for (int place = via1Place; place <= via3Place; ++place)
        viaColumn->addWidget(buildSlot(place));
    m_viaDelete = button(QStringLiteral("삭제"));
    // One delete button serves the whole block. With an empty label it moves up to the top of the
    // head.
    m_viaBlock = labelled(QString(), vias, m_viaDelete);
    m_viaBlock->setObjectName(QStringLiteral("viaBlock"));
    m_viaBlock->setAttribute(Qt::WA_StyledBackground);

    m_destBlock = labelled(QStringLiteral("도착"), buildSlot(destPlace));
    m_destBlock->setObjectName(QStringLiteral("destBlock"));
    m_destBlock->setAttribute(Qt::WA_StyledBackground);

    column->addWidget(m_startBlock);
    column->addWidget(m_viaBlock);
    column->addWidget(m_destBlock);
    return box;
}

// Built like the call type row, with one difference: the button with value 0 lets mouse clicks
// pass through. It is not disabled, so it keeps its normal look and can still be checked from
// code.
QWidget *DrCallView::buildPayTypeRow()
{
    auto *box = new QWidget(this);
    auto *line = hbox(box, 8);
    m_payTypes = new RadioGroup(this);
    for (const FeeType &type : feeTypes()) {
        auto *radio = new QRadioButton(type.label, box);
        m_payTypes->add(radio, type.value);
        // "조합" is set by a split over several kinds, never chosen.
        if (type.value == 0)
            radio->setAttribute(Qt::WA_TransparentForMouseEvents);
        line->addWidget(radio);
    }
    line->addStretch();
    return labelled(QStringLiteral("요금"), box);
}

// Makes an amount field and files it in m_amounts under index. All amount fields share one object
// name, so the index is what tells them apart, and using it twice would lose the first field's
// pointer.
QLineEdit *DrCallView::amountEdit(int index, const QString &hint)
{
    QLineEdit *edit = lineEdit(hint, this, true);
    edit->setObjectName(QStringLiteral("amountField"));
    edit->setMinimumWidth(64);
    // Typing right after entering the field then replaces the old amount instead of adding digits
    // to it.
    selectAllOnFocus(edit);
    m_amounts[size_t(index)] = edit;
    return edit;
}

// Two lines in one row: the total with its badge and distance, then the premium box and the fee
// button. The empty label places them under the pay type row's content.
QWidget *DrCallView::buildTotalRow()
{
    auto *box = new QWidget(this);
    auto *column = vbox(box, 6);
    auto *total = new QHBoxLayout;
    total->setSpacing(6);
    total->addWidget(fieldLabel(QStringLiteral("합계"), box));
    total->addWidget(amountEdit(feeIndex, QStringLiteral("합계")), 1);
    m_badge = new QLabel(box);
    m_badge->setObjectName(QStringLiteral("differenceBadge"));
    m_badge->setAlignment(Qt::AlignCenter);
    // A minimum width keeps the badge from shrinking to nothing while its text is empty.
    m_badge->setMinimumWidth(64);
    total->addWidget(m_badge);
    total->addWidget(fieldLabel(QStringLiteral("거리"), box));
    m_distance = lineEdit(QString(), box, true);
    // The distance is for display only; the user cannot type into it.
    m_distance->setReadOnly(true);
    m_distance->setFixedWidth(56);
    total->addWidget(m_distance);
    total->addWidget(fieldLabel(QStringLiteral("Km"), box));
    column->addLayout(total);
    auto *fee = new QHBoxLayout;
    fee->setSpacing(6);
    m_premium = new QCheckBox(QStringLiteral("프리미엄"), box);
    fee->addWidget(m_premium);
    fee->addStretch();
    auto *calc = button(QStringLiteral("요금계산"));
    // The button is a local, as nothing but this click handler needs it.
    connect(calc, &QPushButton::clicked, this, [this] { m_controller.calculateFee(); });
    fee->addWidget(calc);
    column->addLayout(fee);
    return labelled(QString(), box);
}

// The three parts of the fare get equal stretch, so their fields stay equally wide, while the pay
// button keeps its natural width at the end.
QWidget *DrCallView::buildPartsRow()
{
    auto *box = new QWidget(this);
    auto *line = hbox(box);
    line->addWidget(fieldLabel(QStringLiteral("현금"), box));
    line->addWidget(amountEdit(cashIndex, QStringLiteral("현금")), 1);
    line->addWidget(fieldLabel(QStringLiteral("카/페"), box));
    line->addWidget(amountEdit(cardIndex, QStringLiteral("카/페")), 1);
    line->addWidget(fieldLabel(QStringLiteral("후불"), box));
    line->addWidget(amountEdit(postpaidIndex, QStringLiteral("후불")), 1);
    m_pay = button(QStringLiteral("결제"), "pay");
    line->addWidget(m_pay);
    return labelled(QString(), box);
}

QWidget *DrCallView::buildMileageRow()
{
    auto *box = new QWidget(this);
    auto *line = hbox(box);
    line->addWidget(fieldLabel(QStringLiteral("마일"), box));
    line->addWidget(amountEdit(mileageIndex, QStringLiteral("마일리지")), 1);
    line->addWidget(fieldLabel(QStringLiteral("지원"), box));
    line->addWidget(amountEdit(subsidyIndex, QStringLiteral("지원금")), 1);
    m_mileageDesc = new QLabel(box);
    m_mileageDesc->setObjectName(QStringLiteral("mileageDesc"));
    // Two lines rather than a wider editor.
    m_mileageDesc->setWordWrap(true);
    // The stretches are 1, 1 and 2, so of 400 pixels left over for these three, each amount gets
    // about 100 and the description about 200.
    line->addWidget(m_mileageDesc, 2);
    return labelled(QString(), box);
}

// Collects the policy line, the payment texts and the two memo rows. The box has no margins and no
// label of its own, so the labelled memo rows inside it line up with the other rows of the form.
QWidget *DrCallView::buildNotes()
{
    auto *box = new QWidget(this);
    auto *column = vbox(box, 6);
    m_policy = new QLabel(box);
    m_policy->setObjectName(QStringLiteral("policyLine"));
    m_policy->setAlignment(Qt::AlignCenter);
    m_policy->setWordWrap(true);
    column->addWidget(m_policy);
    m_earlierPayment = new QLabel(box);
    m_earlierPayment->setObjectName(QStringLiteral("paymentNote"));
    m_earlierPayment->setWordWrap(true);
    column->addWidget(m_earlierPayment);
    // The text and its cancel button share one widget, so hiding the row cannot leave the button
    // behind without its text.
    m_paidRow = new QWidget(box);
    auto *paid = hbox(m_paidRow);
    m_paidText = new QLabel(m_paidRow);
    m_paidText->setObjectName(QStringLiteral("paymentNote"));
    m_paidText->setWordWrap(true);
    m_cancelPayment = button(QStringLiteral("결제취소"), "cancel");
    paid->addWidget(m_paidText, 1);
    paid->addWidget(m_cancelPayment);
    column->addWidget(m_paidRow);
    m_memo1 = multiLine(QStringLiteral("적요 내용"), box);
    column->addWidget(labelled(QStringLiteral("적요"), m_memo1));
    m_memo2 = lineEdit(QStringLiteral("적요2 내용 (일회성 메모 등)"), box);
    column->addWidget(labelled(QStringLiteral("적요2"), m_memo2));
    return box;
}

// Builds the register and modify buttons under a note that begins with the text for an unknown
// registration.
QWidget *DrCallView::buildButtons()
{
    auto *box = new QWidget(this);
    auto *column = vbox(box, 6);
    m_registrationNote = new QLabel(registrationUnknownText(), box);
    m_registrationNote->setObjectName(QStringLiteral("registrationNote"));
    m_registrationNote->setWordWrap(true);
    column->addWidget(m_registrationNote);
    m_registerRow = new QWidget(box);
    auto *line = hbox(m_registerRow);
    // Button i takes state i, so from left to right they stand for 1, 8 and 7. The loop below
    // counts by m_register, which therefore must not hold more entries than this array.
    static constexpr int states[] = {1, 8, 7};
    for (size_t i = 0; i < m_register.size(); ++i) {
        // The captions are built for a first argument of 0 until something sets them again.
        m_register[i] = button(registerButtonText(0, states[i]), "register");
        m_register[i]->setMinimumHeight(40);
        line->addWidget(m_register[i], 1);
    }
    column->addWidget(m_registerRow);
    // Kept outside the register row, so either can be shown without the other.
    m_modify = button(QStringLiteral("수정"), "register");
    m_modify->setMinimumHeight(40);
    column->addWidget(m_modify);
    return box;
}

} // namespace tavlin
