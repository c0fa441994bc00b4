// The call editor panel: what the operator's clicks and keys do.
#include "scenes/editor/widget_call_view.h"

#include "app/keyboard_habits.h"
#include "app/kit/radio_group.h"

#include <QCheckBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QValidator>
#include <QVBoxLayout>

#include "core/editor/call_view_controller.h"
#include "core/home/data_home.h"
#include "map/google_map_windows.h"
#include "scenes/editor/widget_address_search.h"

namespace tavlin {

using namespace call_editor;

namespace {

// Digits and the separator the field displays itself.
class DigitTextValidator final : public QValidator
{
public:
    DigitTextValidator(QChar separator, QObject *parent) : QValidator(parent), m_separator(separator) {}
    // The answer is Acceptable or Invalid, never Intermediate. A typed or pasted change that
    // digitTextKept() refuses is therefore undone by the line edit, and text that got in by typing
    // does not hold back returnPressed on Enter.
    State validate(QString &input, int &pos) const override
    {
        // A pasted number keeps its digits whatever it was written with.
        const auto kept = digitTextKept(input, m_separator, &pos);
        if (!kept)
            return Invalid;
        // QLineEdit takes the rewritten input as its new text. digitTextKept() was given pos by
        // pointer so that the caret can move along with the characters dropped.
        input = *kept;
        return Acceptable;
    }

private:
    QChar m_separator;
};

bool isDeleteKey(const QKeyEvent *key)
{
    return key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete;
}

} // namespace

// Line edits are wired through textEdited, which fires for the operator's typing but not for
// setText(), so the redraws of follow() do not come back here as input. Enter moves on through
// focusNextField(), and what has to happen on leaving a field is left to eventFilter().
void DrCallView::wireFields()
{
    // The click has already checked the button when this runs. The redraw sets the group to the
    // call type the controller holds, whether or not it took the new one.
    connect(m_callTypes, &QButtonGroup::idClicked, this, [this](int id) {
        m_controller.onCallTypeSelected(id);
        follow();
    });

    m_branch->installEventFilter(this);
    connect(m_branchSearch, &QLineEdit::textEdited, this,
            [this](const QString &text) { m_controller.branchFilter(text, false); });
    connect(m_branchSearch, &QLineEdit::returnPressed, this, [this] {
        m_controller.branchFilter(m_branchSearch->text(), true);
        // Enter ends editing here; the search text is the controller's again.
        m_branchSearch->clearFocus();
        // setText() does not emit textEdited, so putting the controller's text back starts no
        // further filtering.
        m_branchSearch->setText(m_controller.branchSearchText());
        follow();
    });
    connect(m_branchMenu, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        // The list and the row are read before the menu closes, so that they belong together:
        // followMenus() fills the menu from brItemsFiltered() in the same order, and a redraw
        // caused by closing cannot shift the index.
        const BranchList branches = m_controller.brItemsFiltered();
        const int row = m_branchMenu->row(item);
        m_controller.setBranchMenuOpen(false);
        if (row >= 0 && size_t(row) < branches.size())
            m_controller.onBranchSelected(false, branches[size_t(row)]);
        follow();
    });

