/*
 * Builds the row of a branch picker and its add button, ties that button and two form panels to a
 * RegisterController, and copies the controller's open flags onto the widgets. Nothing here
 * listens for changes of those flags, so showRegisterPanels has to be called again after each
 * change.
 */
#include "app/kit/register_panels.h"

#include "app/kit/branch_picker_widget.h"
#include "app/kit/form_panel.h"
#include "core/kit/register_controller.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace tavlin {

QHBoxLayout *registerPickerRow(BranchPickerWidget *picker, QPushButton *addButton)
{
    auto *row = new QHBoxLayout;
    // In a dialog an auto-default button would be pressed by Enter typed in a field.
    addButton->setAutoDefault(false);
    row->addWidget(picker, 1);
    row->addWidget(addButton);
    return row;
}

void wireRegisterPanels(RegisterController &controller, QPushButton *addButton, FormPanel *addPanel,
                        FormPanel *editPanel, Callback<> confirmAdd, Callback<> confirmEdit)
{
    QObject::connect(addButton, &QPushButton::clicked, &controller, &RegisterController::openAddPanel);
    addPanel->onConfirm(std::move(confirmAdd));
    addPanel->onCancel({&controller, [&controller] { controller.closeAddPanel(); }});
    editPanel->onConfirm(std::move(confirmEdit));
    editPanel->onCancel({&controller, [&controller] { controller.closeEditPanel(); }});
}

void showRegisterPanels(const RegisterController &controller, QPushButton *addButton, FormPanel *addPanel,
                        FormPanel *editPanel)
{
    addButton->setVisible(!controller.addPanelOpen());
    addPanel->setVisible(controller.addPanelOpen());
    editPanel->setVisible(controller.editPanelOpen());
}

} // namespace tavlin
