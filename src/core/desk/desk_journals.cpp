#include "core/desk/desk_journals.h"

#include "core/desk/held_payments.h"
#include "core/desk/registration_journal.h"
#include "core/desk/unknown_registrations.h"

#include <QStringList>

#include <utility>

namespace tavlin {

namespace {

QString &registrationsAlert()
{
    static QString alert;
    return alert;
}

} // namespace

void DeskJournals::open(const QString &serverRoot, int idstaff)
{
    const HeldPayments::Opened held = HeldPayments::open(serverRoot, idstaff);
    // Not ours, the lock's other files are not either.
    const QString file = held.locked ? RegistrationJournal::fileFor(held.journal) : QString();
    const UnknownRegistrations::Opened registrations = UnknownRegistrations::open(file, held.registrations);
    // Dropped only once their own file has them: a failed write leaves them in both.
    if (registrations.carriedTaken)
        HeldPayments::registrationsTakenOut();
    registrationsAlert() = registrations.alert.join(QStringLiteral("\n\n"));
}

void DeskJournals::close()
{
    UnknownRegistrations::close();
    HeldPayments::close();
    registrationsAlert().clear();
}

QString DeskJournals::takeAlert()
{
    QStringList alert{HeldPayments::takeAlert(), std::exchange(registrationsAlert(), QString())};
    alert.removeAll(QString());
    return alert.join(QStringLiteral("\n\n"));
}

} // namespace tavlin