    for (QLineEdit *phone : {m_cid, m_cid2}) {
        phone->setValidator(new DigitTextValidator(u'-', phone));
        phone->setInputMethodHints(Qt::ImhDigitsOnly);
        phone->installEventFilter(this);
    }
    connect(m_cid, &QLineEdit::textEdited, this, [this](const QString &text) { m_controller.onCidEdited(text); });
    connect(m_cid, &QLineEdit::returnPressed, this, [this] {
        // A saved call's phone is read-only: Enter only moves on.
        if (!m_cid->isReadOnly())
            m_controller.onCidEntered();
        // When another field takes the focus, m_cid gets a FocusOut, so for an editable phone
        // onCidFocusLost() runs as well, after onCidEntered().
        focusNextField(m_cid);
    });
    connect(m_cid2, &QLineEdit::textEdited, this, [this](const QString &text) { m_controller.setCid2Text(text); });
    // Enter has no action of its own here: moving the focus away makes phoneEvent() call
    // onCid2FocusLost().
    connect(m_cid2, &QLineEdit::returnPressed, this, [this] { focusNextField(m_cid2); });
    connect(m_recentCallers, &QPushButton::clicked, this, [this] { m_controller.onCallByPhoneSelected(); });
    connect(m_callerMenu, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        // The menu shows the callers in list order, so the row is the index into callCustomers().
        // The text cannot serve as the key, as it is a formatted phone number.
        const int row = m_callerMenu->row(item);
        const auto &callers = m_controller.callCustomers();
        if (row >= 0 && size_t(row) < callers.size())
            m_controller.onCallCustomerSelected(callers[size_t(row)]);
    });
    connect(m_history, &QPushButton::clicked, this, [this] { m_controller.onCallHistoryListSelected(); });
    connect(m_memoToggle, &QPushButton::clicked, this, [this] {
        m_controller.setPrivateNoteVisible(!m_controller.privateNoteVisible());
    });
    m_privateNote->installEventFilter(this);
    // QPlainTextEdit has no signal for typing alone: textChanged also fires when follow() writes
    // the text. The controller then gets back the text it has just supplied.
    connect(m_privateNote, &QPlainTextEdit::textChanged, this,
            [this] { m_controller.setPrivateNoteText(m_privateNote->toPlainText()); });

    connect(m_viaPlus, &QPushButton::clicked, this, [this] {
        // The new count is also the index of the place that appears: going from one via to two
        // shows place(2). An empty via row adds nothing to the route, so the distance is left
        // alone for it.
        const int shown = m_controller.viaCount() + 1;
        m_controller.setViaCount(shown);
        // A via row brought back with its place counts in the route again.
        if (m_controller.place(shown).address)
            m_controller.updateDistance(true);
    });
    connect(m_viaDelete, &QPushButton::clicked, this, [this] {
        // Only the count goes down here; the place's address and texts are not cleared. The route
        // has one stop less, so the distance is asked for at once.
        m_controller.setViaCount(m_controller.viaCount() - 1);
        m_controller.updateDistance(true);
    });
    for (int place = 0; place < kPlaceCount; ++place)
        wireSlot(place);
    connect(m_results, &AddressSearchWidget::closeRequested, this, [this] {
        // The flag belongs to the panel and the controller does not announce it, so the redraw is
        // called by hand. The focus goes back quietly afterwards, or the search field would open
        // the region again.
        m_searchPanelVisible = false;
        follow();
        // Back to the slot that searched, to type again or move on.
        const int place = m_search->searchTarget();
        if (place >= 0 && place < kPlaceCount)
            focusQuietly(m_slots[size_t(place)].search);
    });
    // The lock is kept as a property of the viewport, which eventFilter() reads on each wheel
    // event. Until it is first set it reads as false, and the form scrolls.
    connect(m_results, &AddressSearchWidget::formScrollLocked, this,
            [this](bool locked) { m_scroll->viewport()->setProperty("scrollLocked", locked); });
    m_scroll->viewport()->installEventFilter(this);
    connect(m_search, &AddressSearch::addressSelected, this, &DrCallView::onAddressChosen);
    connect(m_search, &AddressSearch::changed, this, [this] { follow(); });

    // Id 0 is not passed to the controller. The redraw after it moves the check mark back to the
    // pay type the controller holds.
    connect(m_payTypes, &QButtonGroup::idClicked, this, [this](int id) {
        if (id != 0)
            m_controller.onPayTypeSelect(id);
        follow();
    });
    for (int i = 0; i < kAmountCount; ++i) {
        QLineEdit *edit = m_amounts[size_t(i)];
        edit->setValidator(new DigitTextValidator(u',', edit));
        edit->setInputMethodHints(Qt::ImhDigitsOnly);
        edit->installEventFilter(this);
        // The controller answers with the text to display. It is written only when it differs from
        // what was typed, because setText() sends the caret to the end of the field.
        connect(edit, &QLineEdit::textEdited, this, [this, i, edit](const QString &text) {
            const QString shown = m_controller.onAmountTextEdited(i, text);
            if (shown != text)
                edit->setText(shown);
        });
        // Either branch takes the focus off the amount when there is somewhere to go, and the
        // FocusOut that follows lets amountEvent() hand over the final text.
        connect(edit, &QLineEdit::returnPressed, this, [this, i, edit] {
            if (enterAction(i == feeIndex ? FieldKind::total : FieldKind::amount) == EnterAction::endEditing)
                edit->clearFocus();
            else
                focusNextField(edit);
        });
    }
    connect(m_premium, &QCheckBox::toggled, this, [this](bool on) {
        // The flag is set before the redraw because follow() sets the check box from it; the other
        // way round the operator's tick would be undone at once.
        DataHome::premiumFeeUsing = on;
        follow();
        m_controller.onPremiumChanged();
    });

    connect(m_pay, &QPushButton::clicked, this, [this] { m_controller.cardPaymentClicked(); });
    connect(m_cancelPayment, &QPushButton::clicked, this, [this] { m_controller.cardCancelPaymentClicked(); });
    // These states pair with the buttons of m_register by position. follow() labels the same
    // buttons from an equal array, so a change of order has to be made in both places.
    static constexpr int states[] = {1, 8, 7};
    for (size_t i = 0; i < m_register.size(); ++i)
        connect(m_register[i], &QPushButton::clicked, this, [this, i] { m_controller.onRegisterSelect(states[i]); });
    connect(m_modify, &QPushButton::clicked, this, [this] { m_controller.onModifySelect(); });

    connect(m_memo1, &QPlainTextEdit::textChanged, this, [this] { m_controller.setMemo1Text(m_memo1->toPlainText()); });
    connect(m_memo2, &QLineEdit::textEdited, this, [this](const QString &text) { m_controller.setMemo2Text(text); });
    connect(m_memo2, &QLineEdit::returnPressed, this, [this] { focusNextField(m_memo2); });
}

