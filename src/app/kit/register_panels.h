#pragma once

#include "core/screen_base/callback.h"

class QHBoxLayout;
class QPushButton;

namespace tavlin {

class BranchPickerWidget;
class FormPanel;
class RegisterController;

// The parts a register screen (staff, drivers) draws around its list: the picker row with
// the add button at its right, and the add and edit panels under it.
//
//     column->addLayout(registerPickerRow(m_picker, m_addButton));
//     wireRegisterPanels(m_controller, m_addButton, m_addPanel, m_editPanel,
//                        {this, [this] { m_controller.onAddDriverSelect(m_addPanel->form()); }},
//                        {this, [this] { m_controller.onUpdateDriverSelect(m_editPanel->form()); }});
QHBoxLayout *registerPickerRow(BranchPickerWidget *picker, QPushButton *addButton);
// The add button opens the add panel, each "취소" closes its panel, each confirm button
// answers its callback.
void wireRegisterPanels(RegisterController &controller, QPushButton *addButton, FormPanel *addPanel,
                        FormPanel *editPanel, Callback<> confirmAdd, Callback<> confirmEdit);
// Shows the add button while the add panel is closed, and each panel while it is open.
void showRegisterPanels(const RegisterController &controller, QPushButton *addButton, FormPanel *addPanel,
                        FormPanel *editPanel);

} // namespace tavlin
