#pragma once

#include "core/kit/input_checks.h"
#include "core/drivers/man_driver_model.h"
#include "core/kit/register_controller.h"

#include <QString>

#include <set>

namespace tavlin {

// What a driver panel holds when its confirm button is pressed.
struct DriverForm
{
    QString name;
    QString telno;
    QString regcode;
    QString insurName;
    QString insurNo;
};

// The panel fields in Enter order; a failed check puts the focus on one (InputCheck::field).
enum class DriverField { name, telno, regcode, insurName, insurNo };

// The driver register of one branch (the register rules of RegisterController): the table,
// registering, changing and removing a driver with the checks, questions and replies. Every
// signed-in member may write here. The widget draws it and forwards presses; the panels'
// texts stay in the widget until a confirm button is pressed.
class ManDriverController final : public RegisterController
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ManDriverController)

public:
    explicit ManDriverController(ScreenHost &host, QObject *parent = nullptr);

    ManDriverModel &model() { return m_model; }
    const ManDriverModel &model() const { return m_model; }

    void onLoadDriverListSelected();
    // A row tapped: another row becomes the selected driver (an open edit panel closes); the
    // highlighted row again only loses its highlight and stays the selected driver.
    void onDriverTapped(int iddriver);
    void onDriverSelected(int iddriver);
    // "변경" of a row: selects it, then fills and opens the edit panel.
    void onDriverUpdateSelected(int iddriver);
    void onAddDriverSelect(const DriverForm &form);
    void onUpdateDriverSelect(const DriverForm &form);
    // "삭제" of a row: the question, then the removal; the row is not selected.
    void onDriverRemoveSelect(int iddriver);

signals:
    // Put form into the edit panel.
    void editFilled(const tavlin::DriverForm &form);
    void focusRequested(tavlin::DriverField field, bool onAddPanel);

protected:
    void loadList() override { onLoadDriverListSelected(); }
    void addPanelOpened() override;
    bool mayWrite() override { return m_host.requireSignedIn(); }

private:
    bool passChecks(const DriverForm &form, bool onAddPanel);
    void onRegisterDriverReceived();
    // DRVREG without a reply: the list again, and whether the driver is on it.
    void onRegisterDriverLost(const DriverForm &form, const std::set<int> &before);
    void onUpdateDriverReceived(int iddriver, const DriverForm &form);

    ManDriverModel m_model;
};

} // namespace tavlin