void DrCallView::wireSlot(int place)
{
    Slot &s = m_slots[size_t(place)];
    // The address line comes from the controller and not from its widget, so typing a search or a
    // name cannot store an address text that belongs to no chosen place.
    const auto storeTexts = [this, place] {
        const Slot &w = m_slots[size_t(place)];
        m_controller.setPlaceTexts(place, w.search->text(), w.keyword->text(), m_controller.place(place).addressLine);
    };
    const auto searchFor = [this, place, storeTexts] {
        // Typed after a quiet focus (a hit chosen, the results closed): the region opens
        // for this slot again.
        if (!m_searchPanelVisible || m_search->searchTarget() != place)
            onSearchFocus(place);
        // Stored after the region has opened. The redraw in onSearchFocus() still sees the older
        // text, but showText() leaves a focused field alone, so the typed text is there to be
        // read.
        storeTexts();
        const QString text = m_slots[size_t(place)].search->text().trimmed();
        // The length is taken without surrounding spaces: " a " counts as one character and starts
        // no search, while "ab" does. The text stored above keeps its spaces.
        if (text.size() >= 2)
            m_search->beginSearch(text);
    };
    connect(s.search, &QLineEdit::textEdited, this, searchFor);
    // The field pointer is copied into the lambda because s is a local reference. Enter searches
    // once more with the current text and then moves on.
    connect(s.search, &QLineEdit::returnPressed, this, [this, searchFor, field = s.search] {
        searchFor();
        focusNextField(field);
    });
    s.search->installEventFilter(this);
    connect(s.keyword, &QLineEdit::textEdited, this, storeTexts);
    connect(s.keyword, &QLineEdit::returnPressed, this, [this, field = s.keyword] { focusNextField(field); });
    connect(s.addressLine, &QLineEdit::textEdited, this,
            [this, place](const QString &text) { onAddressLineEdited(place, text); });
    connect(s.addressLine, &QLineEdit::returnPressed, this, [this, field = s.addressLine] { focusNextField(field); });
    connect(s.mapButton, &QPushButton::clicked, this, [this, place] { toggleSlotMap(place); });
}

