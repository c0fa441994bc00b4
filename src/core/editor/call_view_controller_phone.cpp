// The phone fields' rules: what an edit, Enter and leaving the field do to the customer,
// the mileage and the lookup.
#include "core/editor/call_view_controller.h"

#include "common/public.h"
#include "core/editor/call_view_layout.h"

namespace tavlin::call_editor {

namespace {

std::optional<KnownCustomer> knownCustomer(const std::optional<Customer> &customer)
{
    if (!customer)
        return std::nullopt;
    return KnownCustomer{customer->idcustomer, QString::fromStdString(customer->telno)};
}

} // namespace

void DrCallViewController::onCidEdited(const QString &text)
{
    m_cidText = text;
    // Typing drops the customer, and the mileage it was paying with: a number that is not
    // looked up must not save it.
    if (m_customer) {
        m_customer.reset();
        zeroMileage();
        m_mileageDesc.clear();
        m_mileageUnavailable = true;
    }
    emit changed();
}

void DrCallViewController::onCidEntered()
{
    const auto lookup = phoneEnterLookup(m_cidText, knownCustomer(m_customer));
    if (!lookup)
        return;
    m_customer.reset();
    zeroMileage();
    m_mileageDesc.clear();
    m_mileageUnavailable = true;
    emit changed();
    requestCustomerInfo(*lookup);
}

void DrCallViewController::onCidFocusLost()
{
    const PhoneFocusLost rule = phoneFocusLost(m_cidText, knownCustomer(m_customer));
    if (!rule.shown.isEmpty())
        m_cidText = rule.shown;
    if (rule.resetMileage) {
        zeroMileage();
        m_mileageDesc.clear();
        m_mileageUnavailable = true;
    }
    emit changed();
    if (rule.lookup)
        requestCustomerInfo(*rule.lookup);
}

void DrCallViewController::onCid2FocusLost()
{
    const QString text = m_cid2Text.trimmed();
    if (!text.isEmpty())
        m_cid2Text = formatPhoneNo(text);
    emit changed();
}

} // namespace tavlin::call_editor
