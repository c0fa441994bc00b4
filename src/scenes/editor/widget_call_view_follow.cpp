// The call editor panel: drawing the controller's state into the rows.
#include "scenes/editor/widget_call_view.h"

#include "app/app_style.h"
#include "app/kit/radio_group.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QStyle>

#include "common/public.h"
#include "core/editor/call_view_controller.h"
#include "core/home/data_home.h"
#include "map/google_map_windows.h"

namespace tavlin {

using namespace call_editor;

namespace {

// A field the operator is typing in keeps its text (and caret) until the focus leaves.
void showText(QLineEdit *edit, const QString &text)
{
    if (edit->text() != text && !edit->hasFocus())
        edit->setText(text);
}

void showText(QPlainTextEdit *edit, const QString &text)
{
    // setPlainText() resets the caret and emits textChanged, which wireFields() passes to the
    // controller, so equal text is not written again.
    if (edit->toPlainText() != text && !edit->hasFocus())
        edit->setPlainText(text);
}

// A menu list showing `texts`; rebuilt only when they changed.
void showEntries(QListWidget *menu, const QStringList &texts, int selected)
{
    QStringList current;
    for (int i = 0; i < menu->count(); ++i)
        current << menu->item(i)->text();
    // Refilling would throw away the items and the scroll position, so an unchanged list is left
    // standing and just its marking is renewed.
    if (current != texts) {
        menu->clear();
        menu->addItems(texts);
    }
    // Each item carries a flag telling whether it is the selected one. With selected at -1 no item
    // is flagged and the list has no current row.
    for (int i = 0; i < menu->count(); ++i)
        menu->item(i)->setData(Qt::UserRole, i == selected);
    menu->setCurrentRow(selected);
    // The height fits the entries up to 160 pixels. With rows of 20, five entries give 104, and
    // eight would give 164 and are cut to 160. An empty list has a row hint of -1, which times
    // zero entries leaves 4.
    menu->setFixedHeight(std::min(160, menu->sizeHintForRow(0) * int(texts.size()) + 4));
}

} // namespace

// Gathers what callViewRows() decides from. The search panel flag and the search target are held
// on the panel's side; the rest is read from the controller at each redraw.
CallViewSituation DrCallView::situation() const
{
    const DrCallViewController &c = m_controller;
    CallViewSituation s;
    s.existingCall = c.isExistingCall();
    s.paid = c.isPaid();
    s.customerKnown = c.customer().has_value();
    s.privateNoteVisible = c.privateNoteVisible();
    s.searchPanelVisible = m_searchPanelVisible;
    s.searchTarget = m_search->searchTarget();
    s.viaCount = c.viaCount();
    s.keepsPaidCard = c.keepsPaidCard();
    s.card = c.payment().card;
    s.idpaymentresult = c.payment().idpaymentresult;
    s.branchCount = int(c.brItems().size());
    // A call without a stored payment counts as 0.
    s.storedPaidCard = c.drCall().payment ? c.drCall().payment->paidCard : 0;
    s.registrationUnknown = c.registrationUnknown();
    return s;
}

void DrCallView::follow()
{
    // Drawing writes fields whose own signals would report back.
    if (m_following)
        return;
    // The flag is reset however the function ends. A nested call is dropped and not repeated
    // later.
    const QScopedValueRollback guard(m_following, true);
    const DrCallViewController &c = m_controller;
    // Worked out before anything is drawn, as the steps below follow these rows. eventFilter()
    // also reads them between redraws.
    m_rows = callViewRows(situation());

    m_callTypeRow->setVisible(m_rows.callType);
    m_callTypes->showChecked(c.callType());

    showText(m_branch, c.branchText());
    m_branch->setCursor(m_rows.branchMenu ? Qt::PointingHandCursor : Qt::ArrowCursor);
    m_branchSearch->setVisible(m_rows.branchSearch);
    showText(m_branchSearch, c.branchSearchText());

    m_cid->setReadOnly(!m_rows.phoneEditable);
    showText(m_cid, c.cidText());
    showText(m_cid2, c.cid2Text());
    m_recentCallers->setVisible(m_rows.recentCallers);
    m_history->setVisible(m_rows.history);
    m_memoToggle->setVisible(m_rows.memoToggle);
    m_memoToggle->setText(memoToggleText(c.privateNoteVisible()));
    followMenus();
    m_privateNoteRow->setVisible(m_rows.privateNote);
    showText(m_privateNote, c.privateNoteText());

    followPlaces();
    m_resultsRow->setVisible(m_rows.results);

    m_payTypes->showChecked(c.payType());
    followAmounts();
    {
        // The m_following guard would stop a nested redraw but not the rest of the toggled
        // handler, which calls onPremiumChanged(). Blocking the signal keeps a redraw from
        // counting as a click.
        const QSignalBlocker blocker(m_premium);
        m_premium->setChecked(DataHome::premiumFeeUsing);
    }
    m_pay->setVisible(m_rows.pay);
    m_mileageDesc->setText(c.mileageDesc());
    m_policy->setText(c.policyDesc());

    m_earlierPayment->setVisible(m_rows.earlierPayment);
    // The payment is read without a test of its own, so callViewRows() must set earlierPayment
    // only for a call that has one.
    if (m_rows.earlierPayment)
        m_earlierPayment->setText(earlierPaymentText(c.drCall().payment->paidCard));
    m_paidRow->setVisible(m_rows.paidNote);
    if (m_rows.paidNote && c.paymentResult())
        m_paidText->setText(paidText(c.paymentResult()->amount, c.paymentResult()->vat));

    showText(m_memo1, c.memo1Text());
    showText(m_memo2, c.memo2Text());

    // In view when it comes, with the buttons below: the operator's next press would be 접수
    // again.
    const bool noteComes = m_rows.registrationNote && m_registrationNote->isHidden();
    // Whether the note is new had to be read before this line, since afterwards it is no longer
    // hidden. Later redraws find it shown and leave the scroll position to the operator.
    m_registrationNote->setVisible(m_rows.registrationNote);
    if (noteComes) {
        // Laid out first: the form grows by the note, and the scroll bar's range with it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        m_scroll->ensureWidgetVisible(m_registrationNote->parentWidget());
    }
    m_registerRow->setVisible(m_rows.registerButtons);
    // The same states in the same order as in wireFields(), so that each label names what its
    // button sends.
    static constexpr int states[] = {1, 8, 7};
    for (size_t i = 0; i < m_register.size(); ++i)
        m_register[i]->setText(registerButtonText(c.callType(), states[i]));
    m_modify->setVisible(m_rows.modify);

    setPaid(m_rows.locked);
    followHistory();
    followPayment();
}

void DrCallView::followMenus()
{
    const DrCallViewController &c = m_controller;
    m_branchMenu->setVisible(m_rows.branchMenu && c.branchMenuOpen());
    // isVisibleTo() asks whether the menu would show if the panel did, so an open menu is also
    // kept current in a hidden tab. A closed one is not filled.
    if (m_branchMenu->isVisibleTo(this)) {
        QStringList names;
        int selected = -1;
        for (const BranchInfoPtr &branch : c.brItemsFiltered()) {
            // The number of names collected so far is the row this branch will get: for the third
            // one it is 2. A selected branch that the filter leaves out keeps -1, and nothing is
            // marked.
            if (branch == c.selectedBranch())
                selected = int(names.size());
            names << DrCallViewController::faceName(*branch);
        }
        showEntries(m_branchMenu, names, selected);
    }
    m_callerMenu->setVisible(m_rows.recentCallers && c.callCustomerMenuOpen());
    if (m_callerMenu->isVisibleTo(this)) {
        QStringList phones;
        for (const CallCustomer &caller : c.callCustomers())
            phones << formatPhoneNo(QString::fromStdString(caller.telno));
        showEntries(m_callerMenu, phones, -1);
    }
}

void DrCallView::followPlaces()
{
    const DrCallViewController &c = m_controller;
    for (int place = 0; place < kPlaceCount; ++place) {
        Slot &s = m_slots[size_t(place)];
        const PlaceFields &fields = c.place(place);
        showText(s.search, fields.search);
        showText(s.keyword, fields.keyword);
        showText(s.addressLine, fields.addressLine);
        // A map shows the place it was opened for; another place closes it.
        if (s.map && fields.address != s.mapAddress)
            closeSlotMap(place);
        // Comes after the map may have been closed, so that the caption matches: a place that has
        // changed offers to open a map again.
        s.mapButton->setVisible(fields.address.has_value());
        s.mapButton->setText(s.map ? QStringLiteral("닫기") : QStringLiteral("지도"));
    }
    m_viaPlus->setVisible(m_rows.viaPlus);
    m_viaDelete->setVisible(m_rows.viaDelete);
    m_viaBlock->setVisible(m_rows.viaBlock);
    for (int k = 0; k < 3; ++k)
        m_slots[size_t(via1Place + k)].box->setVisible(m_rows.via[k]);
    m_destBlock->setVisible(m_rows.dest);
}

void DrCallView::followAmounts()
{
    const DrCallViewController &c = m_controller;
    for (int i = 0; i < kAmountCount; ++i)
        showText(m_amounts[size_t(i)], c.amountText(i));
    // A read-only mileage field is also what makes amountEvent() skip it when the focus leaves.
    m_amounts[mileageIndex]->setReadOnly(c.mileageUnavailable());
    showText(m_distance, c.distanceText());
    const DifferenceBadge badge = differenceBadge(c.feeDifference());
    m_badge->setText(badge.text);
    // Indexed by the numeric value of the badge's tone, so the names must stay in the order of
    // that enum, and a new tone needs an entry here.
    static const QString tones[] = {QStringLiteral("even"), QStringLiteral("missing"), QStringLiteral("over")};
    setStyleProperty(m_badge, "tone", tones[int(badge.tone)]);
}

// Disabling a row disables the widgets in it, which also takes its fields out of Enter's path
// through isField().
void DrCallView::setPaid(bool paid)
{
    // Locked rows keep their content and take no input; the memo, notes, remarks and
    // the save buttons stay usable.
    for (QWidget *row : {m_callTypeRow, m_branchRow, m_customerRow, m_placesBox, m_resultsRow, m_fareBox})
        row->setEnabled(!paid);
}

} // namespace tavlin