// Watched widgets mostly keep their events: this code acts beside them and returns false. The
// exception is the wheel over a locked form, which is swallowed.
bool DrCallView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_branch && event->type() == QEvent::MouseButtonPress) {
        // A filter sees the press before the widget's own check for being disabled, so the locked
        // row has to be tested here.
        if (m_rows.branchMenu && m_branchRow->isEnabled()) {
            m_controller.setBranchMenuOpen(!m_controller.branchMenuOpen());
        }
        return false;
    }
    if (watched == m_cid || watched == m_cid2)
        return phoneEvent(watched, event);
    if (watched == m_privateNote && event->type() == QEvent::FocusIn)
        m_privateNote->setProperty("hadFocus", true);
    // A new layout inside the form can change the width of its widest row, which the panel reports
    // as its minimum. updateGeometry() makes the surrounding layout ask again.
    if (watched == m_scroll->widget() && event->type() == QEvent::LayoutRequest)
        updateGeometry();
    if (watched == m_scroll->viewport() && event->type() == QEvent::Wheel)
        return m_scroll->viewport()->property("scrollLocked").toBool();
    for (int place = 0; place < kPlaceCount; ++place) {
        // entersOrLeavesField() keeps a focus that merely returns with a closing dialog from
        // opening the result region.
        if (watched == m_slots[size_t(place)].search && event->type() == QEvent::FocusIn &&
            entersOrLeavesField(event))
            onSearchFocus(place);
    }
    for (int i = 0; i < kAmountCount; ++i) {
        if (watched == m_amounts[size_t(i)])
            return amountEvent(i, event);
    }
    return QWidget::eventFilter(watched, event);
}

// Leaving a field acts on what was typed; a dialog coming and going in between is no leaving
// (entersOrLeavesField): the text stays as typed, caret and all.
bool DrCallView::phoneEvent(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::FocusOut || !entersOrLeavesField(event))
        return false;
    // m_cid is checked because follow() makes it read-only when the phone may not be edited; the
    // second phone has no such state.
    if (watched == m_cid) {
        if (!m_cid->isReadOnly())
            m_controller.onCidFocusLost();
    } else {
        m_controller.onCid2FocusLost();
    }
    return false;
}

bool DrCallView::amountEvent(int index, QEvent *event)
{
    QLineEdit *edit = m_amounts[size_t(index)];
    switch (event->type()) {
    case QEvent::KeyPress:
        // The filter runs before the line edit handles the key, so the controller knows whether a
        // deletion is coming when the resulting textEdited arrives.
        m_controller.onAmountKey(index, isDeleteKey(static_cast<QKeyEvent *>(event)));
        break;
    case QEvent::FocusOut:
        if (!edit->isReadOnly() && entersOrLeavesField(event)) {
            // The text goes in first, so that onAmountFocusLost() works on what the field shows. A
            // read-only amount, such as unavailable mileage, is skipped altogether.
            m_controller.setAmountText(index, edit->text());
            m_controller.onAmountFocusLost(index);
        }
        break;
    default: break;
    }
    return false;
}

void DrCallView::onSearchFocus(int place)
{
    // Both values are set before the redraw, since situation() reads them. The flag comes first so
    // that a redraw set off by the new target already shows the region.
    m_searchPanelVisible = true;
    m_search->setSearchTarget(place);
    follow();
}

void DrCallView::onAddressLineEdited(int place, const QString &text)
{
    // A copy, because the search text and name are needed again after setPlace() has changed the
    // place.
    const PlaceFields fields = m_controller.place(place);
    Slot &s = m_slots[size_t(place)];
    // Without a chosen place there is nothing the text could describe, so it is dropped and the
    // operator is sent to the search field, whose new focus opens the result region.
    if (!text.isEmpty() && !fields.address) {
        s.addressLine->clear();
        s.search->setFocus();
        emit alertRequested(QStringLiteral("먼저 검색하세요."));
        return;
    }
    // Emptying the line removes the place but keeps its search text and name. Other edits over a
    // chosen place are not stored, and a redraw after the focus has left puts its address line
    // back.
    if (text.isEmpty()) {
        m_controller.setPlace(place, std::nullopt);
        m_controller.setPlaceTexts(place, fields.search, fields.keyword, QString());
        m_controller.updateDistance(true);
        follow();
    }
}

void DrCallView::onAddressChosen(const AddressChoice &choice)
{
    const PlaceFields fields = m_controller.place(choice.target);
    m_controller.setPlace(choice.target, choice.address);
    // What the operator typed stays as the search text; the keyword of the choice fills in only
    // when that text is empty.
    m_controller.setPlaceTexts(choice.target, fields.search.isEmpty() ? choice.searchKeyword : fields.search,
                               choice.name, QString::fromStdString(choice.address.addr1));
    m_searchPanelVisible = false;
    // The chosen place's fields show it even when one of them still has the focus.
    Slot &s = m_slots[size_t(choice.target)];
    s.keyword->setText(choice.name);
    s.addressLine->setText(QString::fromStdString(choice.address.addr1));
    m_controller.updateDistance(true);
    follow();
    // On along the road: the next shown slot's search, or the fee after the destination.
    int next = choice.target + 1;
    // Skips via rows that are not shown. With no vias the start leads straight to destPlace; with
    // one, the start leads to via1Place and that leads to destPlace. One pass is enough, as it
    // ends the condition.
    while (next > via1Place + m_controller.viaCount() - 1 && next < destPlace)
        next = destPlace;
    if (choice.target == destPlace)
        m_amounts[size_t(feeIndex)]->setFocus(Qt::OtherFocusReason);
    else if (next < kPlaceCount)
        focusQuietly(m_slots[size_t(next)].search);
}

void DrCallView::focusQuietly(QLineEdit *search)
{
    // A search field that gains the focus opens the result region; the focus given here
    // only places the caret, the next keys or Enter go on from it.
    search->removeEventFilter(this);
    // In the active window the FocusIn is delivered inside this call, so the filter needs to be
    // off no longer than that.
    search->setFocus(Qt::OtherFocusReason);
    search->installEventFilter(this);
}

bool DrCallView::isField(const QWidget *w) const
{
    // Hidden via rows and the disabled rows of a paid call drop out here, so Enter passes over
    // them.
    if (!isAncestorOf(w) || !w->isVisible() || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus))
        return false;
    if (const auto *line = qobject_cast<const QLineEdit *>(w))
        return !line->isReadOnly();
    if (const auto *text = qobject_cast<const QPlainTextEdit *>(w))
        return !text->isReadOnly();
    return false;
}

void DrCallView::focusNextField(QWidget *from)
{
    // The Tab order is the form's reading order; Enter stops only on fields, never on a
    // button, and never leaves the editor.
    for (QWidget *w = from->nextInFocusChain(); w != from; w = w->nextInFocusChain()) {
        if (isField(w)) {
            // With the Tab reason a line edit selects its whole text, so the next key replaces it.
            // A search field reached this way opens the result region.
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

void DrCallView::toggleSlotMap(int place)
{
    Slot &s = m_slots[size_t(place)];
    if (s.map) {
        closeSlotMap(place);
    } else if (const auto &address = m_controller.place(place).address) {
        s.map = AddressSearchWidget::showStartMap(*address, m_controller.googleMapKey(), s.box);
        // Remembered so that followPlaces() can tell when the slot has got another place and close
        // the map.
        s.mapAddress = address;
        s.mapBox->addWidget(s.map);
    }
    follow();
}

void DrCallView::closeSlotMap(int place)
{
    Slot &s = m_slots[size_t(place)];
    if (s.map) {
        // Hidden at once because deleteLater() waits for the event loop. The pointer is cleared
        // below for the same reason: until the deletion it would still count as an open map.
        s.map->hide();
        s.map->deleteLater();
    }
    s.map = nullptr;
    s.mapAddress.reset();
}

} // namespace tavlin
